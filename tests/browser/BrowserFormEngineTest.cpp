// The browser form over the real engine (headless): what the engine would do by itself and
// the form decides otherwise (zoom, keys, context menu, permissions, further windows,
// downloads), and a page that survives its host window's change of border.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>
#include <memory>
#include <optional>

#include "browser/BrowserForm.h"
#include "browser/BrowserFormTests.h"
#include "browser/PageServer.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/shell/Shell.h"
#include "platform/webview/QtWebView.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"
#include "support/WebEngineTests.h"

using Lumetra::Browser::TBrowserForm;
using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

const QByteArray AppPage =
    "<!DOCTYPE html><html><head><title>App</title></head><body style=\"height:2000px\">"
    "<a id=\"download\" href=\"data.bin\" download>data</a></body></html>";

class BrowserFormEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Gives every run of SetUp its own empty folder in this variable, set before the loader
    // starts. Tests that loop call SetUp once per case, so each case gets a new folder.
    qputenv("WEBVIEW2_USER_DATA_FOLDER", NewTempDir(QStringLiteral("userdata")).toUtf8());
    ASSERT_TRUE(FLoader.StartAndWait());
    // Drops the page watcher of an earlier case before a new form is made. Looping tests run SetUp
    // again after the fixture's own SetUp, and the watcher holds a reference to the old form.
    FPage.reset();
    FAppFolder = NewTempDir(QStringLiteral("app"));
    WriteFileBytes(FAppFolder + QStringLiteral("index.html"), AppPage);
    WriteFileBytes(FAppFolder + QStringLiteral("data.bin"), "downloaded bytes");

    // The form lives inside FHost rather than in a fixture field of its own. FForm is only a plain
    // pointer, and TearDown releases FHost, not FForm.
    FForm = HostedBrowserForm(FHost);
    FForm->SetHandleRequests(true);
    FForm->SetAppDirPath(FAppFolder);
    FHost->resize(500, 400);
    FHost->show();
  }
  // Resets the page watcher before the host, so the watcher, which refers to the form, is gone
  // first. Looping tests call this at the end of each case.
  void TearDown() override {
    FPage.reset();
    FHost.reset();
  }

  // Creates the browser with the properties set so far and opens the app's start page.
  void CreateAndOpen(const QString& Address = QStringLiteral("file:///index.html")) {
    // The browser is created here, so any Set...() call a test wants to affect the browser's
    // settings must come before CreateAndOpen.
    FForm->InitializeBrowser();
    ASSERT_NE(FForm->Browser(), nullptr);
    FPage = std::make_unique<TFormPage>(*FForm);
    ASSERT_TRUE(Open(Address));
  }

  bool Open(const QString& Address) { return FPage->Open(Address); }
  QString Evaluate(const QString& Script) { return FPage->Evaluate(Script); }
  QString WaitForValue(const QString& Script) { return FPage->WaitForValue(Script); }

  // Reaches past the form's browser interface to the engine-backed view, for popups, developer
  // tools and the engine widget.
  TQtWebView& View() { return *dynamic_cast<TQtWebView*>(FForm->Browser()); }
  QWebEngineView* EngineView() { return qobject_cast<QWebEngineView*>(View().Widget()); }
  // The widget the engine takes its input in.
  QWidget* InputWidget() {
    // The engine sets up its input widget some time after the view exists. This waits for it, then
    // returns whatever is there once the wait ends, which callers check against null.
    WaitUntil([&] { return EngineView()->focusProxy() != nullptr; });
    return EngineView()->focusProxy();
  }

  // Time for the engine to act on input it was going to act on.
  static void GraceTime() {
    // The condition is never true, so this always waits the full 1000 ms. It is used where the
    // expected result is that nothing happens.
    WaitUntil([] { return false; }, 1000);
  }

  // Records programs the form starts (Started) and addresses it opens (Opened), in place of the
  // real shell.
  TRecordingShell FShell;
  TRecordingMessageDialogs FDialogs;
  TTestLoader FLoader;
  QString FAppFolder;
  std::unique_ptr<QWidget> FHost;
  TBrowserForm* FForm = nullptr;
  std::unique_ptr<TFormPage> FPage;
};

// Sends one wheel notch up (angle delta 0,120) with Ctrl held, at the widget's centre. sendEvent
// delivers it synchronously to the engine's input widget.
void SendCtrlWheel(QWidget* Target) {
  const QPointF position(Target->width() / 2.0, Target->height() / 2.0);
  QWheelEvent wheel(position, Target->mapToGlobal(position), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(Target, &wheel);
}

// Each case needs a new form, because the zoom flag is handed over only when the browser is
// created. The loop therefore runs SetUp and TearDown itself around every case.
TEST_F(BrowserFormEngineTest, TheUserZoomsOnlyWhenZoomIsAllowed) {
  struct TCase {
    const char* Name;
    bool AllowZoom;
    bool ByWheel;
  };
  for (const TCase& c :
       {TCase{"wheel, zoom off", false, true}, TCase{"keys, zoom off", false, false},
        TCase{"wheel, zoom on", true, true}, TCase{"keys, zoom on", true, false}}) {
    SCOPED_TRACE(c.Name);
    SetUp();
    FForm->SetAllowZoom(c.AllowZoom);
    CreateAndOpen();
    QWidget* input = InputWidget();
    ASSERT_NE(input, nullptr);
    // Starting from the default factor 1.0 lets either outcome be read as "grew" or "stayed".
    ASSERT_DOUBLE_EQ(EngineView()->page()->zoomFactor(), 1.0);
    if (c.ByWheel)
      SendCtrlWheel(input);
    else
      QTest::keyClick(input, Qt::Key_Plus, Qt::ControlModifier);
    // An allowed zoom only has to grow the factor at some point within the wait. A refused one is
    // checked after the full grace time, since a zoom could still arrive late.
    if (c.AllowZoom) {
      EXPECT_TRUE(WaitUntil([&] { return EngineView()->page()->zoomFactor() > 1.0; }));
    } else {
      GraceTime();
      EXPECT_DOUBLE_EQ(EngineView()->page()->zoomFactor(), 1.0);
    }
    TearDown();
  }
}

// The default form turns the engine's menu off. TearDown followed by SetUp gives a fresh form, so
// the flag is set before that form's browser is created.
TEST_F(BrowserFormEngineTest, TheContextMenuFollowsAllowContextMenu) {
  CreateAndOpen();
  EXPECT_EQ(EngineView()->contextMenuPolicy(), Qt::NoContextMenu);
  TearDown();
  SetUp();
  FForm->SetAllowContextMenu(true);
  CreateAndOpen();
  EXPECT_EQ(EngineView()->contextMenuPolicy(), Qt::DefaultContextMenu);
}

// F5 and F12 go through the engine's own key handling. A reload shows as one more completed load
// and a wiped window.marker; without debug both the load count and the marker stay.
TEST_F(BrowserFormEngineTest, DeveloperToolsAndBrowserKeysOnlyWithAllowDebug) {
  for (bool allowDebug : {false, true}) {
    SCOPED_TRACE(allowDebug);
    SetUp();
    FForm->SetAllowDebug(allowDebug);
    CreateAndOpen();
    Evaluate(QStringLiteral("window.marker = 1; 0"));
    const size_t loads = FPage->Completed.size();
    QTest::keyClick(InputWidget(), Qt::Key_F5);
    if (allowDebug) {
      ASSERT_TRUE(WaitUntil([&] { return FPage->Completed.size() > loads; }));
      EXPECT_EQ(Evaluate(QStringLiteral("typeof window.marker")), QStringLiteral("\"undefined\""));
    } else {
      GraceTime();
      EXPECT_EQ(FPage->Completed.size(), loads);
      EXPECT_EQ(Evaluate(QStringLiteral("window.marker")), QStringLiteral("1"));
    }

    QTest::keyClick(InputWidget(), Qt::Key_F12);
    if (allowDebug) {
      // Developer tools open as a separate top-level window, not inside the form.
      ASSERT_NE(View().DevToolsWindow(), nullptr);
      EXPECT_TRUE(View().DevToolsWindow()->isVisible());
      EXPECT_TRUE(View().DevToolsWindow()->isWindow());
    } else {
      EXPECT_EQ(View().DevToolsWindow(), nullptr);
    }
    TearDown();
  }
}

// The same browser first asks from the app's page, then from a page on a local server. Only the
// first request is granted.
TEST_F(BrowserFormEngineTest, PermissionsAreGrantedToTheAppsPagesAndDeniedToOthers) {
  const QString ask = QStringLiteral(
      "Notification.requestPermission().then(function (p) { window.permission = p; }); 0");
  CreateAndOpen();
  Evaluate(ask);
  EXPECT_EQ(WaitForValue(QStringLiteral("window.permission")), QStringLiteral("\"granted\""));

  // The server's page has another origin than the app, which is what turns the answer into
  // "denied".
  TPageServer server("<!DOCTYPE html><html><body>remote</body></html>");
  ASSERT_TRUE(Open(server.Address()));
  Evaluate(ask);
  EXPECT_EQ(WaitForValue(QStringLiteral("window.permission")), QStringLiteral("\"denied\""));
}

// In both designer and runtime, a popup to a non-app address opens in a window of its own, at the
// size the page asked for. No second program is started, and the window leaves the popup list once
// its page closes it.
TEST_F(BrowserFormEngineTest, APopupOfAnotherAddressOpensItsOwnWindowThatClosesItself) {
  // One server serves both cases; only the form is rebuilt per case.
  TPageServer server(
      "<!DOCTYPE html><html><head><title>Remote</title></head><body>x</body></html>");
  for (bool runtime : {false, true}) {
    SCOPED_TRACE(runtime);
    SetUp();
    FForm->SetIsRuntime(runtime);
    FForm->SetRuntimeAppID(QStringLiteral("app-id"));
    CreateAndOpen();
    Evaluate(QStringLiteral("window.open('%1', '_blank', 'width=320,height=240'); 0")
                 .arg(server.Address()));
    ASSERT_TRUE(WaitUntil([&] { return View().PopupWindows().size() == 1; }));
    auto* popup = qobject_cast<QWebEngineView*>(View().PopupWindows().at(0));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isWindow());
    EXPECT_TRUE(WaitUntil([&] { return popup->url().toString() == server.Address(); }));
    EXPECT_EQ(popup->size(), QSize(320, 240));
    EXPECT_TRUE(FShell.Started.empty());

    popup->page()->runJavaScript(QStringLiteral("window.close();"));
    EXPECT_TRUE(WaitUntil([&] { return View().PopupWindows().isEmpty(); }));
    TearDown();
  }
}

// At runtime an app page's popup becomes a new process of this program, taking the app ID and the
// page's address. No popup window is opened.
TEST_F(BrowserFormEngineTest, AnAppPagePopupAtRunTimeStartsASecondWindowOfTheApp) {
  FForm->SetIsRuntime(true);
  FForm->SetRuntimeAppID(QStringLiteral("app-id"));
  CreateAndOpen();
  // The page names the address relative to itself; the engine sees it in the app scheme.
  Evaluate(QStringLiteral("window.open('second%20page.html?x=1'); 0"));
  ASSERT_TRUE(WaitUntil([&] { return !FShell.Started.empty(); }));
  ASSERT_EQ(FShell.Started.size(), 1u);
  EXPECT_EQ(FShell.Started[0].Program, QCoreApplication::applicationFilePath());
  EXPECT_EQ(
      FShell.Started[0].Arguments,
      (QStringList{QStringLiteral("app-id"), QStringLiteral("file:///second%20page.html?x=1")}));
  GraceTime();
  EXPECT_TRUE(View().PopupWindows().isEmpty());
}

// In the designer the same kind of popup opens as its own engine window in the app scheme, at the
// requested size, and starts nothing.
TEST_F(BrowserFormEngineTest, AnAppPagePopupInTheDesignerOpensItsOwnWindowOfTheApp) {
  WriteFileBytes(FAppFolder + QStringLiteral("second.html"),
                 "<!DOCTYPE html><html><head><title>Second</title></head><body></body></html>");
  CreateAndOpen();
  Evaluate(QStringLiteral("window.open('second.html', '_blank', 'width=300,height=200'); 0"));
  ASSERT_TRUE(WaitUntil([&] { return View().PopupWindows().size() == 1; }));
  auto* popup = qobject_cast<QWebEngineView*>(View().PopupWindows().at(0));
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return popup->title() == QStringLiteral("Second"); }));
  EXPECT_EQ(popup->url().toString(), QStringLiteral("kvo-app://app/second.html"));
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->size(), QSize(300, 200));
  EXPECT_TRUE(FShell.Started.empty());
}

// Changing a widget's window flags in Qt hides it and recreates its native window, hence show()
// after each change. The page must keep its script state and must not load again.
TEST_F(BrowserFormEngineTest, APageKeepsItsStateWhenTheHostWindowChangesItsBorder) {
  CreateAndOpen();
  Evaluate(QStringLiteral("window.kept = 42; 0"));
  const size_t loads = FPage->Completed.size();
  // Cycles through frameless, tool, fixed-size dialog and plain window borders, ending on a plain
  // window.
  for (Qt::WindowFlags flags :
       {Qt::Window | Qt::FramelessWindowHint, Qt::Tool | Qt::WindowFlags(),
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, Qt::Window | Qt::WindowFlags()}) {
    FHost->setWindowFlags(flags);
    FHost->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FHost.get()));
    EXPECT_EQ(Evaluate(QStringLiteral("window.kept")), QStringLiteral("42"));
  }
  EXPECT_EQ(FPage->Completed.size(), loads);
  EXPECT_EQ(FForm->Browser()->Address(), QStringLiteral("file:///index.html"));
}

// The folder must lie inside the home directory. A file named data.bin already there makes the
// download land as "data (1).bin", leaving the old file's bytes untouched.
TEST_F(BrowserFormEngineTest, ADownloadGoesToTheDownloadFolderBesideAnExistingFile) {
  const QString folder = TQtWebView::DownloadFolder();
  ASSERT_TRUE(folder.startsWith(QDir::homePath() + QLatin1Char('/'))) << folder.toStdString();
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteFileBytes(folder + QStringLiteral("data.bin"), "already there");
  CreateAndOpen();
  Evaluate(QStringLiteral("document.getElementById('download').click(); 0"));
  const QString saved = folder + QStringLiteral("data (1).bin");
  ASSERT_TRUE(WaitUntil(
      [&] { return QFileInfo::exists(saved) && ReadFileBytes(saved) == "downloaded bytes"; }));
  EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("data.bin")), QByteArray("already there"));
}

TEST_F(BrowserFormEngineTest, TheTitleIsThePagesOrItsFileAddress) {
  WriteFileBytes(FAppFolder + QStringLiteral("untitled.html"), "<!DOCTYPE html><p>no title</p>");
  int changes = 0;
  FForm->OnDocumentTitleChanged = [&] { ++changes; };
  CreateAndOpen();
  EXPECT_TRUE(WaitUntil([&] { return FForm->DocumentTitle() == QStringLiteral("App"); }));
  EXPECT_GT(changes, 0);
  ASSERT_TRUE(Open(QStringLiteral("file:///untitled.html")));
  EXPECT_TRUE(
      WaitUntil([&] { return FForm->DocumentTitle() == QStringLiteral("file:///untitled.html"); }));
}

// Full screen taken by the page's element moves the host window into full screen and back. The
// form reports each change once, in order.
TEST_F(BrowserFormEngineTest, AnElementInFullScreenTakesTheHostWindowAndGivesItBack) {
  WriteFileBytes(FAppFolder + QStringLiteral("full.html"),
                 "<!DOCTYPE html><html><body style=\"margin:0;height:100vh\" onclick=\""
                 "document.documentElement.requestFullscreen();\">x</body></html>");
  std::vector<bool> changes;
  FForm->OnFullScreenChanged = [&](bool FullScreen) { changes.push_back(FullScreen); };
  CreateAndOpen(QStringLiteral("file:///full.html"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FHost.get()));
  // A click is the user's gesture that full screen needs (clicked again until the page takes
  // its input).
  ASSERT_TRUE(WaitUntil([&] {
    if (!changes.empty()) return true;
    QTest::mouseClick(InputWidget(), Qt::LeftButton, {}, QPoint(20, 20));
    return WaitUntil([&] { return !changes.empty(); }, 500);
  }));
  EXPECT_TRUE(FHost->isFullScreen());
  EXPECT_EQ(changes, std::vector<bool>{true});
  ASSERT_EQ(WaitForValue(QStringLiteral("document.fullscreenElement ? 1 : null")),
            QStringLiteral("1"));
  Evaluate(QStringLiteral("document.exitFullscreen(); 0"));
  ASSERT_TRUE(WaitUntil([&] { return !FHost->isFullScreen(); }));
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// A second form with its own folder opens its own index.html (title "Other"), while the first form
// still shows "App". localStorage still works in the first form afterwards.
TEST_F(BrowserFormEngineTest, TwoFormsInOneProgramServeTheirOwnApps) {
  CreateAndOpen();
  const QString otherFolder = NewTempDir(QStringLiteral("other"));
  WriteFileBytes(otherFolder + QStringLiteral("index.html"),
                 "<!DOCTYPE html><html><head><title>Other</title></head><body></body></html>");
  TBrowserForm other;
  other.SetHandleRequests(true);
  other.SetAppDirPath(otherFolder);
  other.resize(300, 200);
  other.show();
  other.SetStartPageURL(QStringLiteral("file:///index.html"));
  other.InitializeBrowser();
  ASSERT_NE(other.Browser(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return other.DocumentTitle() == QStringLiteral("Other"); }));
  EXPECT_EQ(FForm->DocumentTitle(), QStringLiteral("App"));
  Evaluate(QStringLiteral("localStorage.setItem('k', 'v'); 0"));
  EXPECT_EQ(Evaluate(QStringLiteral("localStorage.getItem('k')")), QStringLiteral("\"v\""));
}

// Trace for "report.pdf": report.pdf and "report (1).pdf" both exist, so the next free name is
// "report (2).pdf". The number goes before ".tar.gz" as a whole. A name starting with a dot, or
// with no dot, gets it at the end. Path parts are dropped, and an empty name becomes "download".
TEST(DownloadNameTest, AnExistingFileGetsANumberedNeighbour) {
  const QString folder = NewTempDir(QStringLiteral("downloads"));
  for (const char* existing :
       {"report.pdf", "report (1).pdf", "archive.tar.gz", "README", ".profile"})
    WriteFileBytes(folder + QLatin1String(existing), "x");
  struct TCase {
    const char* Name;
    const char* Expected;
  };
  for (const TCase& c : {TCase{"new.txt", "new.txt"}, TCase{"report.pdf", "report (2).pdf"},
                         TCase{"archive.tar.gz", "archive (1).tar.gz"},
                         TCase{"README", "README (1)"}, TCase{".profile", ".profile (1)"},
                         TCase{"../escape.txt", "escape.txt"}, TCase{"", "download"}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TQtWebView::UniqueFilePath(folder, QLatin1String(c.Name)),
              folder + QLatin1String(c.Expected));
  }
}

}  // namespace
