/*
 * Runs the chat panel: the constructor builds the widgets and the browser form, and redirects the
 * form's page messages to the dock. A question from the Chat action goes to ChatWithOllama or
 * ChatWithOpenAI, which show it in the page, block in the tool's request while pumping events, and
 * feed the answer through FAnswerPieces and RunPageScript. Every page script passes through
 * ExecutePageScript, which queues it until the page's 10001 request marks the page ready; a
 * navigation start marks the page unready again. Because events run during a chat, a second press
 * re-enters the handler and stops the running request.
 */
#include "designer/ai/ProgramAIChatConvDockForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "ai/ollama/ChatUtils.h"
#include "ai/openai/OpenAIChatTypes.h"
#include "ai/tools/OllamaAITools.h"
#include "ai/tools/OpenAITools.h"
#include "browser/bridge/BridgeRequest.h"
#include "designer/ai/AIDockSupport.h"
#include "designer/ai/ChatPageProtocol.h"
#include "designer/help/ProgramDocsDockForm.h"
#include "designer/widgets/ActionIcon.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/shell/Shell.h"
#include "shared/MessageDialog.h"
#include "shared/MessageError.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"

namespace Lumetra::Designer {

TProgramAIChatConvDockForm* ProgramAIChatConvDockForm = nullptr;

namespace {

// The hourglass while the handler runs, whatever happens.
class TWaitCursor {
 public:
  // Paired with the destructor, so a chat that ends by an exception still restores the cursor.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Runs queued events inside the blocking chat calls, which lets page requests, repaints and a
// second press (re-entering the action handler) happen while a request runs.
void ProcessPendingEvents() { QCoreApplication::processEvents(); }

// The idle caption of the button, used as it is written.
constexpr const char* ChatCaption = "Chat";

}  // namespace

TProgramAIChatConvDockForm::TProgramAIChatConvDockForm(QWidget* Parent)
    : QWidget(Parent),
      ChatConversationTopPanel(new QWidget(this)),
      ChatConversationLabel(new QLabel(ChatConversationTopPanel)),
      ChatConversationPromptLabel(new QLabel(ChatConversationTopPanel)),
      AIToolChatConversationComboBox(new QComboBox(ChatConversationTopPanel)),
      ChatConversationButton(new QPushButton(ChatConversationTopPanel)),
      ChatConversationPromptMemo(new QPlainTextEdit(ChatConversationTopPanel)),
      ChatConversationBottomPanel(new QWidget(this)),
      ChatConversationAction(new QAction(this)),
      FAnswerPieces([this](const QString& Text) {
        // Each batch that FAnswerPieces hands on becomes one addAIContent script, which waits like
        // any other script while the page is not ready.
        ExecutePageScript(TChatPageProtocol::AddAIContentScript(Text));
      }) {
  setObjectName(QStringLiteral("ProgramAIChatConvDockForm"));
  if (!Parent) setWindowFlag(Qt::FramelessWindowHint);
  resize(546, 636);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);

  ChatConversationTopPanel->setObjectName(QStringLiteral("ChatConversationTopPanel"));
  ChatConversationTopPanel->setFixedHeight(177);

  ChatConversationLabel->setObjectName(QStringLiteral("ChatConversationLabel"));
  ChatConversationLabel->setText(FTranslator.T("Chat conversation"));
  QFont heading = ChatConversationLabel->font();
  heading.setPixelSize(19);
  ChatConversationLabel->setFont(heading);

  ChatConversationPromptLabel->setObjectName(QStringLiteral("ChatConversationPromptLabel"));
  ChatConversationPromptLabel->setText(FTranslator.T("Ask anything you want below and press the") +
                                       QLatin1Char('\n') +
                                       FTranslator.T("Chat button or the CTRL + RETURN keys."));

  AIToolChatConversationComboBox->setObjectName(QStringLiteral("AIToolChatConversationComboBox"));
  AIToolChatConversationComboBox->setFixedWidth(90);
  AIToolChatConversationComboBox->setToolTip(FTranslator.T("Choose the AI tool to be used"));

  ChatConversationAction->setObjectName(QStringLiteral("ChatConversationAction"));
  ChatConversationAction->setText(FTranslator.T("Chat conversation"));
  ChatConversationAction->setIcon(ActionIcon(*this, "magic", QStyle::SP_MediaPlay));
  connect(ChatConversationAction, &QAction::triggered, this,
          &TProgramAIChatConvDockForm::ChatConversationActionExecute);

  ChatConversationButton->setObjectName(QStringLiteral("ChatConversationButton"));
  ChatConversationButton->setFixedWidth(87);
  ChatConversationButton->setAutoDefault(false);
  // The click goes through the action, so the button, Ctrl+Return and page requests all reach
  // ChatConversationActionExecute the same way; the next connection keeps the button's enabled
  // state equal to the action's.
  connect(ChatConversationButton, &QPushButton::clicked, ChatConversationAction, &QAction::trigger);
  connect(ChatConversationAction, &QAction::changed, ChatConversationButton,
          [this] { ChatConversationButton->setEnabled(ChatConversationAction->isEnabled()); });

  ChatConversationPromptMemo->setObjectName(QStringLiteral("ChatConversationPromptMemo"));
  ChatConversationPromptMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ChatConversationPromptMemo->installEventFilter(this);

  auto* topLayout = new QVBoxLayout(ChatConversationTopPanel);
  topLayout->setContentsMargins(10, 10, 10, 10);
  topLayout->addWidget(ChatConversationLabel);
  auto* promptRow = new QHBoxLayout;
  promptRow->addWidget(ChatConversationPromptLabel);
  promptRow->addWidget(AIToolChatConversationComboBox);
  promptRow->addWidget(ChatConversationButton);
  promptRow->addStretch(1);
  topLayout->addLayout(promptRow);
  topLayout->addWidget(ChatConversationPromptMemo, 1);

  ChatConversationBottomPanel->setObjectName(QStringLiteral("ChatConversationBottomPanel"));
  auto* bottomLayout = new QVBoxLayout(ChatConversationBottomPanel);
  bottomLayout->setContentsMargins(10, 0, 10, 10);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ChatConversationTopPanel);
  layout->addWidget(ChatConversationBottomPanel, 1);

  // The browser form fills the bottom panel; its browser is made by LoadChatBrowser.
  FChatConversationBrowserForm = new TDesignBrowserForm(ChatConversationBottomPanel);
  bottomLayout->addWidget(FChatConversationBrowserForm);
  FChatConversationBrowserForm->show();
  // Replacing the handler drops the form's own click-notice handling, so
  // ChatPageWebMessageReceived handles the notice itself.
  FChatConversationBrowserForm->OnWebMessageReceived =
      [this](const Platform::TWebMessage& Message) { ChatPageWebMessageReceived(Message); };
  // The next document has to set itself up before it is shown anything.
  FChatConversationBrowserForm->OnNavigationStarting = [this] { FChatPageReady = false; };
  // These are only stored here: no browser exists until LoadChatBrowser creates one.
  FChatConversationBrowserForm->SetStartPageURL(
      TProgramDocsDockForm::FileAddress(Shared::TProgramPaths::GetAIToolsChatIndexHtml()));
  FChatConversationBrowserForm->SetLocalFileFolders(
      QStringList{TChatPageProtocol::ChatPagesFolder()});

  // Starts in the idle state: the Chat caption, the action's icon and an enabled tool list.
  ShowRunning(false);
  FillAIToolComboBox();
  setFocusProxy(ChatConversationPromptMemo);
}

TProgramAIChatConvDockForm::~TProgramAIChatConvDockForm() {
  // The browser form's handler is the dock's: the form goes first.
  delete FChatConversationBrowserForm;
  FChatConversationBrowserForm = nullptr;
}

QWidget* TProgramAIChatConvDockForm::DockPanel() const {
  // Climbs from the direct parent upward; with no dock widget above, the direct parent (possibly
  // null) is returned.
  for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget())
    if (qobject_cast<QDockWidget*>(parent)) return parent;
  return parentWidget();
}

void TProgramAIChatConvDockForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Only the first show focuses the prompt box; later shows leave the focus where it is.
  if (FShown) return;
  FShown = true;
  ChatConversationPromptMemo->setFocus();
}

bool TProgramAIChatConvDockForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Ctrl+Return in the prompt box is the Chat button's: taken at the key press, so no line is
  // added to the question.
  if (Watched == ChatConversationPromptMemo && IsCtrlReturnPress(*Event) &&
      ChatConversationAction->isEnabled()) {
    ChatConversationAction->trigger();
    return true;
  }
  // Every other event, and Ctrl+Return while the action is disabled, goes on as usual.
  return QWidget::eventFilter(Watched, Event);
}

void TProgramAIChatConvDockForm::FillAIToolComboBox() {
  // Without a loaded program configuration, the default configuration's choice is preselected.
  Designer::FillAIToolComboBox(*AIToolChatConversationComboBox,
                               Shared::ProgramConfig
                                   ? Shared::ProgramConfig->AITools->ChatConversationAITool
                                   : Shared::TAIToolsConfig().ChatConversationAITool);
}

void TProgramAIChatConvDockForm::LoadChatBrowser() {
  // The address is worked out on each call, so a language switched since construction gives the
  // new language's page.
  const QString address =
      TProgramDocsDockForm::FileAddress(Shared::TProgramPaths::GetAIToolsChatIndexHtml());
  TDesignBrowserForm* form = FChatConversationBrowserForm;
  // A visible, existing browser just navigates; otherwise the address and the folders are set anew
  // and creation is started.
  if (form->Browser() && form->isVisible()) {
    form->Navigate(address);
    return;
  }
  form->SetStartPageURL(address);
  form->SetLocalFileFolders(QStringList{TChatPageProtocol::ChatPagesFolder()});
  form->InitializeBrowser();
}

void TProgramAIChatConvDockForm::ShowRunning(bool Running) {
  ChatConversationButton->setText(QLatin1String(Running ? CancelCaption : ChatCaption));
  ChatConversationButton->setIcon(Running
                                      ? ActionIcon(*this, "cross", QStyle::SP_DialogCancelButton)
                                      : ChatConversationAction->icon());
  // A request of the other tool would stream into the same page at the same time.
  AIToolChatConversationComboBox->setEnabled(!Running);
}

void TProgramAIChatConvDockForm::RunPageScript(const QString& Script) {
  // Pieces still held are sent first, so that, for example, endAIContent cannot reach the page
  // before the last pieces of the answer.
  FAnswerPieces.Flush();
  ExecutePageScript(Script);
}

void TProgramAIChatConvDockForm::ShowAnswerPiece(const QString& Piece) {
  // The flag stays set until a new chat resets it: one non-empty piece is enough, while empty
  // pieces alone leave it false.
  FAnswerBegun = FAnswerBegun || !Piece.isEmpty();
  FAnswerPieces.Add(Piece);
}

void TProgramAIChatConvDockForm::ExecutePageScript(const QString& Script) {
  // While the page is not ready, scripts are kept in arrival order and run later by ChatPageReady.
  if (!FChatPageReady) {
    FPendingPageScripts << Script;
    return;
  }
  // The script is wrapped at run time, so one that reaches a document outside AITools/Chat/ does
  // nothing there.
  FChatConversationBrowserForm->ExecuteScript(
      TChatPageProtocol::InChatPageOnly(Script, TChatPageProtocol::ChatPagesFolder()));
}

void TProgramAIChatConvDockForm::ChatPageReady() {
  FChatPageReady = true;
  // std::exchange empties the queue first, and because the flag is now true each script runs at
  // once instead of queuing again; a later 10001 after a reload finds nothing left.
  for (const QString& script : std::exchange(FPendingPageScripts, {})) ExecutePageScript(script);
}

void TProgramAIChatConvDockForm::Warn(const QString& Text) { ShowAIWarning(Text, FTranslator); }

void TProgramAIChatConvDockForm::ReportFailure(const QString& ErrorMsg) {
  // After a part of the answer (one that was cut, or broke off), the text stands apart.
  RunPageScript(TChatPageProtocol::AddAIContentScript(
      FAnswerBegun ? QStringLiteral("\n\n") + ErrorMsg : ErrorMsg));
  RunPageScript(TChatPageProtocol::EndAIContentScript());
  Warn(ErrorMsg);
}

// --- Chatting ---

void TProgramAIChatConvDockForm::ChatConversationActionExecute() {
  // Blank or whitespace-only text only focuses the box; this check comes before the running test,
  // so it also holds while a chat runs.
  const QString prompt = ChatConversationPromptMemo->toPlainText().trimmed();
  if (prompt.isEmpty()) {
    ChatConversationPromptMemo->setFocus();
    return;
  }
  TWaitCursor wait;
  const int selected = AIToolChatConversationComboBox->currentIndex();
  // The tool is matched by the item's shown text; with no selection the name is empty, which leads
  // to the misconfigured warning.
  const QString tool =
      selected >= 0 ? AIToolChatConversationComboBox->itemText(selected) : QString();
  // Each branch needs its tool object and the program configuration, which the chat methods
  // dereference.
  if (tool == QLatin1String(OllamaToolName) && Ai::OllamaAITools && Shared::ProgramConfig)
    ChatWithOllama(prompt);
  else if (tool == QLatin1String(OpenAIToolName) && Ai::OpenAITools && Shared::ProgramConfig)
    ChatWithOpenAI(prompt);
  else
    Warn(QLatin1String(MisconfiguredText));
}

void TProgramAIChatConvDockForm::ChatWithOllama(const QString& Prompt) {
  Ai::TOllamaAITools& tools = *Ai::OllamaAITools;
  Ai::Ollama::TChatRequest& request = *tools.ChatRequest;
  // This is true when the call arrived through events pumped by a chat that is still running in an
  // outer call.
  if (request.IsRunning()) {
    // The second press ends the chat at once.
    ShowRunning(false);
    request.Stop();
    ProcessPendingEvents();
    return;
  }
  ShowRunning(true);
  // The question and an open answer appear before the request is sent; FAnswerBegun is reset so
  // that a failure text gets separating breaks only after real pieces.
  RunPageScript(TChatPageProtocol::AddUserContentScript(Prompt));
  RunPageScript(TChatPageProtocol::StartAIContentScript());
  FAnswerBegun = false;
  ProcessPendingEvents();
  // The model is read once per question.
  const QString model = Shared::ProgramConfig->OllamaAIToolConfig->ChatConversationModel;
  try {
    request.Run(
        [&](Ai::Ollama::TChatParams& Params) {
          // The question joins the history as the request is built, and the whole history is sent,
          // earlier answers included.
          Params.Stream = true;
          Params.Model = model;
          tools.ChatHistory->AddMessage({Ai::Ollama::cmrUser, Prompt, {}, {}});
          Params.SetMessages(tools.ChatHistory->GetMessages());
        },
        [&](const Ai::Ollama::TChatResponseResult& Result, bool& Stop) {
          // Pieces before the last go to the page; the last one closes the answer and, unless the
          // chat was stopped, clears the prompt box and stores the answer.
          if (!Result.Done) {
            ShowAnswerPiece(Result.Message.Content);
          } else {
            RunPageScript(TChatPageProtocol::EndAIContentScript());
            if (!Stop) {
              ChatConversationPromptMemo->clear();
              // The final piece carries the whole answer.
              tools.ChatHistory->AddMessage(
                  {Ai::Ollama::StringToChatMessageRole(Result.Message.Role),
                   Result.Message.Content,
                   {},
                   {}});
            }
          }
          // A stop closes the answer here as well, and again after Run if the request reports
          // Stopped, so the page may get endAIContent twice.
          if (Stop) RunPageScript(TChatPageProtocol::EndAIContentScript());
          ProcessPendingEvents();
        },
        [&](const QString& Error) {
          // Errors that the request reports show in the page and in a warning box.
          ReportFailure(Shared::TTranslator::FormatText(QLatin1String(OllamaErrorText), {Error}));
        });
  } catch (const std::exception& Error) {
    // An exception from Run takes the same path, with its message inserted into the failure text.
    ReportFailure(
        Shared::TTranslator::FormatText(QLatin1String(OllamaFailureText), {ExceptionText(Error)}));
  }
  // A stopped chat hears nothing more from the service: its answer ends here.
  if (request.Stopped()) RunPageScript(TChatPageProtocol::EndAIContentScript());
  ShowRunning(false);
}

void TProgramAIChatConvDockForm::ChatWithOpenAI(const QString& Prompt) {
  Ai::TOpenAITools& tools = *Ai::OpenAITools;
  // This flag is set below and cleared at the end of this method, so a re-entered call sees it
  // while the outer stream still runs.
  if (tools.ChatIsRunning) {
    // The second press ends the stream at once.
    ShowRunning(false);
    tools.CancelChat = true;
    tools.ChatRequest->Cancel();
    return;
  }
  tools.CancelChat = false;
  tools.ChatIsRunning = true;
  ShowRunning(true);
  RunPageScript(TChatPageProtocol::AddUserContentScript(Prompt));
  RunPageScript(TChatPageProtocol::StartAIContentScript());
  FAnswerBegun = false;
  ProcessPendingEvents();
  const QString model = Shared::ProgramConfig->OpenAIToolConfig->ChatConversationModel;
  // The question as typed, non-ASCII characters included; the answer is gathered so that the
  // conversation keeps it.
  QString answer;
  try {
    tools.ChatRequest->CreateChatStream(
        [&](Ai::OpenAI::TOpenAIChatParams& Params) {
          Params.Stream = true;
          Params.Model = model;
          tools.ChatHistory->Add(Ai::OpenAI::UserMessage(Prompt));
          Params.Messages = tools.ChatHistory->Messages();
        },
        [&](const Ai::OpenAI::TOpenAIChatChunk* Piece, bool Done, bool& Cancel) {
          // The flag is read on each chunk, so a cancel pressed in between is seen at the next
          // chunk and passed back to the request.
          Cancel = tools.CancelChat;
          if (Piece && !Done) {
            // For example, the pieces "Hel" and "lo" gather to "Hello", the text stored when the
            // stream is done.
            answer += Piece->Content;
            ShowAnswerPiece(Piece->Content);
          }
          if (Done) {
            // Unlike the Ollama path, the prompt box is cleared at the end even when the stream
            // was cancelled; only the history entry depends on Cancel.
            ChatConversationPromptMemo->clear();
            RunPageScript(TChatPageProtocol::EndAIContentScript());
            if (!Cancel) tools.ChatHistory->Add(Ai::OpenAI::AssistantRole, answer);
          }
          if (Cancel) RunPageScript(TChatPageProtocol::EndAIContentScript());
          ProcessPendingEvents();
        });
  } catch (const std::exception& Error) {
    ReportFailure(
        Shared::TTranslator::FormatText(QLatin1String(OpenAIFailureText), {ExceptionText(Error)}));
  }
  // A cancelled stream hears nothing more from the service: its answer ends here.
  if (tools.CancelChat) RunPageScript(TChatPageProtocol::EndAIContentScript());
  // The flags are reset for the next question, after the cancel check above has read CancelChat.
  tools.CancelChat = false;
  tools.ChatIsRunning = false;
  ShowRunning(false);
}

// --- The chat page's messages ---

void TProgramAIChatConvDockForm::ChatPageWebMessageReceived(const Platform::TWebMessage& Message) {
  // Only the chat page: a remote page the browser was led to, or a local file from elsewhere,
  // is neither answered nor obeyed.
  if (!TChatPageProtocol::IsChatPageDocument(Message.Source)) return;
  if (TDesignBrowserForm::IsClickedNotice(Message)) {
    FChatConversationBrowserForm->FocusOnClickNotice(DockPanel());
    return;
  }
  const std::optional<Browser::TBridgeRequest> request =
      Browser::TBridgeRequest::Parse(Message.WebMessageAsJson);
  // A message that is not a bridge request, such as malformed JSON, is ignored.
  if (!request) return;
  switch (request->FunctionId()) {
    case TChatPageProtocol::ChatPageGetInfo:
      // The reply goes to the document that asked, and it is posted before the waiting scripts are
      // released.
      FChatConversationBrowserForm->PostWebMessageAsJson(
          TChatPageProtocol::PageInfoReply(request->Uuid()), Message.Document);
      ChatPageReady();
      break;
    case TChatPageProtocol::ChatPageSendPrompt:
      // A missing prompt becomes empty text, which ChatPageSendPrompt ignores.
      ChatPageSendPrompt(request->MemberText(u"prompt").value_or(QString()));
      break;
    case TChatPageProtocol::ChatPageClearHistory:
      ChatPageClearHistory();
      break;
    case TChatPageProtocol::ChatPageOpenUrl:
      ChatPageOpenUrl(request->MemberText(u"url").value_or(QString()));
      break;
    default:
      break;
  }
}

void TProgramAIChatConvDockForm::ChatPageSendPrompt(const QString& Prompt) {
  // The prompt is not trimmed here; ChatConversationActionExecute trims it, so a whitespace-only
  // prompt only lands in the box.
  if (Prompt.isEmpty()) return;
  // This replaces what the user had typed; while a chat runs, the new text stays in the box after
  // the stop.
  ChatConversationPromptMemo->setPlainText(Prompt);
  // As a press on the Chat button: while a chat runs, this stops it.
  if (ChatConversationAction->isEnabled()) ChatConversationAction->trigger();
}

void TProgramAIChatConvDockForm::ChatPageClearHistory() {
  // Both tools' histories are cleared, whichever tool is selected; a tool object that was not
  // created is skipped.
  if (Ai::OpenAITools) Ai::OpenAITools->ChatHistory->Clear();
  if (Ai::OllamaAITools) Ai::OllamaAITools->ChatHistory->ClearMessages();
}

void TProgramAIChatConvDockForm::ChatPageOpenUrl(const QString& Url) {
  // Only a web address, handed to the desktop's browser as one argument.
  if (const std::optional<QUrl> address = TChatPageProtocol::OpenableAddress(Url))
    Platform::Shell().Open(address->toString(QUrl::FullyEncoded));
}

}  // namespace Lumetra::Designer
