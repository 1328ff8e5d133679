// The AI chat dock over a browser view without the engine, with scripted Ollama and OpenAI
// services on 127.0.0.1: what it answers to the chat page's messages (and to pages that are
// not the chat page), the scripts it runs in the page while a question is answered, stopped or
// fails, and what reaches the services.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ai/FakeHttpServer.h"
#include "ai/StreamAnswerLimit.h"
#include "ai/tools/AITools.h"
#include "browser/FakeWebView.h"
#include "designer/DesignerTestServices.h"
#include "designer/ai/AIDockSupport.h"
#include "designer/ai/AnswerPieces.h"
#include "designer/ai/ChatPageProtocol.h"
#include "designer/ai/FakeChatServices.h"
#include "designer/ai/ProgramAIChatConvDockForm.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "platform/shell/RecordingShell.h"
#include "platform/webview/EngineLoaderTests.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using namespace Lumetra::Designer::Tests;
using namespace Lumetra::Tests;
using Lumetra::Ai::Tests::TFakeHttpScript;
using Lumetra::Ai::Tests::TFakeHttpServer;
using Lumetra::Ai::Tests::TFakeWrite;
using Lumetra::Shared::TProgramConfig;
using Lumetra::Shared::TProgramPaths;

namespace {

// The messages of a request body, as "role:content".
QStringList BodyMessages(const QByteArray& Body) {
  QStringList messages;
  // Parses the whole body and reads its "messages" array. A body that is not a JSON object, or
  // that has no such array, gives an empty list. Example:
  // {"messages":[{"role":"user","content":"q"}]} gives "user:q".
  for (const QJsonValue& message :
       QJsonDocument::fromJson(Body).object().value(QStringLiteral("messages")).toArray())
    messages << message[QStringLiteral("role")].toString() + QLatin1Char(':') +
                    message[QStringLiteral("content")].toString();
  return messages;
}

// A view that also tells the test of each script run in it.
class TChatView : public TFakeWebView {
 public:
  void ExecuteScript(const QString& Script,
                     std::function<void(const QString& ResultAsJson)> Done) override {
    // The base view gets the script before the hook runs. The hook is optional, and tests that do
    // not stop a chat leave it empty.
    TFakeWebView::ExecuteScript(Script, std::move(Done));
    if (OnExecute) OnExecute(Script);
  }
  // Tests that stop a chat set this. Once a given piece reaches the page, it presses Cancel or
  // posts a question from the page.
  std::function<void(const QString& Script)> OnExecute;
};

// Each test gets a started fake engine loader and a temporary program folder holding the chat
// page. It also gets a configuration whose Ollama and OpenAI addresses point at the two fake
// services, the AI tools made from it, and a main window with a line edit and a dock panel. Tests
// that loop over cases call SetUp and TearDown again for each case, which gives them fresh tools,
// histories and dock. The fake services and recorders are members, so they keep their records
// across those cases.
class ChatConvDockFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each view the dock makes through the factory is kept here, so FView follows the latest view
    // made.
    Lumetra::Platform::SetWebViewFactory([this] {
      auto view = std::make_unique<TChatView>();
      FView = view.get();
      return view;
    });
    // A fatal failure here keeps the test body from running.
    ASSERT_TRUE(FLoader.StartAndWait());
    FProgram = NewTempDir(QStringLiteral("program"));
    // The dock navigates to this file. Only its Chat folder is opened to the page for local reads,
    // as TheChatPageIsTheStartPageOfItsOwnFolderOnly checks.
    WriteFileBytes(FProgram + QStringLiteral("AITools/Chat/en-US/index.html"), "<p>chat</p>");
    TProgramPaths::SetProgramDirPath(FProgram);

    FConfig = std::make_unique<TProgramConfig>();
    // These two values come back in the reply to request 10001 as "dark_theme": "1" and
    // "exec_count": "12".
    FConfig->GUI->DarkTheme = true;
    FConfig->Behaviour->ExecCount = 12;
    FConfig->OllamaAIToolConfig->ApiUrl = FOllama.Url(QStringLiteral("/api/"));
    FConfig->OpenAIToolConfig->ApiKey = QStringLiteral("sk-test");
    // The global config is set before the tools are made from it. TearDown clears the pointer
    // before the config it points at is freed.
    Lumetra::Shared::ProgramConfig = FConfig.get();
    Lumetra::Ai::CreateAITools(*FConfig);
    // The OpenAI address is set on the request object that the tools made, so this has to come
    // after CreateAITools.
    Lumetra::Ai::OpenAITools->ChatRequest->SetBaseUrl(QUrl(FOpenAI.Url(QStringLiteral("/v1/"))));

    FWindow = std::make_unique<QMainWindow>();
    // The line edit gives focus a place to be other than the panel. The panel takes strong focus
    // so that a click in the chat page can move focus to it.
    FEdit = new QLineEdit(FWindow.get());
    FWindow->setCentralWidget(FEdit);
    FPanel = new QDockWidget(FWindow.get());
    FPanel->setFocusPolicy(Qt::StrongFocus);
    FWindow->addDockWidget(Qt::RightDockWidgetArea, FPanel);
    NewDock();
  }
  void TearDown() override {
    // The window goes first, and the dock with it, because the dock was made after the tools. The
    // global config pointer is cleared before the config itself is freed.
    FWindow.reset();
    Lumetra::Ai::FreeAITools();
    Lumetra::Shared::ProgramConfig = nullptr;
    FConfig.reset();
    TProgramPaths::SetProgramDirPath(QString());
    Lumetra::Platform::SetWebViewFactory({});
  }

  // A dock (made after the tool objects, as the main window makes it) with its chat page.
  void NewDock() {
    // The old dock goes with its widget. FView is cleared so that the check below proves loading
    // made a new view.
    delete FPanel->widget();
    FView = nullptr;
    FDock = new TProgramAIChatConvDockForm();
    FPanel->setWidget(FDock);
    FWindow->show();
    FDock->LoadChatBrowser();
    ASSERT_NE(FView, nullptr);
    // The page has set itself up: its first request.
    Post(R"({"id": 10001, "uuid": "ready", "data": {}})");
    FView->Posted.clear();
    FView->PostedTo.clear();
  }

  QString ChatPageAddress() const {
    // The file URL of the chat page. Post gives it as the source when the test names none, so
    // messages come from the chat page by default.
    return QUrl::fromLocalFile(TProgramPaths::GetAIToolsChatIndexHtml()).toString();
  }

  // A message of a page: a JSON value, or a plain string when `Json` is one.
  void Post(const QString& Json, const QString& Source = QString()) {
    Lumetra::Platform::TWebMessage message;
    message.WebMessageAsJson = Json;
    // fromJson accepts only an array or an object at the top level, so the text is parsed inside
    // brackets. Example: "\"kvo-webbrowser-clicked\"" gives a one-element array holding a string,
    // which becomes WebMessageAsString. An object, or text that does not parse, leaves
    // WebMessageAsString empty.
    const QJsonDocument parsed = QJsonDocument::fromJson(("[" + Json + "]").toUtf8());
    if (parsed.array().at(0).isString())
      message.WebMessageAsString = parsed.array().at(0).toString();
    message.Source = Source.isNull() ? ChatPageAddress() : Source;
    // Replies the dock posts are expected to go back to this document, as the requests test
    // checks.
    message.Document = QStringLiteral("document-1");
    FView->OnWebMessageReceived(message);
  }

  // The protocol's scripts the dock ran in the page, unwrapped from their chat-page guard, as
  // they were run.
  QStringList RawPageCalls() const {
    // The guard is built around a marker in place of a call, then split at the marker. The first
    // part is what the guard puts before a call and the second is what it puts after. This needs
    // the marker to be absent from the guard's own text; otherwise the split gives more than two
    // parts.
    const QString marker = QStringLiteral("@@call@@");
    const QStringList guard =
        TChatPageProtocol::InChatPageOnly(marker, TChatPageProtocol::ChatPagesFolder())
            .split(marker);
    QStringList calls;
    for (QString script : FView->Executed) {
      EXPECT_TRUE(script.startsWith(guard[0]) && script.endsWith(guard[1])) << script.toStdString();
      // The call is what lies between the two parts. Its length is the script's length less the
      // lengths of both parts.
      calls << script.mid(guard[0].size(), script.size() - guard[0].size() - guard[1].size());
    }
    return calls;
  }
  // The same with the answer's pieces that follow each other joined into one call: the pieces
  // that come within a frame reach the page together, so what the page is shown is the same.
  QStringList PageCalls() const {
    // A run of addAIContent calls is joined into one call and rebuilt through AddAIContentScript;
    // any other call ends the run. Example: addAIContent("Hel"); addAIContent("lo");
    // endAIContent(); gives addAIContent("Hello"); endAIContent();, however the pieces fell into
    // frames.
    QStringList calls;
    QString pieces;
    bool inPieces = false;
    const auto endPieces = [&] {
      if (inPieces) calls << TChatPageProtocol::AddAIContentScript(pieces);
      pieces.clear();
      inPieces = false;
    };
    for (const QString& call : RawPageCalls()) {
      const std::optional<QString> piece = PieceText(call);
      if (!piece) {
        endPieces();
        calls << call;
        continue;
      }
      pieces += *piece;
      inPieces = true;
    }
    endPieces();
    return calls;
  }
  // The text of an addAIContent call; none for another call.
  static std::optional<QString> PieceText(const QString& Call) {
    const QString head = QStringLiteral("addAIContent(");
    // A call counts only if it starts with the head and ends in ");", and the 2 taken off the
    // length is that ending. Example: addAIContent("a\"b"); gives the literal "a\"b", which parses
    // inside brackets as the JSON string a"b.
    if (!Call.startsWith(head) || !Call.endsWith(QStringLiteral(");"))) return std::nullopt;
    const QString literal = Call.mid(head.size(), Call.size() - head.size() - 2);
    const QJsonDocument parsed = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
    EXPECT_TRUE(parsed.isArray() && parsed.array().at(0).isString()) << Call.toStdString();
    return parsed.array().at(0).toString();
  }

  // The tool is selected by its shown text. Tests read the page and the services right after the
  // click, so they rely on the click returning once the chat has ended.
  void Ask(const QString& Question, const char* Tool = OllamaToolName) {
    FDock->AIToolChatConversationComboBox->setCurrentText(QLatin1String(Tool));
    FDock->ChatConversationPromptMemo->setPlainText(Question);
    FDock->ChatConversationButton->click();
  }

  // The fake services are made before SetUp and live for the whole test. Their Requests() and
  // counts therefore add up over the cases of looped tests.
  TFakeHttpServer FOllama;
  TFakeHttpServer FOpenAI;
  // FShell records the addresses the dock opens, and FDialogs records the message boxes it shows,
  // in place of the platform's own.
  TRecordingShell FShell;
  TRecordingMessageDialogs FDialogs;
  TTestLoader FLoader;
  QString FProgram;
  std::unique_ptr<TProgramConfig> FConfig;
  std::unique_ptr<QMainWindow> FWindow;
  // FEdit and FPanel are owned by the window, and FDock is owned by the panel once it is set as
  // the panel's widget.
  QLineEdit* FEdit = nullptr;
  QDockWidget* FPanel = nullptr;
  TProgramAIChatConvDockForm* FDock = nullptr;
  TChatView* FView = nullptr;
};

// Expected texts of the page calls. AddUser is only the call's head, because tests append the
// literal of the question themselves.
const QString AddUser = QStringLiteral("addUserContent(");
const QString Start = QStringLiteral("startAIContent();");
const QString End = QStringLiteral("endAIContent();");
QString AddAI(const char* JsonText) {
  return QStringLiteral("addAIContent(") + QString::fromUtf8(JsonText) + QStringLiteral(");");
}

TEST(ChatPageProtocol, TextsReachThePageAsExactJsonStringLiterals) {
  struct TCase {
    QString Text;
    const char* Literal;
  };
  const TCase cases[] = {
      {QStringLiteral("He said \"hi\"\nsecond"), R"("He said \"hi\"\nsecond")"},
      {QStringLiteral("ends in a backslash\\"), R"("ends in a backslash\\")"},
      {QStringLiteral("a\r\nb\rc"), R"("a\r\nb\rc")"},
      {QStringLiteral("printf(\"\\n\"); \\u00e9 \\x"), R"("printf(\"\\n\"); \\u00e9 \\x")"},
      {QStringLiteral("</script><img src=x onerror=alert(1)>"),
       R"("<\/script><img src=x onerror=alert(1)>")"},
      {QStringLiteral("&quot; & <br>"), R"("&quot; & <br>")"},
      // A line separator is valid inside a script's string literal as it is.
      {QString::fromUtf8("caf\u00e9 \u2028 \u00e9"), "\"caf\u00e9 \u2028 \u00e9\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    EXPECT_EQ(
        TChatPageProtocol::AddUserContentScript(c.Text),
        QStringLiteral("addUserContent(") + QString::fromUtf8(c.Literal) + QStringLiteral(");"));
    EXPECT_EQ(TChatPageProtocol::AddAIContentScript(c.Text), AddAI(c.Literal));
  }
}

// Only http and https addresses with a host are accepted, and scheme and host come back in lower
// case, as the second case shows. Anything without a scheme, with another scheme, or with an empty
// host gives none.
TEST(ChatPageProtocol, OnlyWebAddressesWithAHostAreOpened) {
  struct TCase {
    const char* Text;
    const char* Opened;  // null: not opened
  };
  const TCase cases[] = {
      {"https://example.com/a?b=1#c", "https://example.com/a?b=1#c"},
      {"HTTP://Example.COM/x", "http://example.com/x"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"JavaScript:window.kvo.call(10003,{})", nullptr},
      {"data:text/html,<b>x</b>", nullptr},
      {"mailto:someone@example.com", nullptr},
      {"https://", nullptr},
      {"https:///path", nullptr},
      {"//example.com/x", nullptr},
      {"example.com", nullptr},
      {"", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::optional<QUrl> address = TChatPageProtocol::OpenableAddress(QLatin1String(c.Text));
    if (!c.Opened) {
      // gtest streams the message only when the check fails, which is when an address was given,
      // so the message never reads an empty optional.
      EXPECT_FALSE(address.has_value()) << address->toString().toStdString();
      continue;
    }
    ASSERT_TRUE(address.has_value());
    // The comparison is fully encoded, so the query and fragment are checked as they were given.
    EXPECT_EQ(address->toString(QUrl::FullyEncoded), QLatin1String(c.Opened));
  }
}

// Loading navigates once to the en-US start page, with local file reads limited to the Chat
// folder. Loading again navigates again, and Ollama AI stays the chosen tool.
TEST_F(ChatConvDockFormTest, TheChatPageIsTheStartPageOfItsOwnFolderOnly) {
  ASSERT_EQ(FView->Navigated.size(), 1);
  EXPECT_EQ(QUrl(FView->Navigated[0]).toLocalFile(),
            FProgram + QStringLiteral("AITools/Chat/en-US/index.html"));
  ASSERT_EQ(FView->Settings.size(), 1u);
  EXPECT_EQ(FView->Settings[0].LocalFileFolders,
            std::optional<QStringList>(QStringList{FProgram + QStringLiteral("AITools/Chat/")}));
  // The next chat command opens the page again.
  FDock->LoadChatBrowser();
  EXPECT_EQ(FView->Navigated.size(), 2);
  EXPECT_EQ(FDock->AIToolChatConversationComboBox->currentText(), QStringLiteral("Ollama AI"));
}

// Only the chat page's requests 10001 and 10004 are acted on. 10001 is answered when its id is the
// number, or its digits as text, and it carries data. The reply quotes the uuid, so "a\"b\\" comes
// back escaped. 10004 opens, through the shell, only an address OpenableAddress accepts. The
// following get nothing: a non-number id, "10001.0", an unknown id, a message that is not an
// object, and any message from a remote page or another local file. No case runs a script or
// reaches Ollama.
TEST_F(ChatConvDockFormTest, ThePagesRequestsAreAnsweredAsTheProtocolSays) {
  struct TCase {
    const char* Name;
    QString Message;
    QString Source;  // null: the chat page
    QStringList Posted;
    QStringList Opened;
  };
  const QString reply = QStringLiteral(
      "{\"uuid\": \"u-1\", \"success\": true, \"result\": {\"version\": \"2026.10\", "
      "\"dark_theme\": \"1\", \"exec_count\": \"12\"}}");
  // A local file in the program folder but outside the Chat folder, so its messages count as
  // foreign.
  const QString elsewhere = QUrl::fromLocalFile(FProgram + QStringLiteral("other.html")).toString();
  const TCase cases[] = {
      {"10001", R"({"id": 10001, "uuid": "u-1", "data": {}})", {}, {reply}, {}},
      {"10001 with its id as text",
       R"({"id": "10001", "uuid": "u-1", "data": {}})",
       {},
       {reply},
       {}},
      {"10001 with a uuid to quote",
       R"({"id": 10001, "uuid": "a\"b\\", "data": {}})",
       {},
       {QString(reply).replace(QStringLiteral("\"u-1\""), QStringLiteral(R"("a\"b\\")"))},
       {}},
      {"10001 without data", R"({"id": 10001, "uuid": "u-1"})", {}, {}, {}},
      {"id abc", R"({"id": "abc", "uuid": "u-1", "data": {}})", {}, {}, {}},
      {"id 10001.0", R"({"id": "10001.0", "uuid": "u-1", "data": {}})", {}, {}, {}},
      {"an unknown id", R"({"id": 10005, "uuid": "u-1", "data": {}})", {}, {}, {}},
      {"no JSON object", R"([10001])", {}, {}, {}},
      {"10004 https",
       R"({"id": 10004, "uuid": "u", "data": {"url": "https://example.com/p"}})",
       {},
       {},
       {QStringLiteral("https://example.com/p")}},
      {"10004 file",
       R"({"id": 10004, "uuid": "u", "data": {"url": "file:///etc/passwd"}})",
       {},
       {},
       {}},
      {"10004 script",
       R"j({"id": 10004, "uuid": "u", "data": {"url": "javascript:alert(1)"}})j",
       {},
       {},
       {}},
      {"10004 empty", R"({"id": 10004, "uuid": "u", "data": {"url": ""}})", {}, {}, {}},
      {"10001 of a remote page",
       R"({"id": 10001, "uuid": "u-1", "data": {}})",
       QStringLiteral("http://127.0.0.1:8080/index.html"),
       {},
       {}},
      {"10004 of a remote page",
       R"({"id": 10004, "uuid": "u", "data": {"url": "https://example.com/p"}})",
       QStringLiteral("https://example.com/"),
       {},
       {}},
      {"10001 of another local file",
       R"({"id": 10001, "uuid": "u-1", "data": {}})",
       elsewhere,
       {},
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The recorders are cleared for each case, so each case is checked on its own output.
    FView->Posted.clear();
    FView->PostedTo.clear();
    FShell.Opened.clear();
    Post(c.Message, c.Source);
    EXPECT_EQ(FView->Posted, c.Posted);
    if (!c.Posted.isEmpty()) {
      EXPECT_EQ(FView->PostedTo, QStringList{QStringLiteral("document-1")});
    }
    EXPECT_EQ(FShell.Opened, c.Opened);
    EXPECT_TRUE(FView->Executed.isEmpty());
  }
  EXPECT_TRUE(FOllama.Requests().empty());
}

// The chat page's click message moves focus to the panel. The same message from another address
// leaves focus on the line edit.
TEST_F(ChatConvDockFormTest, AClickInTheChatPageFocusesThePanelAndAForeignOneNothing) {
  for (const bool chatPage : {false, true}) {
    SCOPED_TRACE(chatPage);
    FEdit->setFocus();
    // An inactive window may never take focus, so the wait also ends in that case.
    ASSERT_TRUE(WaitUntil([&] { return FEdit->hasFocus() || !FWindow->isActiveWindow(); }));
    Post(QStringLiteral("\"kvo-webbrowser-clicked\""),
         chatPage ? QString() : QStringLiteral("http://127.0.0.1:9/"));
    EXPECT_EQ(FWindow->focusWidget() == FPanel, chatPage);
  }
}

// The two pieces reach the page as one answer. The question is trimmed at both ends but keeps its
// inner newline. While the service writes, the list is disabled and the button reads Cancel;
// afterwards both are restored and the prompt is cleared. The second request carries the first
// question and answer before the new question.
TEST_F(ChatConvDockFormTest, AQuestionAndItsStreamedAnswerReachThePageInOrder) {
  FOllama.AddScript(OllamaStream(
      {{OllamaPiece(R"("Hel")"), 0}, {OllamaPiece(R"("lo \"x\"\\\n")"), 0}, {OllamaFinal, 0}}));
  bool listDisabledWhileRunning = false;
  // OnWritten runs as the service writes, which is while the chat is still running.
  FOllama.OnWritten = [&](int) {
    listDisabledWhileRunning = !FDock->AIToolChatConversationComboBox->isEnabled() &&
                               FDock->ChatConversationButton->text() == QStringLiteral("Cancel");
  };
  // Trimming drops the two leading spaces and the two trailing ones, so the question ends at the
  // backslash, which the page literal then escapes.
  Ask(QStringLiteral("  He said \"hi\"\nsecond \\  "));
  EXPECT_EQ(PageCalls(), (QStringList{AddUser + QStringLiteral(R"("He said \"hi\"\nsecond \\");)"),
                                      Start, AddAI(R"("Hello \"x\"\\\n")"), End}));
  EXPECT_TRUE(listDisabledWhileRunning);
  EXPECT_EQ(FDock->ChatConversationButton->text(), QStringLiteral("Chat"));
  EXPECT_TRUE(FDock->AIToolChatConversationComboBox->isEnabled());
  EXPECT_EQ(FDock->ChatConversationPromptMemo->toPlainText(), QString());
  // The question went out trimmed, and the next one carries question and answer.
  ASSERT_EQ(FOllama.Requests().size(), 1u);
  EXPECT_EQ(BodyMessages(FOllama.Requests()[0].Body),
            QStringList{QStringLiteral("user:He said \"hi\"\nsecond \\")});
  FOllama.AddScript(OllamaStream({{OllamaPiece(R"("ok")"), 0}, {OllamaFinal, 0}}));
  Ask(QString::fromUtf8("caf\u00e9?"));
  ASSERT_EQ(FOllama.Requests().size(), 2u);
  EXPECT_EQ(BodyMessages(FOllama.Requests()[1].Body),
            (QStringList{QStringLiteral("user:He said \"hi\"\nsecond \\"),
                         QStringLiteral("assistant:Hello \"x\"\\\n"),
                         QString::fromUtf8("user:caf\u00e9?")}));
  EXPECT_TRUE(FDialogs.Shown.empty());
}

// Stored messages 0 to 49 alternate user (even) and assistant (odd). 26 messages are sent: the
// last 25 stored, from "assistant:25" to "assistant:49", and the new question last.
TEST_F(ChatConvDockFormTest, FiftyStoredMessagesGiveTwentySixSent) {
  for (int i = 0; i < 50; ++i)
    Lumetra::Ai::OllamaAITools->ChatHistory->AddMessage(
        {i % 2 ? Lumetra::Ai::Ollama::cmrAssistant : Lumetra::Ai::Ollama::cmrUser,
         QString::number(i),
         {},
         {}});
  FOllama.AddScript(OllamaStream({{OllamaPiece(R"("ok")"), 0}, {OllamaFinal, 0}}));
  Ask(QStringLiteral("next"));
  ASSERT_EQ(FOllama.Requests().size(), 1u);
  const QStringList sent = BodyMessages(FOllama.Requests()[0].Body);
  ASSERT_EQ(sent.size(), 26);
  EXPECT_EQ(sent.first(), QStringLiteral("assistant:25"));
  EXPECT_EQ(sent.last(), QStringLiteral("user:next"));
}

// A stop ends the chat at once, however long the service then stays quiet: the answer ends
// where it stood, and the question stays in the conversation.
TEST_F(ChatConvDockFormTest, AStoppedChatEndsAtOnceAndKeepsTheQuestion) {
  struct TCase {
    const char* Name;
    // The piece after which the chat is stopped, and how.
    const char* StopAfter;
    bool FromThePage;
    QStringList Calls;
    const char* PromptAfter;
  };
  const QString user = AddUser + QStringLiteral(R"("q");)");
  const TCase cases[] = {
      {"a second press", R"("a")", false, {user, Start, AddAI(R"("a")"), End}, "q"},
      // The page's question replaces the prompt and, as a second press, stops the chat.
      {"a question from the page",
       R"("a")",
       true,
       {user, Start, AddAI(R"("a")"), End},
       "another question"},
      // The service goes quiet before its final piece.
      {"a second press before the final piece",
       R"("b")",
       false,
       {user, Start, AddAI(R"("ab")"), End},
       "q"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // SetUp runs again for a fresh dock, tools and history. The fake service is not remade, so its
    // request count is taken first and the case checks for one more.
    SetUp();
    const size_t requests = FOllama.Requests().size();
    // Pieces come at 0 and 400 ms, and the final one only after ten minutes. A case that ends
    // quickly therefore shows the stop did not wait for it. In the third case the stop follows
    // "b", and PageCalls joins "a" and "b" into "ab".
    FOllama.AddScript(OllamaStream(
        {{OllamaPiece(R"("a")"), 0}, {OllamaPiece(R"("b")"), 400}, {OllamaFinal, 600000}}));
    FView->OnExecute = [&](const QString& Script) {
      // A script holding addAIContent("a"); (or "b") is the cue to stop.
      if (!Script.contains(AddAI(c.StopAfter))) return;
      // The stop is queued rather than done inside ExecuteScript, so it runs from the event loop
      // after the script call has returned.
      QTimer::singleShot(0, [&] {
        if (c.FromThePage)
          Post(R"({"id": 10002, "uuid": "u", "data": {"prompt": "another question"}})");
        else
          FDock->ChatConversationButton->click();
      });
    };
    Ask(QStringLiteral("q"));
    EXPECT_EQ(PageCalls(), c.Calls) << PageCalls().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(FDock->ChatConversationPromptMemo->toPlainText(), QLatin1String(c.PromptAfter));
    EXPECT_EQ(FDock->ChatConversationButton->text(), QStringLiteral("Chat"));
    // The question stays in the conversation, without an answer.
    const auto messages = Lumetra::Ai::OllamaAITools->ChatHistory->GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Content, QStringLiteral("q"));
    EXPECT_EQ(FOllama.Requests().size(), requests + 1);
    TearDown();
  }
}

// A service that streams for ever, as fast as the dock reads: the answer reaches the page up to
// its bound, in few scripts (at most one a frame, however many pieces came), then the text that
// says it was cut, in the page and in a warning box; the service sees the dock leave.
TEST_F(ChatConvDockFormTest, AnEndlessAnswerIsCutAtItsBoundAndReachesThePageInFewScripts) {
  constexpr qsizetype Max = Lumetra::Ai::TStreamAnswerLimit::MaxCharacters;
  // The flood comes in 200-character pieces. The page gets Max / 200 whole pieces (integer
  // division), so a piece that would pass the bound is left out whole. After them come a blank
  // line and the failure text formatted with the limit's own text, and that same text shows in one
  // warning box.
  const QString piece = QStringLiteral("word ").repeated(40);
  for (const TToolFailure& c : ToolFailures) {
    SCOPED_TRACE(c.Tool);
    SetUp();
    TFakeHttpServer& service =
        QLatin1String(c.Tool) == QLatin1String(OllamaToolName) ? FOllama : FOpenAI;
    service.AddScript(FloodOf(c.Tool, piece));
    QElapsedTimer elapsed;
    elapsed.start();
    Ask(QStringLiteral("q"), c.Tool);
    const qint64 ms = elapsed.elapsed();
    const QString cut = Lumetra::Shared::TTranslator::FormatText(
        QLatin1String(c.Failure), {Lumetra::Ai::TStreamAnswerLimit::FailureText()});
    EXPECT_EQ(PageCalls(),
              (QStringList{AddUser + QStringLiteral(R"("q");)"), Start,
                           TChatPageProtocol::AddAIContentScript(
                               piece.repeated(Max / piece.size()) + QStringLiteral("\n\n") + cut),
                           End}));
    EXPECT_EQ(FDialogs.Texts(), QStringList{cut});
    qsizetype scripts = 0;
    qsizetype handed = 0;
    for (const QString& call : RawPageCalls()) {
      scripts += PieceText(call).has_value();
      handed += call.size();
    }
    // At most one addAIContent script is allowed per frame, with three to spare. With FrameMs of
    // 20, a run of 1000 ms would allow 50 + 3 = 53.
    EXPECT_LE(scripts, ms / TAnswerPieces::FrameMs + 3) << ms << " ms";
    // The page was handed the answer once, and little besides.
    EXPECT_LT(handed, Max + 64 * 1024);
    // The wait gives the service time to see the dock leave; its answer never finished.
    EXPECT_TRUE(WaitUntil([&] { return service.DroppedAnswers() == 1; }));
    EXPECT_EQ(service.FinishedAnswers(), 0);
    EXPECT_EQ(FDock->ChatConversationButton->text(), QStringLiteral("Chat"));
    // FDialogs lives across cases, so its boxes are cleared for the next case.
    FDialogs.Shown.clear();
    TearDown();
  }
}

// A stop pressed while the service floods is taken at once: the answer ends where it stood (the
// page is told its end once), far below the bound, and the service sees the dock leave.
TEST_F(ChatConvDockFormTest, AStopWhileTheServiceFloodsEndsTheAnswerAtOnce) {
  const QString piece = QStringLiteral("word ").repeated(40);
  for (const char* tool : {OllamaToolName, OpenAIToolName}) {
    SCOPED_TRACE(tool);
    SetUp();
    TFakeHttpServer& service =
        QLatin1String(tool) == QLatin1String(OllamaToolName) ? FOllama : FOpenAI;
    service.AddScript(FloodOf(tool, piece));
    // Only the first addAIContent script triggers a press. Once the chat is stopped the button
    // reads Chat again, and a further click would start a new question.
    bool pressed = false;
    FView->OnExecute = [&](const QString& Script) {
      if (pressed || !Script.contains(QStringLiteral("addAIContent("))) return;
      pressed = true;
      // The timer has the dock as its context, so it is dropped if the dock goes first.
      QTimer::singleShot(0, FDock, [this] { FDock->ChatConversationButton->click(); });
    };
    Ask(QStringLiteral("q"), tool);
    const QStringList calls = PageCalls();
    // The stop leaves four calls: the question, the start, one joined piece well under half the
    // bound, and one end. Unlike a cut, a stop shows no warning box.
    ASSERT_EQ(calls.size(), 4) << calls.join(QLatin1Char('|')).left(500).toStdString();
    EXPECT_EQ(calls.mid(0, 2), (QStringList{AddUser + QStringLiteral(R"("q");)"), Start}));
    EXPECT_TRUE(PieceText(calls[2]).has_value());
    EXPECT_LT(PieceText(calls[2]).value_or(QString()).size(),
              Lumetra::Ai::TStreamAnswerLimit::MaxCharacters / 2);
    EXPECT_EQ(calls[3], End);
    EXPECT_TRUE(FDialogs.Shown.empty()) << FDialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(FDock->ChatConversationButton->text(), QStringLiteral("Chat"));
    EXPECT_TRUE(WaitUntil([&] { return service.DroppedAnswers() == 1; }));
    EXPECT_EQ(service.FinishedAnswers(), 0);
    TearDown();
  }
}

// The dock's own captions are shown as written in every language: "Chat" and "Cancel" with the
// Spanish catalog, where the form's other texts are translated.
TEST_F(ChatConvDockFormTest, TheButtonsCaptionsAreNotTranslated) {
  // The real catalog is used, and it is checked to translate Cancel, so a caption passed through
  // the translator would change.
  QByteArray catalog =
      ReadFileBytes(QStringLiteral(LUMETRA_RESOURCES_SOURCE_PATH "/i18n/Lumetra.i18n"));
  ASSERT_TRUE(catalog.contains("\nCancel = Cancelar\n"));
  // Entries that would show if the captions passed the translator, and one that shows it works.
  catalog.replace("[es-ES]\n", "[es-ES]\nChat = Charla\nChat conversation = Conversaci\xc3\xb3n\n");
  // This is made before NewDock, so the new dock is built with the Spanish module, and it is kept
  // until the test ends.
  Lumetra::Designer::Tests::TTranslatedTexts texts(catalog, QStringLiteral("es-ES"));
  NewDock();
  EXPECT_EQ(FDock->ChatConversationLabel->text(), QString::fromUtf8("Conversaci\u00f3n"));
  EXPECT_EQ(FDock->ChatConversationButton->text(), QStringLiteral("Chat"));
  QString whileRunning;
  FOllama.AddScript(OllamaStream({{OllamaPiece(R"("a")"), 0}, {OllamaFinal, 50}}));
  // Records the caption while the service is still writing.
  FOllama.OnWritten = [&](int) { whileRunning = FDock->ChatConversationButton->text(); };
  Ask(QStringLiteral("q"));
  EXPECT_EQ(whileRunning, QStringLiteral("Cancel"));
  EXPECT_EQ(FDock->ChatConversationButton->text(), QStringLiteral("Chat"));
}

// A page still loading has not defined what the scripts call: what the dock shows waits,
// in order, until the chat page has set itself up (its request 10001), after a reload too. A
// foreign page's request does not count.
TEST_F(ChatConvDockFormTest, ThePageIsShownNothingBeforeItHasSetItselfUp) {
  // The navigation start leaves the page not set up until its next 10001. Meanwhile the chat runs
  // to its end and its four calls wait; a 10001 from a remote page does not release them.
  FView->OnNavigationStarting();
  FOllama.AddScript(OllamaStream({{OllamaPiece(R"("a")"), 0}, {OllamaFinal, 0}}));
  Ask(QStringLiteral("q"));
  EXPECT_TRUE(FView->Executed.isEmpty());
  Post(R"({"id": 10001, "uuid": "u", "data": {}})", QStringLiteral("http://127.0.0.1:8080/"));
  EXPECT_TRUE(FView->Executed.isEmpty());
  Post(R"({"id": 10001, "uuid": "u", "data": {}})");
  EXPECT_EQ(PageCalls(),
            (QStringList{AddUser + QStringLiteral(R"("q");)"), Start, AddAI(R"("a")"), End}));
  // Once set up, the page is shown what comes at once.
  FOllama.AddScript(OllamaStream({{OllamaPiece(R"("b")"), 0}, {OllamaFinal, 0}}));
  Ask(QStringLiteral("r"));
  // Four calls for each question, the second question's shown at once.
  EXPECT_EQ(PageCalls().size(), 8);
}

// An empty or missing prompt is ignored: no script runs, no request is sent, and the prompt box
// keeps its text.
TEST_F(ChatConvDockFormTest, AnEmptyQuestionFromThePageDoesNothing) {
  FDock->ChatConversationPromptMemo->setPlainText(QStringLiteral("kept"));
  Post(R"({"id": 10002, "uuid": "u", "data": {"prompt": ""}})");
  Post(R"({"id": 10002, "uuid": "u", "data": {}})");
  EXPECT_TRUE(FView->Executed.isEmpty());
  EXPECT_EQ(FDock->ChatConversationPromptMemo->toPlainText(), QStringLiteral("kept"));
  EXPECT_TRUE(FOllama.Requests().empty());
}

// mid(1) skips the question's call. The second request holds the first question as typed, accents
// included, and the joined answer. Request 10003 then clears the histories of both tools, the
// added Ollama message included.
TEST_F(ChatConvDockFormTest, TheOpenAIConversationKeepsTheAnswersAndTheQuestionsAsTyped) {
  FOpenAI.AddScript(OpenAIStream({{OpenAIPiece(R"("Hi ")"), 0}, {OpenAIPiece(R"("there")"), 0}}));
  Ask(QString::fromUtf8("caf\u00e9 \u00e9?"), OpenAIToolName);
  EXPECT_EQ(PageCalls().mid(1), (QStringList{Start, AddAI(R"("Hi there")"), End}));
  Ask(QStringLiteral("again"), OpenAIToolName);
  ASSERT_EQ(FOpenAI.Requests().size(), 2u);
  EXPECT_EQ(BodyMessages(FOpenAI.Requests()[1].Body),
            (QStringList{QString::fromUtf8("user:caf\u00e9 \u00e9?"),
                         QStringLiteral("assistant:Hi there"), QStringLiteral("user:again")}));
  EXPECT_FALSE(Lumetra::Ai::OpenAITools->ChatIsRunning);
  // A new conversation from the page forgets both sides of both tools.
  Lumetra::Ai::OllamaAITools->ChatHistory->AddMessage({Lumetra::Ai::Ollama::cmrUser, "x", {}, {}});
  Post(R"({"id": 10003, "uuid": "u", "data": {}})");
  EXPECT_EQ(Lumetra::Ai::OpenAITools->ChatHistory->Count(), 0);
  EXPECT_TRUE(Lumetra::Ai::OllamaAITools->ChatHistory->GetMessages().empty());
}

// Each failure's text reaches a warning box and also, unchanged, the page between start and end.
// The prompt keeps the question and the button reads Chat again.
TEST_F(ChatConvDockFormTest, FailuresShowInThePageAndInAWarningBox) {
  struct TCase {
    const char* Name;
    const char* Tool;
    TFakeHttpScript Script;
    bool Refused;  // no service at the address
    QString Expected;
  };
  const TCase cases[] = {
      {"Ollama error answer", OllamaToolName,
       Lumetra::Ai::Tests::FakeAnswer(404, "Not Found", "application/json",
                                      R"({"error":"model \"x\" not found, try pulling it first"})"),
       false,
       QStringLiteral("The Ollama AI tool respond with an error. The error message is: model "
                      "\"x\" not found, try pulling it first")},
      {"Ollama unreachable",
       OllamaToolName,
       {},
       true,
       QStringLiteral("An error occur while calling the Ollama AI tool, please, be sure that is "
                      "well configured and is running in your system. The error message is: ")},
      {"OpenAI error answer", OpenAIToolName,
       Lumetra::Ai::Tests::FakeAnswer(401, "Unauthorized", "application/json",
                                      R"({"error":{"message":"Incorrect API key provided"}})"),
       false,
       QStringLiteral("An error occur while calling the Open AI tool, please, be sure that is "
                      "well configured. The error message is: Incorrect API key provided")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    if (c.Refused) {
      // This case expects no service at this address. The shown text is the expected head followed
      // by an error message of any wording, so only its start is compared, along with the check
      // that something follows.
      Lumetra::Ai::OllamaAITools->ChatRequest->SetApiUrl(QStringLiteral("http://127.0.0.1:1/api/"));
    } else {
      (QLatin1String(c.Tool) == QLatin1String(OllamaToolName) ? FOllama : FOpenAI)
          .AddScript(c.Script);
    }
    Ask(QStringLiteral("q"), c.Tool);
    ASSERT_EQ(FDialogs.Shown.size(), 1u);
    const QString shown = FDialogs.Shown[0].Text;
    EXPECT_TRUE(c.Refused ? shown.startsWith(c.Expected) && shown.size() > c.Expected.size()
                          : shown == c.Expected)
        << shown.toStdString();
    EXPECT_EQ(FDialogs.Shown[0].Kind, Lumetra::Platform::TMessageKind::Warning);
    EXPECT_EQ(PageCalls().mid(1),
              (QStringList{Start, TChatPageProtocol::AddAIContentScript(shown), End}));
    EXPECT_EQ(FDock->ChatConversationPromptMemo->toPlainText(), QStringLiteral("q"));
    EXPECT_EQ(FDock->ChatConversationButton->text(), QStringLiteral("Chat"));
    FDialogs.Shown.clear();
    TearDown();
  }
}

// A blank prompt sends nothing and shows no box. Focus goes back to the prompt unless the window
// is inactive.
TEST_F(ChatConvDockFormTest, BlankQuestionsAndAnUnknownToolSendNothing) {
  FDock->ChatConversationPromptMemo->setPlainText(QStringLiteral("  \n\t "));
  FDock->ChatConversationButton->click();
  EXPECT_TRUE(FDialogs.Shown.empty());
  EXPECT_TRUE(FDock->ChatConversationPromptMemo->hasFocus() || !FWindow->isActiveWindow());

  // No tool chosen; Ctrl+Return in the prompt box presses Chat and adds no line.
  FDock->AIToolChatConversationComboBox->setCurrentIndex(-1);
  FDock->ChatConversationPromptMemo->setPlainText(QStringLiteral("q"));
  QTest::keyClick(FDock->ChatConversationPromptMemo, Qt::Key_Return, Qt::ControlModifier);
  // With no tool chosen, the press shows the configuration warning and sends nothing to either
  // service.
  EXPECT_EQ(FDialogs.Texts(),
            QStringList{QStringLiteral("Ops... something is wrong with the configuration of the AI "
                                       "tools... Are you sure that you have well configured the "
                                       "AI tools for translations purposes?")});
  EXPECT_EQ(FDock->ChatConversationPromptMemo->toPlainText(), QStringLiteral("q"));
  EXPECT_TRUE(FView->Executed.isEmpty());
  EXPECT_TRUE(FOllama.Requests().empty());
  EXPECT_TRUE(FOpenAI.Requests().empty());
}

// The configured name is matched against the list without regard to case. "open ai" picks the
// second entry, "OLLAMA AI" the first, and an unknown name none (-1). The list keeps both entries
// in every case.
TEST_F(ChatConvDockFormTest, TheConfiguredToolIsChosenWithoutRegardToCase) {
  struct TCase {
    const char* Configured;
    int Index;
  };
  for (const TCase& c : {TCase{"open ai", 1}, TCase{"OLLAMA AI", 0}, TCase{"Other", -1}}) {
    SCOPED_TRACE(c.Configured);
    FConfig->AITools->ChatConversationAITool = QLatin1String(c.Configured);
    // The dock reads the setting when it is made, so a new dock is made for each case.
    NewDock();
    EXPECT_EQ(FDock->AIToolChatConversationComboBox->count(), 2);
    EXPECT_EQ(FDock->AIToolChatConversationComboBox->currentIndex(), c.Index);
  }
}

}  // namespace
