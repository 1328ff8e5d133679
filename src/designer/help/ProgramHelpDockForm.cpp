#include "designer/help/ProgramHelpDockForm.h"

#include <QShowEvent>
#include <QTimer>

#include "browser/BrowserForm.h"
#include "shared/ProgramPaths.h"

namespace Lumetra::Designer {

TProgramHelpDockForm* ProgramHelpDockForm = nullptr;

TProgramHelpDockForm::TProgramHelpDockForm(QWidget* Parent)
    : TProgramDocsDockForm(TDockPageInfo::TPage::Help, Parent) {}

TProgramHelpDockForm::~TProgramHelpDockForm() = default;

QString TProgramHelpDockForm::HelpTopicAddress(const QString& Topic, const QString& Anchor) {
  const QString page = Topic.isEmpty() ? QStringLiteral("index.html") : Topic;
  const QString path =
      Shared::TProgramPaths::GetProgramHelpFilePath(TDockPageInfo::InterfaceLanguage(), page);
  // The anchor is the address's fragment, never part of the file name.
  QString fragment = Topic.isEmpty() ? QString() : Anchor;
  if (fragment.startsWith(QLatin1Char('#'))) fragment.remove(0, 1);
  return FileAddress(path, fragment);
}

void TProgramHelpDockForm::ShowHelpTopic(const QString& Topic, const QString& Anchor) {
  const QString address = HelpTopicAddress(Topic, Anchor);
  // A browser made now opens the topic as its first page, not the index.
  const bool existed = BrowserForm()->Browser() != nullptr;
  if (!existed) BrowserForm()->SetStartPageURL(address);
  ShowDockPanel();
  if (existed)
    BrowserForm()->Navigate(address);
  else
    BrowserForm()->InitializeBrowser();
}

void TProgramHelpDockForm::showEvent(QShowEvent* Event) {
  TProgramDocsDockForm::showEvent(Event);
  // Looked at once the events of this moment are done: a layout being applied shows every
  // panel while it places them and hides most again, and a panel that is not left showing
  // makes no browser.
  QTimer::singleShot(0, this, [this] {
    if (isVisible() && !BrowserForm()->Browser()) BrowserForm()->InitializeBrowser();
  });
}

}  // namespace Lumetra::Designer
