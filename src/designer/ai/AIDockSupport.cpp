#include "designer/ai/AIDockSupport.h"

#include <QComboBox>
#include <QKeyEvent>

#include "platform/dialogs/MessageDialogs.h"
#include "shared/MessageDialog.h"
#include "shared/MessageError.h"

namespace Lumetra::Designer {

void FillAIToolComboBox(QComboBox& List, const QString& Configured) {
  List.clear();
  List.addItems({QLatin1String(OllamaToolName), QLatin1String(OpenAIToolName)});
  // findText with MatchFixedString compares the whole text without regard to case.
  List.setCurrentIndex(List.findText(Configured, Qt::MatchFixedString));
}

QString SelectedAITool(const QComboBox& List) {
  const int selected = List.currentIndex();
  return selected >= 0 ? List.itemText(selected) : QString();
}

bool IsCtrlReturnPress(const QEvent& Event) {
  if (Event.type() != QEvent::KeyPress) return false;
  const auto& key = static_cast<const QKeyEvent&>(Event);
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
         key.modifiers().testFlag(Qt::ControlModifier);
}

void ShowAIWarning(const QString& Text, const Shared::TTranslator& Translator) {
  Platform::MessageDialogs().ShowMessage(
      Text, Shared::TMessageDialog(Translator).Title(Shared::TMsgDlgType::Warning),
      Platform::TMessageKind::Warning, Platform::TMessageButton::Ok);
}

QString ExceptionText(const std::exception& Error) {
  if (const auto* message = dynamic_cast<const Shared::TMessageError*>(&Error))
    return message->Message();
  return QString::fromUtf8(Error.what());
}

}  // namespace Lumetra::Designer
