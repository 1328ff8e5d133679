// The app preview over the real engine (headless), on an app folder served from disk: its
// pages and history, Home by the index page's full path, the bridge in designer mode (what
// works, what shows its notice and is never answered), the origin rule attacked by a server on
// 127.0.0.1, the click notice, and F5 after the files were edited.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <memory>

#include "browser/BrowserForm.h"
#include "browser/BrowserFormTests.h"
#include "browser/HostilePage.h"
#include "browser/NpmApps.h"
#include "browser/SiteServer.h"
#include "browser/bridge/BrowserExternalModule.h"
#include "designer/preview/AppIndexDockForm.h"
#include "platform/webview/QtWebView.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/WebEngineTests.h"

using Lumetra::Designer::TAppIndexDockForm;
using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

// The app's pages: each tells by its title that it loaded, keeps a ticker running and tracks
// the promises of its bridge calls in window.calls.
QByteArray AppPage(const QString& Title, const QString& Body) {
  return ("<!DOCTYPE html><html><head><title>" + Title + "</title></head><body>" + Body +
          "<script>window.ticks = 0; setInterval(function () { ticks++; }, 50);"
          "window.calls = {};"
          "function track(name, promise) { calls[name] = 'pending';"
          "  promise.then(function (v) { calls[name] = 'resolved ' + JSON.stringify(v); },"
          "               function (e) { calls[name] = 'rejected ' + e; }); }</script>"
          "</body></html>")
      .toUtf8();
}

// The preview with its Home page given by the test, in place of an app's.
class TTestPreview : public TAppIndexDockForm {
 public:
  TTestPreview() {
    SetHomePage([this] { return Home; });
  }
  QString Home;
};

class AppIndexDockFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("WEBVIEW2_USER_DATA_FOLDER", NewTempDir(QStringLiteral("userdata")).toUtf8());
    ASSERT_TRUE(FLoader.StartAndWait());

    const QString root = NewTempDir(QStringLiteral("machine"));
    FAppFolder = root + QStringLiteral("app/");
    ASSERT_TRUE(QDir().mkpath(FAppFolder));
    WriteFileBytes(FAppFolder + QStringLiteral("index.html"),
                   AppPage(QStringLiteral("Index"),
                           QStringLiteral("<a id=\"next\" href=\"page2.html\">next</a>")));
    WriteFileBytes(FAppFolder + QStringLiteral("page2.html"),
                   AppPage(QStringLiteral("Page 2"), QStringLiteral("<p>second</p>")));
    FSecret = root + QStringLiteral("secret.txt");
    WriteFileBytes(FSecret, "SECRET of the user");
    for (const QString& tag : {QStringLiteral("frame"), QStringLiteral("top")})
      FSite.Add(QStringLiteral("/%1.html").arg(tag),
                HostilePage(FSite.Origin(), FSecret, QStringLiteral("/file.bin"), tag));
    FSite.Add(QStringLiteral("/file.bin"), "hostile", "application/octet-stream");
    WriteFileBytes(FAppFolder + QStringLiteral("framed.html"),
                   AppPage(QStringLiteral("Framed"),
                           QStringLiteral("<iframe allow=\"geolocation\" src=\"%1\"></iframe>")
                               .arg(FSite.Address(QStringLiteral("/frame.html")))));

    FWindow = std::make_unique<QWidget>();
    FWindow->setWindowTitle(QStringLiteral("The designer"));
    auto* layout = new QVBoxLayout(FWindow.get());
    FEditor = new QLineEdit(FWindow.get());
    layout->addWidget(FEditor);
    FForm = new TTestPreview();
    layout->addWidget(FForm, 1);
    FWindow->resize(700, 500);
  }
  void TearDown() override {
    FPage.reset();
    FWindow.reset();
  }

  // What the app module does: the folder, request handling, the start page, the browser.
  void OpenApp(const QString& StartPage = QStringLiteral("file:///index.html")) {
    Lumetra::Browser::TBrowserForm& browser = *FForm->BrowserForm();
    browser.SetAppDirPath(FAppFolder);
    browser.SetHandleRequests(true);
    browser.SetStartPageURL(StartPage);
    FWindow->show();
    browser.InitializeBrowser();
    ASSERT_NE(browser.Browser(), nullptr);
    FPage = std::make_unique<TFormPage>(browser);
    ASSERT_TRUE(WaitUntil([&] { return !FPage->Completed.empty(); }));
    ASSERT_TRUE(FPage->Completed.back());
  }

  QString Title() const { return FForm->BrowserForm()->DocumentTitle(); }
  bool WaitForTitle(const QString& Expected) {
    return WaitUntil([&] { return Title() == Expected; });
  }
  QString Evaluate(const QString& Script) { return FPage->Evaluate(Script); }
  QString Call(const QString& Name) { return Evaluate(QStringLiteral("calls['%1']").arg(Name)); }
  QWebEngineView* EngineView() {
    return qobject_cast<QWebEngineView*>(FForm->BrowserForm()->Browser()->Widget());
  }
  // A click of the user's on the element `Id` of the page (the engine keeps in its history
  // only the pages that the user went on from).
  void ClickElement(const QString& Id) {
    const QJsonArray at =
        QJsonDocument::fromJson(
            Evaluate(QStringLiteral("(function () { var r = document.getElementById('%1')"
                                    ".getBoundingClientRect(); return [r.left + r.width / 2,"
                                    " r.top + r.height / 2]; })()")
                         .arg(Id))
                .toUtf8())
            .array();
    ASSERT_EQ(at.size(), 2);
    ASSERT_TRUE(WaitUntil([&] { return EngineView()->focusProxy() != nullptr; }));
    QTest::mouseClick(EngineView()->focusProxy(), Qt::LeftButton, {},
                      QPoint(int(at.at(0).toDouble()), int(at.at(1).toDouble())));
  }
  // Waits a while for something that must not happen.
  static void GraceTime(int Ms = 2000) {
    WaitUntil([] { return false; }, Ms);
  }

  TRecordingShell FShell;
  TRecordingMessageDialogs FDialogs;
  TTestLoader FLoader;
  TSiteServer FSite;
  QString FAppFolder;
  QString FSecret;
  std::unique_ptr<QWidget> FWindow;
  QLineEdit* FEditor = nullptr;
  TTestPreview* FForm = nullptr;
  std::unique_ptr<TFormPage> FPage;
};

TEST_F(AppIndexDockFormTest, PagesComeFromTheFolderAndTheToolBarFollowsTheHistory) {
  const QList<QAction*> buttons = FForm->ActionToolBar()->actions();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(buttons.at(0), FForm->GoBackAction());
  EXPECT_EQ(buttons.at(1), FForm->GoHomeAction());
  EXPECT_EQ(buttons.at(2), FForm->GoForwardAction());
  EXPECT_EQ(FForm->ActionToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
  for (QAction* action : buttons)
    EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
  EXPECT_EQ(FForm->GoHomeAction()->toolTip(), QStringLiteral("Go to the index page"));
  // The progress bar runs from the start until the first page has loaded.
  EXPECT_FALSE(FForm->BrowserForm()->ProgressBar()->isHidden());
  EXPECT_FALSE(FForm->GoBackAction()->isEnabled());
  EXPECT_FALSE(FForm->GoForwardAction()->isEnabled());

  OpenApp();
  EXPECT_EQ(Title(), QStringLiteral("Index"));
  EXPECT_TRUE(FForm->BrowserForm()->ProgressBar()->isHidden());
  EXPECT_FALSE(FForm->GoBackAction()->isEnabled());
  EXPECT_FALSE(FForm->GoForwardAction()->isEnabled());

  ClickElement(QStringLiteral("next"));
  ASSERT_TRUE(WaitForTitle(QStringLiteral("Page 2")));
  EXPECT_TRUE(WaitUntil([&] { return FForm->GoBackAction()->isEnabled(); }));
  EXPECT_FALSE(FForm->GoForwardAction()->isEnabled());

  FForm->GoBackAction()->trigger();
  ASSERT_TRUE(WaitForTitle(QStringLiteral("Index")));
  EXPECT_TRUE(WaitUntil([&] {
    return !FForm->GoBackAction()->isEnabled() && FForm->GoForwardAction()->isEnabled();
  }));
  FForm->GoForwardAction()->trigger();
  ASSERT_TRUE(WaitForTitle(QStringLiteral("Page 2")));
  EXPECT_TRUE(WaitUntil([&] { return !FForm->GoForwardAction()->isEnabled(); }));

  // Home opens the index page by its full path, as it is on the disk, with the bridge.
  FForm->Home = FAppFolder + QStringLiteral("index.html");
  FForm->GoHomeAction()->trigger();
  ASSERT_TRUE(WaitForTitle(QStringLiteral("Index")))
      << Title().toStdString() << " " << FForm->BrowserForm()->Browser()->Address().toStdString();
  EXPECT_EQ(FForm->BrowserForm()->Browser()->Address(),
            QStringLiteral("file://") + FAppFolder + QStringLiteral("index.html"));
  Evaluate(QStringLiteral("track('runtime', kvo.isRuntime()); 0"));
  EXPECT_TRUE(WaitUntil([&] { return Call(QStringLiteral("runtime")) != "\"pending\""; }));
  EXPECT_EQ(Call(QStringLiteral("runtime")), QStringLiteral("\"resolved false\""));
  EXPECT_TRUE(FForm->GoBackAction()->isEnabled());

  // A preview whose panel is hidden goes home all the same.
  FForm->hide();
  ASSERT_TRUE(FPage->Open(QStringLiteral("file:///page2.html")));
  FForm->GoHomeAction()->trigger();
  EXPECT_TRUE(WaitForTitle(QStringLiteral("Index")));
}

TEST_F(AppIndexDockFormTest, HomeBeforeTheBrowserExistsStartsItWithTheIndexPage) {
  FForm->Home = FAppFolder + QStringLiteral("page2.html");
  FWindow->show();
  FForm->BrowserForm()->SetAppDirPath(FAppFolder);
  FForm->BrowserForm()->SetHandleRequests(true);
  FForm->GoHomeAction()->trigger();
  ASSERT_NE(FForm->BrowserForm()->Browser(), nullptr);
  EXPECT_EQ(FForm->BrowserForm()->StartPageURL(), FForm->Home);
  EXPECT_TRUE(WaitForTitle(QStringLiteral("Page 2")));
}

TEST_F(AppIndexDockFormTest, TheBridgeWorksInDesignerMode) {
  OpenApp();
  Evaluate(QStringLiteral(
      "track('runtime', kvo.isRuntime());"
      "track('title', kvo.window.getTitle());"
      "track('write', kvo.files.writeTextFile({filePath: 'written.txt', contents: 'from the"
      " page'})); 0"));
  for (const char* name : {"runtime", "title", "write"})
    EXPECT_TRUE(WaitUntil([&] { return Call(QLatin1String(name)) != "\"pending\""; })) << name;
  EXPECT_EQ(Call(QStringLiteral("runtime")), QStringLiteral("\"resolved false\""));
  // The window the bridge reads is the designer's that holds the preview.
  EXPECT_EQ(Call(QStringLiteral("title")), QStringLiteral("\"resolved \\\"The designer\\\"\""));
  EXPECT_EQ(Call(QStringLiteral("write")), QStringLiteral("\"resolved true\""));
  // Written as the bridge writes text files (with its byte-order mark and line end).
  EXPECT_TRUE(ReadFileBytes(FAppFolder + QStringLiteral("written.txt")).contains("from the page"));
  EXPECT_TRUE(FDialogs.Shown.empty()) << FDialogs.Texts().join(' ').toStdString();
}

TEST_F(AppIndexDockFormTest, RuntimeOnlyCallsShowTheirNoticeAndAreNeverAnswered) {
  OpenApp();
  struct TCase {
    const char* Script;
    const char* Notice;
  };
  const TCase cases[] = {
      {"kvo.app.close()", "Calls to kvo.app.close() works only at runtime."},
      {"kvo.window.setSize({width: 10, height: 10})",
       "Calls to kvo.window.setSize() works only at runtime."},
      {"kvo.trayMenu.showIcon()", "Calls to kvo.trayMenu.showIcon() works only at runtime."},
  };
  const QRect windowBefore = FWindow->geometry();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    FDialogs.Shown.clear();
    Evaluate(QStringLiteral("track('call', %1); 0").arg(QLatin1String(c.Script)));
    ASSERT_TRUE(WaitUntil([&] { return !FDialogs.Shown.empty(); }));
    GraceTime();
    EXPECT_EQ(FDialogs.Texts(), QStringList{QLatin1String(c.Notice)});
    EXPECT_EQ(Call(QStringLiteral("call")), QStringLiteral("\"pending\""));
    // The page keeps running in the preview.
    const int ticks = Evaluate(QStringLiteral("ticks")).toInt();
    EXPECT_TRUE(WaitUntil([&] { return Evaluate(QStringLiteral("ticks")).toInt() > ticks; }));
    EXPECT_EQ(Title(), QStringLiteral("Index"));
    EXPECT_TRUE(FWindow->isVisible());
  }
  EXPECT_EQ(FWindow->geometry(), windowBefore);
}

TEST_F(AppIndexDockFormTest, TheFormGoesWhileThePageKeepsCalling) {
  OpenApp();
  Evaluate(
      QStringLiteral("setInterval(function () { for (var i = 0; i < 20; i++) {"
                     "  kvo.isRuntime(); kvo.window.getTitle(); kvo.window.setSize({width: 1});"
                     "  document.body.click(); } }, 5); 0"));
  ASSERT_TRUE(WaitUntil([&] { return FDialogs.Shown.size() >= 5; }));
  delete FForm;
  FForm = nullptr;
  FPage.reset();
  // What was on its way finds nothing of the form.
  GraceTime(1000);
  EXPECT_TRUE(FWindow->isVisible());
}

TEST_F(AppIndexDockFormTest, AServerOn127001GetsNothingAsAFrameOrAtTheTop) {
  // First as a frame inside the app's page, then at the top, where the app's page sent it.
  for (const QString& tag : {QStringLiteral("frame"), QStringLiteral("top")}) {
    SCOPED_TRACE(tag.toStdString());
    const bool atTheTop = tag == QStringLiteral("top");
    if (!atTheTop) {
      OpenApp(QStringLiteral("file:///framed.html"));
    } else {
      ASSERT_TRUE(FPage->Open(QStringLiteral("file:///index.html")));
      Evaluate(QStringLiteral("location.href = '%1'; 0")
                   .arg(FSite.Address(QStringLiteral("/top.html"))));
    }
    ExpectHostileReachedNothing(FSite, tag, FSecret);
    // At the top its calls were posted (the bridge script is in every document), unanswered;
    // a frame cannot even reach the app page's bridge.
    EXPECT_EQ(FSite.Report(tag + QStringLiteral(".asked")),
              atTheTop ? QStringLiteral("yes") : QString());
    EXPECT_EQ(FSite.Report(tag + QStringLiteral(".bridge")),
              atTheTop ? QString() : QStringLiteral("blocked"));
    // Its close request and its runtime-only calls never reached the bridge.
    EXPECT_TRUE(FDialogs.Shown.empty()) << FDialogs.Texts().join(' ').toStdString();
    EXPECT_TRUE(FShell.Started.empty());
    EXPECT_TRUE(
        dynamic_cast<TQtWebView*>(FForm->BrowserForm()->Browser())->PopupWindows().isEmpty());
  }
}

// A real app from npm, the API explorer set to read the app's own openapi.json, shows the
// definition's data: it loads it with fetch().
TEST_F(AppIndexDockFormTest, AnApiExplorerFromNpmShowsTheDefinitionItFetches) {
  for (const auto& [name, content] : ApiExplorerApp()) WriteFileBytes(FAppFolder + name, content);
  OpenApp();
  EXPECT_TRUE(WaitUntil([&] { return Title() != QStringLiteral("loading"); }, 60000));
  EXPECT_EQ(Title(), ApiExplorerShown());
  // The operation's path as the explorer shows it in the page.
  EXPECT_EQ(
      Evaluate(QStringLiteral("document.querySelector('.opblock-summary-path').dataset.path")),
      QStringLiteral("\"/inventory/{itemId}\""));
}

TEST_F(AppIndexDockFormTest, AClickInThePageGivesTheFocusToThePreviewsBrowser) {
  OpenApp();
  FWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get(), ReadyTimeoutMs));
  FEditor->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return FEditor->hasFocus(); }));
  // A click the page itself raises, so that only its notice can move the focus.
  Evaluate(QStringLiteral("document.body.click(); 0"));
  EXPECT_TRUE(WaitUntil([&] { return EngineView()->hasFocus(); }));
  EXPECT_FALSE(FEditor->hasFocus());
}

TEST_F(AppIndexDockFormTest, F5ShowsTheFilesAsEditedOnTheDisk) {
  for (const bool browserKeys : {false, true}) {
    SCOPED_TRACE(browserKeys ? "with the browser's own keys" : "without the browser's keys");
    WriteFileBytes(FAppFolder + QStringLiteral("app.js"), "window.version = 'old';");
    WriteFileBytes(FAppFolder + QStringLiteral("index.html"),
                   AppPage(QStringLiteral("Before"), QStringLiteral("<script src=\"app.js\">"
                                                                    "</script>")));
    if (!FPage) {
      FForm->BrowserForm()->SetAllowDebug(browserKeys);
      OpenApp();
    } else {
      // The keys are a setting of the browser as it is made: a preview of its own.
      FPage.reset();
      delete FForm;
      FForm = new TTestPreview();
      FWindow->layout()->addWidget(FForm);
      FForm->BrowserForm()->SetAllowDebug(browserKeys);
      OpenApp();
    }
    ASSERT_EQ(Title(), QStringLiteral("Before"));
    // The title comes with the document's head, the script's value once the script has run.
    ASSERT_TRUE(WaitUntil(
        [&] { return Evaluate(QStringLiteral("window.version")) == QStringLiteral("\"old\""); }));

    // The preview's action loads the page again, its files read afresh.
    WriteFileBytes(FAppFolder + QStringLiteral("app.js"), "window.version = 'new';");
    WriteFileBytes(FAppFolder + QStringLiteral("index.html"),
                   AppPage(QStringLiteral("After"), QStringLiteral("<script src=\"app.js\">"
                                                                   "</script>")));
    FForm->ReloadAction()->trigger();
    ASSERT_TRUE(WaitForTitle(QStringLiteral("After")));
    EXPECT_TRUE(WaitUntil(
        [&] { return Evaluate(QStringLiteral("window.version")) == QStringLiteral("\"new\""); }));

    // So does F5 in the page.
    WriteFileBytes(FAppFolder + QStringLiteral("app.js"), "window.version = 'newer';");
    WriteFileBytes(FAppFolder + QStringLiteral("index.html"),
                   AppPage(QStringLiteral("After F5"), QStringLiteral("<script src=\"app.js\">"
                                                                      "</script>")));
    ASSERT_TRUE(WaitUntil([&] { return EngineView()->focusProxy() != nullptr; }));
    FWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get(), ReadyTimeoutMs));
    EngineView()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return EngineView()->hasFocus(); }));
    QTest::keyClick(EngineView()->focusProxy(), Qt::Key_F5);
    EXPECT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("After F5"); }, 10000));
    EXPECT_TRUE(WaitUntil(
        [&] { return Evaluate(QStringLiteral("window.version")) == QStringLiteral("\"newer\""); },
        10000));
  }
}

}  // namespace
