// The help pages of the designer, in the "Program Help" panel; also the target of every Help
// button and F1 key (ShowHelpTopic).
#pragma once

#include "designer/help/ProgramDocsDockForm.h"

namespace Lumetra::Designer {

class TProgramHelpDockForm : public TProgramDocsDockForm {
  Q_OBJECT

 public:
  explicit TProgramHelpDockForm(QWidget* Parent = nullptr);
  ~TProgramHelpDockForm() override;

  // Shows the help panel and in it the page `Topic` (a file of the help folder, "index.html"
  // when empty) at `Anchor` ("#name"; empty for none). When the browser does not exist yet,
  // the topic becomes its start page (in place of the index), so the topic is what it shows.
  void ShowHelpTopic(const QString& Topic, const QString& Anchor = QString());
  // The address of that page, in the help folder of the interface language.
  static QString HelpTopicAddress(const QString& Topic, const QString& Anchor);

 protected:
  // A panel shown without a topic (by the layout, or by the user) shows the help's index page;
  // the browser is made once the panel is still showing after the events of that moment.
  void showEvent(QShowEvent* Event) override;
};

// The designer's one such dock, set by the main window that creates it (cleared when it is
// freed).
extern TProgramHelpDockForm* ProgramHelpDockForm;

}  // namespace Lumetra::Designer
