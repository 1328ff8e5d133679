// The design browser form and the AI chat dock over the real engine (headless): the page's one
// function window.kvo.call and its replies, the click notice, dropped files, the progress bar,
// re-docking and further windows; then the installation's own chat page, shown hostile texts
// and links, and pages that are not the chat page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <vector>

#include "ai/FakeHttpServer.h"
#include "ai/StreamAnswerLimit.h"
#include "ai/tools/AITools.h"
#include "browser/BrowserFormTests.h"
#include "browser/PageServer.h"
#include "designer/ai/AIDockSupport.h"
#include "designer/ai/AnswerPieces.h"
#include "designer/ai/DesignBrowserForm.h"
#include "designer/ai/FakeChatServices.h"
#include "designer/ai/ProgramAIChatConvDockForm.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "shared/SysUtils.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/WebEngineTests.h"

using namespace Lumetra::Designer;
using namespace Lumetra::Designer::Tests;
using namespace Lumetra::Tests;
using Lumetra::Ai::Tests::TFakeHttpScript;
using Lumetra::Ai::Tests::TFakeHttpServer;
using Lumetra::Ai::Tests::TFakeWrite;
using Lumetra::Shared::TProgramConfig;
using Lumetra::Shared::TProgramPaths;

namespace {

const QString Resources = QStringLiteral(LUMETRA_RESOURCES_SOURCE_PATH "/");

// `Text` as a page script's string literal.
QString JsText(const QString& Text) { return QString::fromUtf8(JsonText(Text)); }

class DesignBrowserFormEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a new temporary folder for the engine's user data, so no state from an
    // earlier test's browser carries over.
    qputenv("WEBVIEW2_USER_DATA_FOLDER", NewTempDir(QStringLiteral("userdata")).toUtf8());
    // The loader has to be running before any browser is created; if it fails to start, the test
    // stops here instead of timing out later.
    ASSERT_TRUE(FLoader.StartAndWait());
    FPages = NewTempDir(QStringLiteral("pages"));
    // index.html is the start page that CreateAndLoad waits for; second.html is the target for the
    // navigation and window.open tests.
    WriteFileBytes(FPages + QStringLiteral("index.html"),
                   "<!DOCTYPE html><html><body><p id=p>page</p></body></html>");
    WriteFileBytes(FPages + QStringLiteral("second.html"),
                   "<!DOCTYPE html><html><body><p>second</p></body></html>");
    // The form sits in a container inside a host that can take the focus, as in a dock panel.
    FWindow = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(FWindow.get());
    FEdit = new QLineEdit(FWindow.get());
    FHost = new QWidget(FWindow.get());
    // With a strong focus policy the host can take the focus, which the click test expects to land
    // on it.
    FHost->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(FEdit);
    layout->addWidget(FHost, 1);
    auto* hostLayout = new QVBoxLayout(FHost);
    FContainer = new QWidget(FHost);
    hostLayout->addWidget(FContainer);
    new QVBoxLayout(FContainer);
    // The form's parent is FContainer and its grandparent is FHost, so the click notice should
    // move the focus to FHost and not to the container.
    FForm = new TDesignBrowserForm(FContainer);
    FContainer->layout()->addWidget(FForm);
    // Every message is recorded, then handled by the form's own handler.
    auto own = FForm->OnWebMessageReceived;
    FForm->OnWebMessageReceived = [this, own](const Lumetra::Platform::TWebMessage& Message) {
      // Recording comes before forwarding, so FMessages keeps arrival order even when the handler
      // reacts at once.
      FMessages.push_back(Message);
      own(Message);
    };
    FWindow->resize(800, 600);
    FWindow->show();
  }
  void TearDown() override {
    // The page wrapper refers to the form, which the window owns, so it is reset before the window
    // destroys the form.
    FPage.reset();
    FWindow.reset();
  }

  void CreateAndLoad() {
    // The start page must be set before the browser is created, since InitializeBrowser loads it;
    // the test then waits for exactly one completed load.
    FForm->SetStartPageURL(QUrl::fromLocalFile(FPages + QStringLiteral("index.html")).toString());
    FForm->InitializeBrowser();
    ASSERT_NE(FForm->Browser(), nullptr);
    // TFormPage can only wrap the form once Browser() is non-null, which the line above checks.
    FPage = std::make_unique<TFormPage>(*FForm);
    ASSERT_TRUE(FPage->WaitForLoads(1));
  }

  TRecordingMessageDialogs FDialogs;
  TTestLoader FLoader;
  QString FPages;
  std::unique_ptr<QWidget> FWindow;
  QLineEdit* FEdit = nullptr;
  QWidget* FHost = nullptr;
  QWidget* FContainer = nullptr;
  TDesignBrowserForm* FForm = nullptr;
  std::unique_ptr<TFormPage> FPage;
  std::vector<Lumetra::Platform::TWebMessage> FMessages;
};

// Checks that window.kvo exposes call alone, that each call sends its id, its data and a fresh
// version-4 uuid, and that a reply settles only the promise whose uuid it carries.
TEST_F(DesignBrowserFormEngine, ThePageHasOnlyCallWhoseRepliesAreMatchedByUuid) {
  CreateAndLoad();
  // Evaluate returns JSON, so the joined key list comes back as a quoted string.
  EXPECT_EQ(FPage->Evaluate(QStringLiteral("Object.keys(window.kvo).join(',')")),
            QStringLiteral("\"call\""));
  FPage->Evaluate(QStringLiteral(
      "window.settled = [];"
      "window.kvo.call(5, {a: 1}).then(function (r) { settled.push('resolved ' + r.x); },"
      "  function (r) { settled.push('rejected ' + r); });"
      "window.kvo.call(6, {}).then(function (r) { settled.push('resolved ' + r); },"
      "  function (r) { settled.push('rejected ' + r); }); 0"));
  // Both calls post their messages asynchronously, so the test waits for at least two before
  // reading them.
  ASSERT_TRUE(WaitUntil([&] { return FMessages.size() >= 2; }));
  std::vector<QJsonObject> requests;
  for (const auto& message : FMessages)
    requests.push_back(QJsonDocument::fromJson(message.WebMessageAsJson.toUtf8()).object());
  // Version-4 form: the third group starts with 4 and the fourth with one of 8, 9, a or b.
  const QRegularExpression uuid(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  EXPECT_EQ(requests[0].value("id").toInt(), 5);
  EXPECT_EQ(requests[0].value("data").toObject(), (QJsonObject{{"a", 1}}));
  for (const QJsonObject& request : requests)
    EXPECT_TRUE(uuid.match(request.value("uuid").toString()).hasMatch())
        << request.value("uuid").toString().toStdString();
  EXPECT_NE(requests[0].value("uuid"), requests[1].value("uuid"));
  // Replies are posted to the document that sent the requests.
  const QString document = FMessages[0].Document;
  // Another uuid settles nothing; then each call gets its own reply.
  FForm->PostWebMessageAsJson(
      QStringLiteral(R"({"uuid": "0000", "success": true, "result": {"x": "other"}})"), document);
  // This rejection is posted before the reply to call 5, so settled fills as "rejected no" then
  // "resolved 7", and the "0000" reply added nothing.
  FForm->PostWebMessageAsJson(QStringLiteral(R"({"uuid": "%1", "success": false, "result": "no"})")
                                  .arg(requests[1].value("uuid").toString()),
                              document);
  FForm->PostWebMessageAsJson(
      QStringLiteral(R"({"uuid": "%1", "success": true, "result": {"x": 7}})")
          .arg(requests[0].value("uuid").toString()),
      document);
  // The expression stays null until both promises have settled, so WaitForValue keeps polling
  // until then.
  EXPECT_EQ(FPage->WaitForValue(QStringLiteral("settled.length === 2 ? settled.join('|') : null")),
            QStringLiteral("\"rejected no|resolved 7\""));
}

TEST_F(DesignBrowserFormEngine, AClickFocusesTheGrandparentAndACallFocusesNothing) {
  CreateAndLoad();
  // The focus starts on the line edit so that any move to the host can be seen.
  FEdit->setFocus();
  // A call sends a message but must leave the focus where it is.
  FPage->Evaluate(QStringLiteral("window.kvo.call(1, {}); 0"));
  ASSERT_TRUE(WaitUntil([&] { return FMessages.size() == 1; }));
  EXPECT_FALSE(FHost->hasFocus());
  FPage->Evaluate(QStringLiteral("document.body.click(); 0"));
  ASSERT_TRUE(WaitUntil([&] { return FMessages.size() == 2; }));
  // The click notice comes as a plain string message, not as JSON.
  EXPECT_EQ(FMessages[1].WebMessageAsString, QStringLiteral("kvo-webbrowser-clicked"));
  // The focus change follows the message asynchronously, so it is waited for.
  EXPECT_TRUE(WaitUntil([&] { return FWindow->focusWidget() == FHost; }));
}

TEST_F(DesignBrowserFormEngine, DroppedFilesAreRefusedAndTheProgressBarGoesForGood) {
  // Before a browser exists, the progress bar is shown.
  EXPECT_TRUE(FForm->ProgressBar()->isVisibleTo(FForm));
  CreateAndLoad();
  EXPECT_FALSE(FForm->ProgressBar()->isVisibleTo(FForm));
  // For each of dragover and drop, the page's handler must call preventDefault on a cancelable
  // event dispatched on window, which refuses the dropped files.
  for (const char* type : {"dragover", "drop"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(FPage->Evaluate(QStringLiteral("(function () { var e = new Event('%1', "
                                             "{cancelable: true}); window.dispatchEvent(e); "
                                             "return e.defaultPrevented; })()")
                                  .arg(QLatin1String(type))),
              QStringLiteral("true"));
  }
  FForm->Navigate(QUrl::fromLocalFile(FPages + QStringLiteral("second.html")).toString());
  // WaitForLoads counts all completed loads since the page wrapper was made, so 2 means the second
  // page has loaded.
  ASSERT_TRUE(FPage->WaitForLoads(2));
  EXPECT_FALSE(FForm->ProgressBar()->isVisibleTo(FForm));
}

TEST_F(DesignBrowserFormEngine, ReDockingKeepsThePageAndANewWindowOpensNothing) {
  CreateAndLoad();
  // A global set on the page marks it; if moving the form recreated the page, kept would be gone.
  FPage->Evaluate(QStringLiteral("window.kept = 42; 0"));
  // Into another panel of another window, and shown there.
  QMainWindow other;
  auto* panel = new QDockWidget(&other);
  other.addDockWidget(Qt::LeftDockWidgetArea, panel);
  auto* content = new QWidget();
  new QVBoxLayout(content);
  panel->setWidget(content);
  // The form is moved into a dock panel of another main window.
  FForm->setParent(content);
  content->layout()->addWidget(FForm);
  FForm->show();
  other.show();
  EXPECT_EQ(FPage->Evaluate(QStringLiteral("window.kept")), QStringLiteral("42"));
  // A single completed load shows that the move caused no reload.
  EXPECT_EQ(FPage->Completed.size(), 1u);

  std::vector<bool> handled;
  // The form's handler is wrapped to record whether it marked each request as handled.
  auto formHandler = FForm->Browser()->OnNewWindowRequested;
  FForm->Browser()->OnNewWindowRequested = [&](Lumetra::Platform::TNewWindowRequest& Request) {
    formHandler(Request);
    handled.push_back(Request.Handled);
  };
  // Top-level widgets are counted before window.open, so any new window would show up as a higher
  // count.
  const int windows = QApplication::topLevelWidgets().size();
  FPage->Evaluate(QStringLiteral("window.open('second.html', '_blank'); 0"));
  ASSERT_TRUE(WaitUntil([&] { return !handled.empty(); }));
  // Exactly one request arrives, the form marks it handled, and no top-level widget is added.
  EXPECT_EQ(handled, std::vector<bool>{true});
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
  // The form goes with the other window.
  FPage.reset();
  FForm = nullptr;
}

// --- The chat dock with the installation's chat page ---

// An answer streamed in `Pieces`.
TFakeHttpScript OllamaAnswer(const QStringList& Pieces) {
  // Each piece becomes one streamed write of its JSON-encoded text, and a final record closes the
  // answer.
  std::vector<TFakeWrite> writes;
  for (const QString& piece : Pieces) writes.push_back({OllamaPiece(JsonText(piece)), 0});
  writes.push_back({OllamaFinal, 0});
  return OllamaStream(std::move(writes));
}

// Copies the chat page resources into a temporary program folder, points the AI tool configuration
// at the fake server, docks the chat form and loads its page. TearDown undoes the same steps in
// reverse order.
class ChatPageEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("WEBVIEW2_USER_DATA_FOLDER", NewTempDir(QStringLiteral("userdata")).toUtf8());
    ASSERT_TRUE(FLoader.StartAndWait());
    FProgram = NewTempDir(QStringLiteral("program"));
    ASSERT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(
        Resources + QStringLiteral("aitools/chat"), FProgram + QStringLiteral("AITools/Chat/")));
    TProgramPaths::SetProgramDirPath(FProgram);
    FConfig = std::make_unique<TProgramConfig>();
    // The dark theme is on so that SetUp can tell that the page has received its settings.
    FConfig->GUI->DarkTheme = true;
    FConfig->OllamaAIToolConfig->ApiUrl = FOllama.Url(QStringLiteral("/api/"));
    // The global configuration pointer is set before CreateAITools and cleared in TearDown only
    // after FreeAITools.
    Lumetra::Shared::ProgramConfig = FConfig.get();
    Lumetra::Ai::CreateAITools(*FConfig);

    FWindow = std::make_unique<QMainWindow>();
    auto* panel = new QDockWidget(FWindow.get());
    FWindow->addDockWidget(Qt::RightDockWidgetArea, panel);
    FDock = new TProgramAIChatConvDockForm();
    panel->setWidget(FDock);
    FWindow->resize(900, 700);
    FWindow->show();
    // Loads the chat page into the dock's browser form; Form() is only usable after this.
    FDock->LoadChatBrowser();
    ASSERT_NE(Form().Browser(), nullptr);
    FPage = std::make_unique<TFormPage>(Form());
    ASSERT_TRUE(FPage->WaitForLoads(1));
    // The page has asked for its settings and follows the dark theme.
    ASSERT_EQ(FPage->WaitForValue(
                  QStringLiteral("document.documentElement.classList.contains('dark') || null")),
              QStringLiteral("true"));
  }
  void TearDown() override {
    FPage.reset();
    FWindow.reset();
    // Tools are freed before the configuration they were created from is cleared and destroyed.
    Lumetra::Ai::FreeAITools();
    Lumetra::Shared::ProgramConfig = nullptr;
    FConfig.reset();
    TProgramPaths::SetProgramDirPath(QString());
  }

  TDesignBrowserForm& Form() const { return *FDock->ChatConversationBrowserForm(); }

  // Asks `Question`; the service answers `Answer`, or with its next script when none is given.
  void Ask(const QString& Question, const std::optional<QStringList>& Answer = std::nullopt) {
    // The script is queued before the click sends the request; with no answer given, a script
    // queued earlier by the test answers.
    if (Answer) FOllama.AddScript(OllamaAnswer(*Answer));
    FDock->ChatConversationPromptMemo->setPlainText(Question);
    FDock->ChatConversationButton->click();
  }
  // The text shown in the last question or answer once the answer has ended.
  QString Shown(const char* Kind) {
    // Waits until no answer is still streaming, then returns, as JSON, the text of the last
    // element of the given kind.
    FPage->WaitForValue(QStringLiteral("document.querySelector('.answer.streaming') ? null : 1"));
    return FPage->Evaluate(QStringLiteral("(function () { var all = document.querySelectorAll("
                                          "'.%1 .text'); return all[all.length - 1].textContent; "
                                          "})()")
                               .arg(QLatin1String(Kind)));
  }

  TFakeHttpServer FOllama;
  TRecordingShell FShell;
  TRecordingMessageDialogs FDialogs;
  TTestLoader FLoader;
  QString FProgram;
  std::unique_ptr<TProgramConfig> FConfig;
  std::unique_ptr<QMainWindow> FWindow;
  TProgramAIChatConvDockForm* FDock = nullptr;
  std::unique_ptr<TFormPage> FPage;
};

// Eight texts with quotes, backslashes, line breaks, escapes, markup and non-ASCII characters must
// appear as text exactly as sent, and none of their markup may run.
TEST_F(ChatPageEngine, HostileTextsShowExactlyAsSentAndRunNothing) {
  const QString texts[] = {
      QStringLiteral("He said \"hi\"\nsecond line"),
      QStringLiteral("a trailing backslash \\"),
      QStringLiteral("carriage\rreturns\r\nboth"),
      QStringLiteral("escapes \\u00e9 \\x \\n stay"),
      QStringLiteral("</script><script>window.ran = 1</script>"),
      QStringLiteral("<img src=x onerror=\"window.ran = 2\"><b>bold?</b>"),
      QStringLiteral("&quot; &amp; <br> &lt;"),
      QString::fromUtf8("caf\u00e9 \u2028 \u65e5\u672c"),
  };
  // Each answer streams the text in two pieces.
  for (const QString& text : texts)
    FOllama.AddScript(OllamaAnswer({text.left(text.size() / 2), text.mid(text.size() / 2)}));
  // The scripts were all queued in order above, so each question is answered by the script made
  // from the same text.
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    Ask(text);
    // The question as the prompt box gives it (its line breaks are line feeds).
    QPlainTextEdit typed;
    typed.setPlainText(text);
    EXPECT_EQ(Shown("question"), JsText(typed.toPlainText()));
    EXPECT_EQ(Shown("answer"), JsText(text));
  }
  // window.ran would only exist if one of the texts' script or onerror handler had run.
  EXPECT_EQ(FPage->Evaluate(QStringLiteral("typeof window.ran")), QStringLiteral("\"undefined\""));
  // No img, no inline script and no b element exists; script:not([src]) leaves out the page's own
  // external scripts.
  EXPECT_EQ(FPage->Evaluate(QStringLiteral("document.querySelectorAll('img, script:not([src]), "
                                           "b').length")),
            QStringLiteral("0"));
  // None of the eight answers showed a message dialog.
  EXPECT_TRUE(FDialogs.Shown.empty());
}

TEST_F(ChatPageEngine, WebAddressesBecomeLinksThatOpenOutsideAndCodeBecomesBlocks) {
  // The code fence is split across the two pieces, so the page has to join them; only the https
  // address becomes a link, while the javascript: and file: texts stay plain text.
  Ask(QStringLiteral("links?"),
      QStringList{QStringLiteral("See https://example.com/a?b=1. Not javascript:alert(1) nor "
                                 "file:///etc/passwd\n```js\nlet x = \"<i>\";\n"),
                  QStringLiteral("```\ndone")});
  EXPECT_EQ(FPage->Evaluate(QStringLiteral(
                "Array.from(document.querySelectorAll('.answer a')).map(function (a) {"
                " return a.getAttribute('href'); }).join(' ')")),
            QStringLiteral("\"https://example.com/a?b=1\""));
  // The code block holds the code without its fences or language tag, and its markup stays as
  // text.
  EXPECT_EQ(
      FPage->Evaluate(QStringLiteral("document.querySelector('.answer pre code').textContent")),
      JsText(QStringLiteral("let x = \"<i>\";")));
  // A click on the link is expected to reach the shell and not to navigate the browser.
  FPage->Evaluate(QStringLiteral("document.querySelector('.answer a').click(); 0"));
  ASSERT_TRUE(WaitUntil([&] { return !FShell.Opened.isEmpty(); }));
  EXPECT_EQ(FShell.Opened, QStringList{QStringLiteral("https://example.com/a?b=1")});
  // The page stays the chat page.
  EXPECT_TRUE(
      Form().Browser()->Address().endsWith(QStringLiteral("/AITools/Chat/en-US/index.html")));
}

// A service's error text that holds markup shows as text, as the page was given it: no link, no
// script, no image comes of it, and a click on it opens nothing.
TEST_F(ChatPageEngine, AServicesErrorTextWithMarkupShowsAsTextAndAClickOpensNothing) {
  const QString error = QStringLiteral(
      "<a href='file:///etc/passwd'>see the log</a><script>window.ran = 1</script>"
      "<img src=x onerror=\"window.ran = 2\"> & &lt;b&gt;");
  // The service answers with a 404 whose JSON error field holds the markup.
  FOllama.AddScript(Lumetra::Ai::Tests::FakeAnswer(
      404, "Not Found", "application/json",
      QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson()));
  Ask(QStringLiteral("q"));
  // The expected text is the error template filled in with the service's error, unchanged.
  const QString shown =
      Lumetra::Shared::TTranslator::FormatText(QLatin1String(OllamaErrorText), {error});
  EXPECT_EQ(Shown("answer"), JsText(shown));
  // The same text is shown once in a message dialog.
  EXPECT_EQ(FDialogs.Texts(), QStringList{shown});
  EXPECT_EQ(FPage->Evaluate(QStringLiteral("document.querySelectorAll('.answer a, .answer img, "
                                           ".answer script, .answer b').length")),
            QStringLiteral("0"));
  FPage->Evaluate(QStringLiteral("document.querySelector('.answer .text').click(); 0"));
  // Messages are taken in order: once this request has its reply, the click's would have come.
  FPage->Evaluate(
      QStringLiteral("window.kvo.call(10001, {}).then(function () { window.replied = 1; }); 0"));
  ASSERT_EQ(FPage->WaitForValue(QStringLiteral("window.replied || null")), QStringLiteral("1"));
  EXPECT_TRUE(FShell.Opened.isEmpty()) << FShell.Opened.join('\n').toStdString();
  EXPECT_EQ(FPage->Evaluate(QStringLiteral("typeof window.ran")), QStringLiteral("\"undefined\""));
  EXPECT_TRUE(
      Form().Browser()->Address().endsWith(QStringLiteral("/AITools/Chat/en-US/index.html")));
}

// An answer grows at its end: what it shows stays as it is while pieces come (nothing is taken
// out and made again), so a long answer costs as much to show as its text.
TEST_F(ChatPageEngine, AnAnswerGrowsWithoutRemakingWhatItShows) {
  // The page's functions are called directly, with no service involved, and a MutationObserver
  // counts every node taken out while 300 code lines and further text are added.
  FPage->Evaluate(QStringLiteral(
      "startAIContent();"
      "addAIContent('See https://example.com/a\\n```js\\nlet a = 1;\\n');"
      "window.shownText = document.querySelector('.answer .text span').firstChild;"
      "window.shownCode = document.querySelector('.answer pre code').firstChild;"
      "window.removed = 0;"
      "new MutationObserver(function (records) { records.forEach(function (r) {"
      "  window.removed += r.removedNodes.length; }); }).observe(document.getElementById("
      "  'conversation'), {childList: true, subtree: true, characterData: true});"
      "for (var i = 0; i < 300; i++) addAIContent('let b' + i + ' = 2;\\n');"
      "addAIContent('```\\nafter'); addAIContent(' and'); addAIContent(' more');"
      "endAIContent(); 0"));
  // window.removed is undefined until the script has run, so the expression stays null until then.
  EXPECT_EQ(FPage->WaitForValue(QStringLiteral("window.removed === undefined ? null : "
                                               "String(window.removed)")),
            QStringLiteral("\"0\""));
  // The first text node and the first code node are still in the document, so neither was
  // replaced.
  EXPECT_EQ(FPage->Evaluate(QStringLiteral("window.shownText.isConnected && "
                                           "window.shownCode.isConnected")),
            QStringLiteral("true"));
  // The expected code is the first line plus 300 lines joined by line feeds; the line feed just
  // before the closing fence is not part of it.
  QString code = QStringLiteral("let a = 1;");
  for (int i = 0; i < 300; ++i) code += QStringLiteral("\nlet b%1 = 2;").arg(i);
  EXPECT_EQ(
      FPage->Evaluate(QStringLiteral("document.querySelector('.answer pre code').textContent")),
      JsText(code));
  // href reads back as the absolute address.
  EXPECT_EQ(FPage->Evaluate(QStringLiteral("document.querySelector('.answer a').href")),
            JsText(QStringLiteral("https://example.com/a")));
  EXPECT_EQ(Shown("answer"), JsText(QStringLiteral("See https://example.com/a\n") + code +
                                    QStringLiteral("after and more")));
}

// A service that streams for ever: the page shows the answer up to its bound and then the text
// that says it was cut, having been called for the pieces at most once a frame.
TEST_F(ChatPageEngine, AnEndlessAnswerShowsUpToItsBoundAndSaysSo) {
  // Max is the bound on the characters an answer shows.
  constexpr qsizetype Max = Lumetra::Ai::TStreamAnswerLimit::MaxCharacters;
  // Each line is 39 × 5 + 4 = 199 characters.
  const QString line = QStringLiteral("word ").repeated(39) + QStringLiteral("end\n");
  // The script streams this line without end.
  FOllama.AddScript(FloodOf(OllamaToolName, line));
  // addAIContent is wrapped to count how often the page is called with pieces.
  FPage->Evaluate(QStringLiteral(
      "window.pieceCalls = 0; var add = window.addAIContent;"
      "window.addAIContent = function (t) { window.pieceCalls++; return add(t); }; 0"));
  QElapsedTimer elapsed;
  elapsed.start();
  Ask(QStringLiteral("q"));
  // ms is the time Ask took to return and bounds how many frames the page could have drawn.
  const qint64 ms = elapsed.elapsed();
  const QString cut = Lumetra::Shared::TTranslator::FormatText(
      QLatin1String(OllamaFailureText), {Lumetra::Ai::TStreamAnswerLimit::FailureText()});
  // Max / 199 + 1 copies of the line give more than Max characters, so left(Max) keeps exactly Max
  // of them, followed by a blank line and the cut text.
  EXPECT_EQ(Shown("answer"),
            JsText(line.repeated(Max / line.size() + 1).left(Max) + QStringLiteral("\n\n") + cut));
  // The pieces, and the text that says the answer was cut.
  EXPECT_LE(FPage->Evaluate(QStringLiteral("window.pieceCalls")).toLongLong(),
            ms / TAnswerPieces::FrameMs + 4)
      << ms << " ms";
  // The cut text is also shown once in a dialog.
  EXPECT_EQ(FDialogs.Texts(), QStringList{cut});
}

TEST_F(ChatPageEngine, AReloadInTheMiddleOfAnAnswerShowsTheRestAsAnAnswer) {
  // An answer is left streaming with 'before' when the page is reloaded.
  FPage->Evaluate(QStringLiteral("startAIContent(); addAIContent('before'); 0"));
  FDock->LoadChatBrowser();
  // A second completed load means the page has reloaded.
  ASSERT_TRUE(FPage->WaitForLoads(2));
  // After the reload the page's functions may not be defined yet, so the test waits for them.
  FPage->WaitForValue(QStringLiteral("typeof window.addAIContent === 'function' || null"));
  // The second endAIContent checks that ending an answer with none open does nothing.
  FPage->Evaluate(QStringLiteral("addAIContent('after'); endAIContent(); endAIContent(); 0"));
  // Only 'after' is shown: 'before' went with the old page, and the rest became an answer of its
  // own.
  EXPECT_EQ(FPage->Evaluate(QStringLiteral(
                "Array.from(document.querySelectorAll('.answer .text')).map(function (e) {"
                " return e.textContent; }).join('|')")),
            QStringLiteral("\"after\""));
  EXPECT_EQ(FPage->Evaluate(QStringLiteral("document.querySelectorAll('.streaming').length")),
            QStringLiteral("0"));
}

TEST_F(ChatPageEngine, ThePagesButtonsStartANewConversationAndAskAgain) {
  FOllama.AddScript(OllamaAnswer({QStringLiteral("one")}));
  FOllama.AddScript(OllamaAnswer({QStringLiteral("two")}));
  Ask(QStringLiteral("first"));
  // One question and its answer are two history messages.
  ASSERT_EQ(Lumetra::Ai::OllamaAITools->ChatHistory->GetMessages().size(), 2u);
  // The page's new conversation button is expected to clear both the history and the shown
  // messages.
  FPage->Evaluate(QStringLiteral("document.getElementById('new-conversation').click(); 0"));
  EXPECT_TRUE(
      WaitUntil([] { return Lumetra::Ai::OllamaAITools->ChatHistory->GetMessages().empty(); }));
  EXPECT_EQ(FPage->Evaluate(QStringLiteral("document.querySelectorAll('.message').length")),
            QStringLiteral("0"));
  // A question shown before asks again through the dock.
  FPage->Evaluate(
      QStringLiteral("addUserContent('again?'); "
                     "document.querySelector('.question .ask-again').click(); 0"));
  EXPECT_TRUE(WaitUntil([&] { return FOllama.Requests().size() == 2; }));
  EXPECT_EQ(Shown("answer"), QStringLiteral("\"two\""));
}

TEST_F(ChatPageEngine, AForeignPageOrFrameGetsNothing) {
  // A remote page with a frame of its own origin: each looks for window.kvo and the page
  // messaging, takes the names of the page's four functions, and the frame tells its page what
  // it found.
  TPageServer server(
      "<!DOCTYPE html><html><body><script>"
      "window.got = [];"
      "['addUserContent', 'startAIContent', 'addAIContent', 'endAIContent'].forEach("
      "function (name) { window[name] = function (t) { window.got.push(name); }; });"
      "window.found = JSON.stringify({kvo: typeof window.kvo,"
      "  webview: typeof (window.chrome && window.chrome.webview)});"
      "if (window.parent !== window) { window.parent.postMessage(window.found, '*'); } else {"
      "  window.addEventListener('message', function (e) { window.frameFound = e.data; });"
      "  var f = document.createElement('iframe'); f.src = location.href + '?frame';"
      "  document.body.appendChild(f); }"
      "</script></body></html>");
  // Both the page and its frame must find neither window.kvo nor the page messaging object.
  const QString nothing =
      JsText(QStringLiteral("{\"kvo\":\"undefined\",\"webview\":\"undefined\"}"));
  // Navigating away from the chat page makes the second completed load.
  Form().Navigate(server.Address());
  ASSERT_TRUE(FPage->WaitForLoads(2));
  EXPECT_EQ(FPage->WaitForValue(QStringLiteral("window.found")), nothing);
  EXPECT_EQ(FPage->WaitForValue(QStringLiteral("window.frameFound")), nothing);
  // The dock's scripts do not reach it while it is shown.
  Ask(QStringLiteral("secret question"), QStringList{QStringLiteral("secret answer")});
  ASSERT_EQ(FOllama.Requests().size(), 1u);
  // Scripts run in order: once this one has run, the dock's have too.
  EXPECT_EQ(FPage->Evaluate(QStringLiteral("window.got.join(',')")), QStringLiteral("\"\""));
}

}  // namespace
