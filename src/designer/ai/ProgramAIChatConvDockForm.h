// The designer's "AI tool - Chat conversation" panel: the user types a question, picks the AI
// tool and presses Chat (or Ctrl+Return); the conversation shows in the chat page (the
// installation's AITools/Chat/<language>/index.html) on a design browser form in the lower
// part, the answer streaming in piece by piece. The conversation is kept in the chat histories
// of the AI tool objects (ai/tools/), so each question is asked with the earlier ones and the
// answers; a page reload keeps them, request 10003 of the page clears them.
//
// The answer's pieces reach the page together, at most once a frame (AnswerPieces.h), however
// fast the service streams; the text of one answer is bounded by the clients
// (ai/StreamAnswerLimit.h), and an answer cut at the bound shows, in the page and in a warning
// box, the clients' text that says so.
//
// While a chat runs the button reads "Cancel" and a second press (the button, Ctrl+Return, or
// a question sent from the page) stops it; the tool list is disabled, so the second press
// always reaches the tool that runs. The request blocks in the action handler while the
// events keep running, so the page's own requests are answered meanwhile.
//
// The browser form listens only to documents of the program's AITools/Chat/ folder, loads
// local files only from there, and the dock's scripts run only while such a document is
// shown (see ChatPageProtocol.h). Failures show twice: in the page as the answer's text, and
// in a warning box.
//
// Hosting (the main window): create the form once, after the AI tool objects
// (Ai::CreateAITools), with the chat panel's content area as its parent; on the chat command
// call LoadChatBrowser and show the panel.
#pragma once

#include <QString>
#include <QWidget>

#include "designer/ai/AnswerPieces.h"
#include "designer/ai/DesignBrowserForm.h"
#include "shared/Translator.h"

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace Lumetra::Designer {

class TProgramAIChatConvDockForm : public QWidget {
  Q_OBJECT

 public:
  explicit TProgramAIChatConvDockForm(QWidget* Parent = nullptr);
  ~TProgramAIChatConvDockForm() override;

  // Shows the chat page: when the browser exists and is visible, it opens the page again (it
  // reloads; the conversation stays); otherwise the page becomes the browser form's start page
  // and its browser is created. The page's language is the interface language of now.
  void LoadChatBrowser();

  // The panel that holds the form: the nearest dock widget among its parents, else its parent.
  QWidget* DockPanel() const;

  QWidget* const ChatConversationTopPanel;
  QLabel* const ChatConversationLabel;
  QLabel* const ChatConversationPromptLabel;
  QComboBox* const AIToolChatConversationComboBox;
  QPushButton* const ChatConversationButton;
  QPlainTextEdit* const ChatConversationPromptMemo;
  QWidget* const ChatConversationBottomPanel;
  QAction* const ChatConversationAction;
  TDesignBrowserForm* ChatConversationBrowserForm() const { return FChatConversationBrowserForm; }

  // Asks the selected tool the question of the prompt box, or stops the chat that runs.
  void ChatConversationActionExecute();
  // A message of a page in the browser form (its replaced handler).
  void ChatPageWebMessageReceived(const Platform::TWebMessage& Message);
  // The chat page shown has set itself up: what the dock runs in it reaches it at once.
  bool IsChatPageReady() const { return FChatPageReady; }

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FillAIToolComboBox();
  void ChatWithOllama(const QString& Prompt);
  void ChatWithOpenAI(const QString& Prompt);
  // The button and the tool list while a chat runs (true) or not.
  void ShowRunning(bool Running);
  // Runs one of the protocol's scripts in the chat page, after the answer's pieces that wait.
  void RunPageScript(const QString& Script);
  // The next piece of the answer, for the page within a frame.
  void ShowAnswerPiece(const QString& Piece);
  // Runs a script in the chat page now; until the page is ready, the scripts wait for it in
  // order.
  void ExecutePageScript(const QString& Script);
  // The chat page has set itself up (its first request, 10001): what waited for it runs.
  void ChatPageReady();
  // A failure: its text as the answer in the page, the answer's end, and a warning box.
  void ReportFailure(const QString& ErrorMsg);
  void Warn(const QString& Text);
  // The page's requests.
  void ChatPageSendPrompt(const QString& Prompt);
  void ChatPageClearHistory();
  void ChatPageOpenUrl(const QString& Url);

  Shared::TTranslator FTranslator;
  TDesignBrowserForm* FChatConversationBrowserForm = nullptr;
  bool FShown = false;
  // Whether the document shown is a chat page that has set itself up: a page still loading
  // has not defined the functions the scripts call, and would lose what they show.
  bool FChatPageReady = false;
  QStringList FPendingPageScripts;
  // The pieces of the answer on their way to the page.
  TAnswerPieces FAnswerPieces;
  // Some text of the answer being shown has gone to the page.
  bool FAnswerBegun = false;
};

// The designer's one such dock, set by the main window that creates it (cleared when it is
// freed).
extern TProgramAIChatConvDockForm* ProgramAIChatConvDockForm;

}  // namespace Lumetra::Designer
