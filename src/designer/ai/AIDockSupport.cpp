/*
 * Shared helpers for the AI docks: filling and reading the tool list, building a dock's layout
 * from its parts and wiring its button to its action, recognising Ctrl+Return, showing warnings
 * and taking a failure's text. The functions keep no state. ArrangeAIDock gives the form and its
 * top panel new layouts, so it is meant for one call per form.
 */
#include "designer/ai/AIDockSupport.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs/MessageDialogs.h"
#include "shared/MessageDialog.h"
#include "shared/MessageError.h"

namespace Lumetra::Designer {

namespace {

constexpr int TopPanelHeight = 177;
constexpr int HeadingPixelSize = 19;
constexpr int ToolListWidth = 90;
constexpr int ButtonWidth = 87;
constexpr int PanelMargin = 10;

}  // namespace

void FillAIToolComboBox(QComboBox& List, const QString& Configured) {
  // Clearing first means that filling the list again never duplicates the two entries.
  List.clear();
  List.addItems({QLatin1String(OllamaToolName), QLatin1String(OpenAIToolName)});
  // findText with MatchFixedString compares the whole text without regard to case.
  List.setCurrentIndex(List.findText(Configured, Qt::MatchFixedString));
}

QString SelectedAITool(const QComboBox& List) {
  const int selected = List.currentIndex();
  return selected >= 0 ? List.itemText(selected) : QString();
}

void ArrangeAIDock(const TAIDockParts& Parts, const Shared::TTranslator& Translator) {
  Parts.TopPanel.setFixedHeight(TopPanelHeight);
  QFont heading = Parts.Heading.font();
  heading.setPixelSize(HeadingPixelSize);
  Parts.Heading.setFont(heading);
  Parts.ToolList.setEditable(false);
  Parts.ToolList.setMinimumWidth(ToolListWidth);
  Parts.ToolList.setToolTip(Translator.T("Choose the AI tool to be used"));
  Parts.Button.setMinimumWidth(ButtonWidth);
  Parts.Button.setAutoDefault(false);
  // Clicking the button triggers the action, so the action's own handler is the one path a dock's
  // command takes.
  QObject::connect(&Parts.Button, &QPushButton::clicked, &Parts.Action, &QAction::trigger);
  // The button is the connection's context, so the connection ends with the button; its enabled
  // state is copied only on later changes, not when connecting.
  QObject::connect(&Parts.Action, &QAction::changed, &Parts.Button,
                   [button = &Parts.Button, action = &Parts.Action] {
                     button->setEnabled(action->isEnabled());
                   });
  Parts.PromptMemo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* topLayout = new QVBoxLayout(&Parts.TopPanel);
  topLayout->setContentsMargins(PanelMargin, PanelMargin, PanelMargin, PanelMargin);
  topLayout->addWidget(&Parts.Heading);
  auto* promptLine = new QHBoxLayout;
  promptLine->addWidget(&Parts.PromptLabel);
  promptLine->addWidget(&Parts.ToolList);
  promptLine->addWidget(&Parts.Button);
  // The optional widget goes before the stretch, so everything on the prompt line stays packed to
  // the left.
  if (Parts.LineEnd) promptLine->addWidget(Parts.LineEnd);
  promptLine->addStretch(1);
  topLayout->addLayout(promptLine);
  // Stretch 1 gives the prompt box all of the top panel's spare height below the prompt line.
  topLayout->addWidget(&Parts.PromptMemo, 1);

  Parts.BottomPanel.setContentsMargins(PanelMargin, 0, PanelMargin, PanelMargin);
  auto* layout = new QVBoxLayout(&Parts.Form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(&Parts.TopPanel);
  layout->addWidget(&Parts.BottomPanel, 1);
}

bool IsCtrlReturnPress(const QEvent& Event) {
  if (Event.type() != QEvent::KeyPress) return false;
  // The static_cast relies on the type check above, which has confirmed a key press.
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
  // The system's own error type carries its message as text; any other exception falls back to
  // what(), read as UTF-8.
  if (const auto* message = dynamic_cast<const Shared::TMessageError*>(&Error))
    return message->Message();
  return QString::fromUtf8(Error.what());
}

}  // namespace Lumetra::Designer
