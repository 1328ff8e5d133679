// The welcome page, shown at start-up in the "Welcome Page" panel.
#pragma once

#include "designer/help/ProgramDocsDockForm.h"

class QPaintEvent;

namespace Lumetra::Designer {

class TProgramWelcomeDockForm : public TProgramDocsDockForm {
  Q_OBJECT

 public:
  explicit TProgramWelcomeDockForm(QWidget* Parent = nullptr);
  ~TProgramWelcomeDockForm() override;

  // Makes the page's browser once the form is on the screen (painted), now or later, with the
  // focus left where it is: a welcome page kept behind another tab is loaded once it is looked
  // at.
  void InitializeBrowserWhenShown();

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void InitializeShownBrowser();

  bool FBrowserWhenShown = false;
};

// The designer's one such dock, set by the main window that creates it (cleared when it is
// freed).
extern TProgramWelcomeDockForm* ProgramWelcomeDockForm;

}  // namespace Lumetra::Designer
