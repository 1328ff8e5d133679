// The documentation docks over the real engine (headless), with the installation's own pages:
// what the pages are told, the click notice, the help topics and the history buttons, and
// documents that are not the program's own.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "browser/BrowserFormTests.h"
#include "browser/SiteServer.h"
#include "designer/help/ProgramAboutDockForm.h"
#include "designer/help/ProgramHelpDockForm.h"
#include "designer/help/ProgramWelcomeDockForm.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "shared/SysUtils.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/WebEngineTests.h"

using namespace Lumetra::Designer;
using namespace Lumetra::Tests;
using Lumetra::Shared::TProgramConfig;
using Lumetra::Shared::TProgramPaths;
using Lumetra::Shared::TSysUtils;

namespace {

const QString Resources = QStringLiteral(LUMETRA_RESOURCES_SOURCE_PATH "/");

// Asks 10001 as the pages do and keeps the answer's member names, their types and values.
const char AskPageInfo[] =
    "window.kvo.call(10001, {}).then(function (r) {"
    "  window.infoKeys = Object.keys(r).join(',');"
    "  window.infoTypes = Object.keys(r).map(function (k) { return typeof r[k]; }).join(',');"
    "  window.infoValues = Object.keys(r).map(function (k) { return r[k]; }).join('|');"
    "}); 0";

class DocsDockEngineTest : public ::testing::Test {
 public:
  void SetUp() override {
    qputenv("WEBVIEW2_USER_DATA_FOLDER", NewTempDir(QStringLiteral("userdata")).toUtf8());
    ASSERT_TRUE(FLoader.StartAndWait());
    // An installation tree with the pages as they ship.
    FProgram = NewTempDir(QStringLiteral("program"));
    for (const char* docs : {"Help", "Welcome", "About"}) {
      const QString target = FProgram + QLatin1String(docs) + QLatin1Char('/');
      ASSERT_TRUE(
          TSysUtils::CopyDirectory(Resources + QString::fromLatin1(docs).toLower(), target));
      for (const char* common : {"docs.css", "docs.js"})
        WriteFileBytes(target + QLatin1String(common),
                       ReadFileBytes(Resources + QStringLiteral("docs/") + QLatin1String(common)));
    }
    TProgramPaths::SetProgramDirPath(FProgram);
    FConfig = std::make_unique<TProgramConfig>();
    FConfig->GUI->DarkTheme = true;
    FConfig->Behaviour->ExecCount = 7;
    Lumetra::Shared::ProgramConfig = FConfig.get();

    FWindow = std::make_unique<QMainWindow>();
    FEdit = new QLineEdit(FWindow.get());
    FWindow->setCentralWidget(FEdit);
    FPanel = new QDockWidget(FWindow.get());
    FWindow->addDockWidget(Qt::RightDockWidgetArea, FPanel);
    // The form goes into a content area of the panel, as the designer's panels hold it.
    FContent = new QWidget();
    auto* layout = new QVBoxLayout(FContent);
    layout->setContentsMargins(0, 0, 0, 0);
    FPanel->setWidget(FContent);
    FWindow->resize(900, 600);
    FWindow->show();
  }
  void TearDown() override {
    FPage.reset();
    FWindow.reset();
    Lumetra::Shared::ProgramConfig = nullptr;
    FConfig.reset();
    TProgramPaths::SetProgramDirPath(QString());
  }

  template <typename TForm>
  TForm* NewDock() {
    auto* form = new TForm(FContent);
    FContent->layout()->addWidget(form);
    FForm = form;
    return form;
  }

  // Creates the dock's browser and waits for its first page.
  void CreateAndLoad() {
    FForm->BrowserForm()->InitializeBrowser();
    ASSERT_NE(FForm->BrowserForm()->Browser(), nullptr);
    Follow();
    ASSERT_TRUE(WaitUntil([&] { return !FPage->Completed.empty(); }));
    ASSERT_TRUE(FPage->Completed.back());
  }
  void Follow() { FPage = std::make_unique<TFormPage>(*FForm->BrowserForm()); }
  QString Address() const { return FForm->BrowserForm()->Browser()->Address(); }
  QString Evaluate(const QString& Script) { return FPage->Evaluate(Script); }
  QString WaitForValue(const QString& Script) { return FPage->WaitForValue(Script); }

  TRecordingShell FShell;
  TRecordingMessageDialogs FDialogs;
  TTestLoader FLoader;
  QString FProgram;
  std::unique_ptr<TProgramConfig> FConfig;
  std::unique_ptr<QMainWindow> FWindow;
  QLineEdit* FEdit = nullptr;
  QDockWidget* FPanel = nullptr;
  QWidget* FContent = nullptr;
  TProgramDocsDockForm* FForm = nullptr;
  std::unique_ptr<TFormPage> FPage;
};

TEST_F(DocsDockEngineTest, EachPageIsToldItsMembersAsTextsAndShowsThem) {
  struct TCase {
    const char* Name;
    std::function<TProgramDocsDockForm*(DocsDockEngineTest&)> Create;
    const char* Keys;
    const char* Types;
  };
  const TCase cases[] = {
      {"help", [](DocsDockEngineTest& t) { return t.NewDock<TProgramHelpDockForm>(); },
       "dark_theme", "string"},
      {"welcome", [](DocsDockEngineTest& t) { return t.NewDock<TProgramWelcomeDockForm>(); },
       "version,dark_theme,exec_count", "string,string,string"},
      {"about", [](DocsDockEngineTest& t) { return t.NewDock<TProgramAboutDockForm>(); },
       "version,release_date,dark_theme,windows", "string,string,string,string"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    c.Create(*this);
    CreateAndLoad();
    EXPECT_TRUE(Address().startsWith(QStringLiteral("file://") + FProgram))
        << Address().toStdString();
    Evaluate(QLatin1String(AskPageInfo));
    EXPECT_EQ(WaitForValue(QStringLiteral("window.infoKeys")),
              QStringLiteral("\"%1\"").arg(QLatin1String(c.Keys)));
    EXPECT_EQ(Evaluate(QStringLiteral("window.infoTypes")),
              QStringLiteral("\"%1\"").arg(QLatin1String(c.Types)));
    const QString values = Evaluate(QStringLiteral("window.infoValues"));
    // The page follows the dark theme.
    EXPECT_EQ(WaitForValue(QStringLiteral("window.kvoPageInfo && "
                                          "document.documentElement.classList.contains('dark')")),
              QStringLiteral("true"));
    if (QLatin1String(c.Name) == QLatin1String("welcome")) {
      EXPECT_EQ(values, QStringLiteral("\"2026.10|1|7\""));
      EXPECT_EQ(Evaluate(QStringLiteral("document.querySelector('[data-info=exec_count]')"
                                        ".textContent")),
                QStringLiteral("\"7\""));
    }
    if (QLatin1String(c.Name) == QLatin1String("about")) {
      EXPECT_TRUE(
          values.startsWith(QStringLiteral("\"2026.10|9/12/2026|1|<strong>Operating "
                                           "system:</strong> ")))
          << values.toStdString();
      // The operating system's line shows its label in bold and its name as text.
      EXPECT_EQ(Evaluate(QStringLiteral("document.querySelector('[data-info=windows] strong')"
                                        ".textContent")),
                QStringLiteral("\"Operating system:\""));
      EXPECT_EQ(Evaluate(QStringLiteral("document.querySelector('[data-info=version]')"
                                        ".textContent")),
                QStringLiteral("\"2026.10\""));
    }
    TearDown();
  }
}

TEST_F(DocsDockEngineTest, OtherRequestsAndIdsThatAreNoIntegersStayUnanswered) {
  NewDock<TProgramHelpDockForm>();
  CreateAndLoad();
  Evaluate(QStringLiteral(
      "window.answered = [];"
      "window.chrome.webview.addEventListener('message', function (e) {"
      "  window.answered.push(e.data.uuid); });"
      "window.kvo.call(10002, {});"
      "window.chrome.webview.postMessage({id: 'abc', uuid: 'not-a-number'});"
      "window.chrome.webview.postMessage({id: '10001'});"
      // Messages are handled in order: once this one is answered, the others have been seen.
      "window.chrome.webview.postMessage({id: 10001, uuid: 'last'}); 0"));
  ASSERT_EQ(WaitForValue(QStringLiteral("window.answered.indexOf('last') >= 0 || null")),
            QStringLiteral("true"));
  EXPECT_EQ(Evaluate(QStringLiteral("window.answered.join(',')")), QStringLiteral("\"last\""));
}

TEST_F(DocsDockEngineTest, AClickInThePageFocusesThePanelAndReachesThePage) {
  NewDock<TProgramHelpDockForm>();
  CreateAndLoad();
  FEdit->setFocus();
  ASSERT_EQ(FWindow->focusWidget(), FEdit);
  Evaluate(
      QStringLiteral("document.body.addEventListener('click', function () {"
                     " window.clicked = true; }); document.body.click(); 0"));
  EXPECT_TRUE(WaitUntil([&] { return FWindow->focusWidget() == FPanel; }));
  EXPECT_EQ(Evaluate(QStringLiteral("window.clicked")), QStringLiteral("true"));
}

TEST_F(DocsDockEngineTest, AHelpTopicBeforeTheBrowserExistsIsWhatStaysShown) {
  auto* help = NewDock<TProgramHelpDockForm>();
  FPanel->hide();
  ASSERT_EQ(help->BrowserForm()->Browser(), nullptr);
  EXPECT_FALSE(help->GoBackAction->isEnabled());
  help->ShowHelpTopic(QStringLiteral("program-options.html"), QStringLiteral("#signing-options"));
  EXPECT_TRUE(FPanel->isVisible());
  ASSERT_NE(help->BrowserForm()->Browser(), nullptr);
  Follow();
  ASSERT_TRUE(WaitUntil([&] { return !FPage->Completed.empty(); }));
  const QString topic = Address();
  EXPECT_TRUE(topic.endsWith(QStringLiteral("/Help/en-US/program-options.html#signing-options")))
      << topic.toStdString();
  // No index page comes after it, and there is no step back.
  WaitUntil([] { return false; }, 1000);
  EXPECT_EQ(Address(), topic);
  EXPECT_EQ(FPage->Completed.size(), 1u);
  EXPECT_FALSE(help->GoBackAction->isEnabled());
  EXPECT_FALSE(help->GoForwardAction->isEnabled());

  // With the browser there, a topic is opened in it; Back and Forward follow the history.
  help->ShowHelpTopic(QStringLiteral("cli-compiler.html"));
  ASSERT_TRUE(WaitUntil([&] { return FPage->Completed.size() == 2; }));
  EXPECT_TRUE(Address().endsWith(QStringLiteral("/Help/en-US/cli-compiler.html")))
      << Address().toStdString();
  EXPECT_TRUE(WaitUntil([&] { return help->GoBackAction->isEnabled(); }));
  EXPECT_FALSE(help->GoForwardAction->isEnabled());
  help->GoBackAction->trigger();
  EXPECT_TRUE(WaitUntil([&] { return Address() == topic; })) << Address().toStdString();
  EXPECT_TRUE(WaitUntil([&] { return help->GoForwardAction->isEnabled(); }));
  help->GoHomeAction->trigger();
  EXPECT_TRUE(WaitUntil([&] {
    return Address().endsWith(QStringLiteral("/Help/en-US/index.html"));
  })) << Address().toStdString();
}

// The help panel shown without a topic (the layout brought it back, or the user opened it)
// shows the help's index page instead of staying blank. A panel shown and hidden again in one
// go (a layout being applied shows every panel while it places them) makes no browser.
TEST_F(DocsDockEngineTest, AHelpPanelShownWithoutATopicShowsTheIndex) {
  auto* help = NewDock<TProgramHelpDockForm>();
  FPanel->hide();
  help->show();
  EXPECT_EQ(help->BrowserForm()->Browser(), nullptr) << "made only once the panel shows";
  FPanel->show();
  FPanel->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(help->BrowserForm()->Browser(), nullptr) << "the panel did not stay shown";
  FPanel->show();
  ASSERT_TRUE(WaitUntil([&] { return help->BrowserForm()->Browser() != nullptr; }));
  Follow();
  ASSERT_TRUE(WaitUntil([&] { return !FPage->Completed.empty(); }));
  EXPECT_TRUE(Address().endsWith(QStringLiteral("/Help/en-US/index.html")))
      << Address().toStdString();
}

TEST_F(DocsDockEngineTest, LocalPagesReadOnlyTheDocumentationFolders) {
  const QString secret = NewTempDir(QStringLiteral("secret")) + QStringLiteral("secret.txt");
  WriteFileBytes(secret, "SECRET");
  WriteFileBytes(FProgram + QStringLiteral("Help/en-US/reader.html"),
                 "<!DOCTYPE html><html><body>reader</body></html>");
  NewDock<TProgramHelpDockForm>();
  CreateAndLoad();
  ASSERT_TRUE(FPage->Open(FProgram + QStringLiteral("Help/en-US/reader.html")));
  const auto read = [&](const QString& Address) {
    Evaluate(
        QStringLiteral("window.read = null; fetch('%1').then(function (r) { return r.text(); })"
                       ".then(function (t) { window.read = t; },"
                       " function () { window.read = 'blocked'; }); 0")
            .arg(Address));
    return WaitForValue(QStringLiteral("window.read"));
  };
  EXPECT_TRUE(read(QStringLiteral("../docs.css")).contains(QLatin1String("dark")));
  EXPECT_EQ(read(QStringLiteral("file://") + secret), QStringLiteral("\"blocked\""));
  EXPECT_EQ(read(QStringLiteral("../../../secret.txt")), QStringLiteral("\"blocked\""));
  // Nor does the browser open a local file from elsewhere.
  EXPECT_FALSE(FPage->Open(secret));
}

TEST_F(DocsDockEngineTest, AForeignPageOrFrameGetsNoAnswerAndMovesNoFocus) {
  TSiteServer site;
  const char foreign[] =
      "<!DOCTYPE html><html><body>foreign<script>"
      "function report(w, r) { new Image().src = '/report?' + w + '=' + encodeURIComponent(r); }"
      // Through window.kvo where the document has it, else written by hand to the page
      // messaging's document events.
      "try {"
      "  var k = window.kvo || top.kvo, doc = top.document;"
      "  function post(k, m) { doc.dispatchEvent(new CustomEvent('kvo-webview-post',"
      "    {detail: k + m.length + ':' + m})); }"
      "  doc.addEventListener('kvo-webview-message', function (e) {"
      "    report('%1.info', e.detail); }, true);"
      "  if (k) k.call(10001, {}).then(function (r) { report('%1.info', JSON.stringify(r)); });"
      "  else post('j', JSON.stringify({id: 10001, uuid: 'raw', data: {}}));"
      "  post('s', 'kvo-webbrowser-clicked');"
      "  report('%1.objects', typeof k + typeof (window.chrome && window.chrome.webview));"
      "  report('%1.asked', 'yes');"
      "} catch (e) { report('%1.asked', 'blocked'); }"
      "setTimeout(function () { report('%1.done', 'yes'); }, 3000);"
      "</script></body></html>";
  // The foreign page holds a frame of its own with the same script.
  site.Add(QStringLiteral("/page.html"),
           QString::fromLatin1(foreign)
               .arg("page")
               .replace(QLatin1String("foreign<"),
                        QLatin1String("<iframe src=\"/frame.html\"></iframe><"))
               .toUtf8());
  site.Add(QStringLiteral("/frame.html"), QString::fromLatin1(foreign).arg("frame").toUtf8());
  // One of the program's own pages that would hold the foreign frame.
  WriteFileBytes(FProgram + QStringLiteral("Help/en-US/framed.html"),
                 ("<!DOCTYPE html><html><body><iframe src=\"" + site.Address("/frame.html") +
                  "\"></iframe></body></html>")
                     .toUtf8());
  NewDock<TProgramHelpDockForm>();
  // Counts the foreign page's messages that reach the dock: its own two and its frame's two,
  // all posted to the page's document.
  int foreignMessages = 0;
  auto& handler = FForm->BrowserForm()->OnWebMessageReceived;
  handler = [&, own = std::move(handler)](const Lumetra::Platform::TWebMessage& Message) {
    if (Message.Source == site.Address("/page.html")) ++foreignMessages;
    own(Message);
  };
  CreateAndLoad();
  FEdit->setFocus();

  // The engine keeps remote content out of a local page: the frame is not even asked for.
  ASSERT_TRUE(FPage->Open(FProgram + QStringLiteral("Help/en-US/framed.html")));
  WaitUntil([] { return false; }, 2000);
  EXPECT_FALSE(site.Requested().contains(QStringLiteral("/frame.html")));

  // Led to the foreign page, the dock has it and its frame in view.
  ASSERT_TRUE(FPage->Open(site.Address("/page.html")));
  ASSERT_TRUE(WaitUntil([&] {
    return !site.Report(QStringLiteral("page.done")).isEmpty() &&
           !site.Report(QStringLiteral("frame.done")).isEmpty();
  })) << site.Reports().join(QLatin1Char(' ')).toStdString();
  SCOPED_TRACE(site.Reports().join(QLatin1Char(' ')).toStdString());
  // The page has neither window.kvo nor the messaging object; it asked by hand, and nobody
  // answered it or its frame.
  EXPECT_EQ(site.Report(QStringLiteral("page.asked")), QStringLiteral("yes"));
  EXPECT_EQ(site.Report(QStringLiteral("page.objects")), QStringLiteral("undefinedundefined"));
  EXPECT_TRUE(site.Report(QStringLiteral("page.info")).isEmpty());
  EXPECT_TRUE(site.Report(QStringLiteral("frame.info")).isEmpty());
  EXPECT_EQ(foreignMessages, 4);
  EXPECT_EQ(FWindow->focusWidget(), FEdit);
}

}  // namespace
