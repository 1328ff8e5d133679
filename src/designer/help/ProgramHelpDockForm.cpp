#include "designer/help/ProgramHelpDockForm.h"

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
  ShowDockPanel();
  BrowserForm()->Navigate(HelpTopicAddress(Topic, Anchor));
}

}  // namespace Lumetra::Designer
