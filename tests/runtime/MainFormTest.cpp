// The runtime main window built in the test process from a start-up run on an app made here:
// what it hands the browser host and the bridge, its window settings, the start page and the
// close request of the page.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSystemTrayIcon>

#include "browser/AppArchive.h"
#include "browser/BrowserForm.h"
#include "browser/bridge/BrowserExternalModule.h"
#include "platform/webview/WVLoader.h"
#include "runtime/ExeZipLoader.h"
#include "runtime/MainForm.h"
#include "runtime/RuntimeStartupFixture.h"
#include "shared/ProgramExit.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/WebEngineTests.h"

using namespace Lumetra::Runtime;
using namespace Lumetra::Tests;
using Lumetra::Shared::TAppSettings;

namespace {

class MainFormTest : public ::testing::Test {
 protected:
  void TearDown() override { FreeAppState(); }

  // Runs the start-up on an app with `Settings` changed by `Change`.
  void StartApp(const std::function<void(TAppSettings&)>& Change = {},
                const QStringList& Arguments = {}) {
    TAppArchiveContent content;
    if (Change) Change(content.Settings);
    content.Extra.emplace_back("kvo-webviewjs", QByteArray("window.answer = 42; // \xc3\xa4"));
    TAppState& state = AppState();
    state.Build = Win64Build;
    state.ProgramFilePath = MakeAppExecutable(MakeArchive(content.Entries()));
    state.Arguments = Arguments;
    ASSERT_NO_THROW(LoadAppFromExe());
  }

  TScriptedEngineLoader Engine{{true}};
};

TEST(MainFormStatic, TheStartPage) {
  const QString id = QStringLiteral("my-app");
  struct TCase {
    QStringList Arguments;
    QString Expected;
  };
  for (const TCase& c :
       {TCase{{}, "file:///index.html"},
        TCase{{id, "file:///sub/other.html?x=1#top"}, "file:///sub/other.html?x=1#top"},
        TCase{{id, "https://example.org/"}, "https://example.org/"},
        TCase{{"other-app", "file:///other.html"}, "file:///index.html"},
        TCase{{id}, "file:///index.html"},
        TCase{{id, "file:///other.html", "x"}, "file:///index.html"}}) {
    EXPECT_EQ(TMainForm::StartPage(c.Arguments, id, "index.html"), c.Expected)
        << c.Arguments.join(' ').toStdString();
  }
  EXPECT_EQ(TMainForm::StartPage({}, id, "My Page.html"), "file:///My Page.html");
}

TEST_F(MainFormTest, TheBrowserHostAndTheBridgeGetTheStartUpsState) {
  StartApp([](TAppSettings& s) {
    s.AllowDebug = true;
    s.AllowContextMenu = true;
    s.IndexHtml = "Start.html";
  });
  TMainForm form;
  const TAppState& state = AppState();
  Lumetra::Browser::TBrowserForm* browser = form.BrowserForm();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->parentWidget(), &form);
  EXPECT_EQ(browser->ExeZip(), state.AppZip.get());
  EXPECT_TRUE(browser->IsRuntime());
  EXPECT_EQ(browser->AppDirName(), "myapp");
  EXPECT_TRUE(browser->HandleRequests());
  EXPECT_EQ(browser->RuntimeAppID(), state.AppID);
  EXPECT_TRUE(browser->WithExternal());
  EXPECT_TRUE(browser->AllowDebug());
  EXPECT_FALSE(browser->AllowZoom());
  EXPECT_TRUE(browser->AllowContextMenu());
  EXPECT_EQ(browser->WebviewJavascript(), QString::fromUtf8("window.answer = 42; // \xc3\xa4"));
  EXPECT_EQ(browser->StartPageURL(), "file:///Start.html");
  Lumetra::Browser::TBrowserExternalModule* bridge = form.BrowserExternalModule();
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->ExeZip(), state.AppZip.get());
  EXPECT_EQ(bridge->MainForm(), &form);
  EXPECT_EQ(bridge->BrowserForm(), browser);
  EXPECT_EQ(bridge->ProjectINI(), &state.AppIni);
  EXPECT_FALSE(bridge->InFullscreen());
  EXPECT_EQ(form.windowTitle(), "Test App");
  EXPECT_EQ(QCoreApplication::applicationName(), "Test App");
  EXPECT_FALSE(form.windowIcon().isNull());
}

TEST_F(MainFormTest, TheWindowSettings) {
  struct TCase {
    const char* Name;
    std::function<void(TAppSettings&)> Change;
    std::function<void(TMainForm&)> Check;
  };
  const std::vector<TCase> cases = {
      {"defaults", [](TAppSettings&) {},
       [](TMainForm& f) {
         EXPECT_EQ(f.size(), QSize(800, 600));
         EXPECT_EQ(f.windowState(), Qt::WindowNoState);
         EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
         EXPECT_FALSE(f.BrowserForm()->ProgressBar()->isVisible());
         EXPECT_FALSE(f.BrowserForm()->ShowProgressBar());
       }},
      {"full screen: no border, maximized, border not read",
       [](TAppSettings& s) {
         s.WindowStyle = 1;
         s.WindowBorder = 3;
         s.WindowState = 0;
       },
       [](TMainForm& f) {
         EXPECT_TRUE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
         EXPECT_EQ(f.windowFlags() & Qt::WindowType_Mask, Qt::Window);
         EXPECT_TRUE(f.windowState().testFlag(Qt::WindowMaximized));
         EXPECT_TRUE(f.BrowserExternalModule()->InFullscreen());
       }},
      {"maximized", [](TAppSettings& s) { s.WindowState = 1; },
       [](TMainForm& f) { EXPECT_TRUE(f.windowState().testFlag(Qt::WindowMaximized)); }},
      {"state 2 opens normal", [](TAppSettings& s) { s.WindowState = 2; },
       [](TMainForm& f) { EXPECT_EQ(f.windowState(), Qt::WindowNoState); }},
      {"stays on top in full screen too",
       [](TAppSettings& s) {
         s.WindowOrder = 1;
         s.WindowStyle = 1;
       },
       [](TMainForm& f) { EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint)); }},
      {"limits, 0 meaning none",
       [](TAppSettings& s) {
         s.MaxWidth = 1000;
         s.MinHeight = 300;
       },
       [](TMainForm& f) {
         EXPECT_EQ(f.maximumWidth(), 1000);
         EXPECT_EQ(f.maximumHeight(), QWIDGETSIZE_MAX);
         EXPECT_EQ(f.minimumWidth(), 0);
         EXPECT_EQ(f.minimumHeight(), 300);
       }},
      {"a fixed border keeps the size",
       [](TAppSettings& s) {
         s.WindowBorder = 1;
         s.Width = 640;
         s.Height = 480;
       },
       [](TMainForm& f) {
         EXPECT_EQ(f.minimumSize(), QSize(640, 480));
         EXPECT_EQ(f.maximumSize(), QSize(640, 480));
       }},
      {"progress bar from the start", [](TAppSettings& s) { s.ShowBrowserProgressBar = true; },
       [](TMainForm& f) {
         f.show();
         EXPECT_TRUE(f.BrowserForm()->ProgressBar()->isVisible());
         EXPECT_TRUE(f.BrowserForm()->ShowProgressBar());
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartApp(c.Change);
    {
      TMainForm form;
      c.Check(form);
    }
    FreeAppState();
  }
}

// The window as the bridge's host: each primitive reaches the window, and a border change keeps
// stay-on-top and brings the stored limits back when the border is sizeable again.
TEST_F(MainFormTest, TheWindowAsTheBridgesHost) {
  StartApp(
      [](TAppSettings& s) {
        s.MaxWidth = 1000;
        s.MinHeight = 300;
      },
      {"one", "two words", "three"});
  TMainForm form;
  Lumetra::Browser::IBridgeHost& host = form;
  form.show();

  host.SetCaption("Caption from the page");
  EXPECT_EQ(form.windowTitle(), "Caption from the page");
  EXPECT_EQ(host.Caption(), "Caption from the page");

  EXPECT_FALSE(host.StaysOnTop());
  host.SetStaysOnTop(true);
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(host.StaysOnTop());
  EXPECT_TRUE(form.isVisible());

  EXPECT_EQ(host.WindowBorder(), 2);
  host.SetWindowBorder(1);
  EXPECT_EQ(host.WindowBorder(), 1);
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(form.isVisible());
  // The limits are those of the outer window: the frame of the moment is taken off.
  const QSize frame = form.frameGeometry().size() - form.geometry().size();
  host.SetWindowBorder(0);
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(form.maximumWidth(), 1000 - frame.width());
  EXPECT_EQ(form.minimumHeight(), 300 - frame.height());
  EXPECT_EQ(form.minimumWidth(), 0);
  host.SetWindowBorder(9);
  EXPECT_EQ(host.WindowBorder(), 2);
  EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, Qt::Window);
  host.SetStaysOnTop(false);
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // The outer rectangle in one step, within the window's limits.
  host.SetWindowRect(QRect(30, 40, 500, 400));
  EXPECT_EQ(host.WindowRect(), QRect(30, 40, 500, 400));
  host.SetWindowRect(QRect(30, 40, 2000, 100));
  EXPECT_EQ(host.WindowRect().topLeft(), QPoint(30, 40));
  EXPECT_EQ(form.size(), QSize(form.maximumWidth(), form.minimumHeight()));

  host.SetWindowState(Qt::WindowMinimized);
  EXPECT_EQ(host.WindowState(), Qt::WindowMinimized);
  host.SetWindowState(Qt::WindowNoState);
  host.SetWindowVisible(false);
  EXPECT_FALSE(form.isVisible());
  host.SetWindowVisible(true);
  EXPECT_TRUE(form.isVisible());

  EXPECT_EQ(host.Arguments(),
            QStringList({AppState().ProgramFilePath, "one", "two words", "three"}));

  // A menu bar above the browser; one replaced or taken away is handed back hidden.
  auto* first = new QMenuBar;
  auto* second = new QMenuBar;
  host.SetMenuBar(first);
  EXPECT_EQ(form.layout()->menuBar(), first);
  EXPECT_EQ(first->parentWidget(), &form);
  host.SetMenuBar(second);
  EXPECT_EQ(form.layout()->menuBar(), second);
  EXPECT_EQ(first->parentWidget(), nullptr);
  EXPECT_TRUE(first->isHidden());
  delete second;
  EXPECT_EQ(form.layout()->menuBar(), nullptr);
  host.SetMenuBar(first);
  host.SetMenuBar(nullptr);
  EXPECT_EQ(form.layout()->menuBar(), nullptr);
  EXPECT_EQ(first->parentWidget(), nullptr);
  delete first;

  // One tray icon, hidden until shown, with the window's icon.
  QSystemTrayIcon* tray = host.TrayIcon();
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(host.TrayIcon(), tray);
  EXPECT_FALSE(tray->isVisible());
  EXPECT_EQ(tray->icon().cacheKey(), form.windowIcon().cacheKey());
  // Shown to the user once it is shown, and only where the system has a tray to show it in.
  EXPECT_FALSE(host.TrayIconShown());
  tray->show();
  EXPECT_EQ(host.TrayIconShown(), QSystemTrayIcon::isSystemTrayAvailable());
  tray->hide();
  EXPECT_FALSE(host.TrayIconShown());
}

// The page's full screen on the real window: no frame and maximized, then the normal state
// with the app's border again, whatever border the page set in between.
TEST_F(MainFormTest, ThePagesFullScreenOnTheWindow) {
  StartApp([](TAppSettings& s) { s.WindowBorder = 3; });
  TMainForm form;
  form.show();
  Lumetra::Browser::TBrowserExternalModule& bridge = *form.BrowserExternalModule();
  const auto send = [&bridge](int Id, const QString& Data) {
    bridge.BrowserWebMessageReceived(
        {QStringLiteral(R"({"id": %1, "uuid": "f1", "data": %2})").arg(Id).arg(Data),
         Lumetra::Browser::TBrowserForm::AppOrigin(), true, QString()});
    QCoreApplication::processEvents();
  };
  EXPECT_EQ(form.WindowBorder(), 3);
  send(50003, "{}");
  EXPECT_TRUE(bridge.InFullscreen());
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(form.windowState().testFlag(Qt::WindowMaximized));
  EXPECT_TRUE(form.isVisible());
  send(60012, R"({"border": "single"})");
  EXPECT_EQ(form.WindowBorder(), 1);
  send(50004, "{}");
  EXPECT_FALSE(bridge.InFullscreen());
  EXPECT_EQ(form.windowState(), Qt::WindowNoState);
  EXPECT_EQ(form.WindowBorder(), 3);
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(form.isVisible());
}

// A border the user cannot resize does not stop the page's own changes, and the size is locked
// again at the normal size they leave, never at the maximized size of the moment.
TEST_F(MainFormTest, ThePagesChangesOnAFixedBorder) {
  struct TStep {
    int Id;
    const char* Data;
    // The step fills the screen: the next one waits until it does.
    bool Expands;
  };
  struct TCase {
    const char* Name;
    int Border;
    std::vector<TStep> Steps;
    // The outer rectangle at the end; empty: the normal size before the first step.
    QRect Expected;
  };
  const std::vector<TCase> cases = {
      {"single: the page's size",
       1,
       {{60010, R"({"left": 30, "top": 40, "width": 420, "height": 330})", false}},
       QRect(30, 40, 420, 330)},
      {"single: full screen and back", 1, {{50003, "{}", true}, {50004, "{}", false}}, QRect()},
      {"sizeable, maximized, made single, then normal",
       2,
       {{60004, R"({"state": "maximized"})", true},
        {60012, R"({"border": "single"})", false},
        {60004, R"({"state": "normal"})", false}},
       QRect()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartApp([&c](TAppSettings& s) {
      s.WindowBorder = c.Border;
      s.Width = 500;
      s.Height = 400;
    });
    {
      TMainForm form;
      form.show();
      QCoreApplication::processEvents();
      const QRect before = form.WindowRect();
      const QSize beforeSize = form.size();
      Lumetra::Browser::TBrowserExternalModule& bridge = *form.BrowserExternalModule();
      for (const TStep& step : c.Steps) {
        bridge.BrowserWebMessageReceived(
            {QStringLiteral(R"({"id": %1, "uuid": "s1", "data": %2})").arg(step.Id).arg(step.Data),
             Lumetra::Browser::TBrowserForm::AppOrigin(), true, QString()});
        if (step.Expands) {
          EXPECT_TRUE(WaitUntil([&] { return form.width() > before.width(); }));
        }
      }
      if (c.Expected.isNull()) {
        // Back at the normal size (the place is the window manager's, see the desktop tests).
        WaitUntil([&] { return form.size() == beforeSize; });
        EXPECT_EQ(form.size(), beforeSize);
      } else {
        WaitUntil([&] { return form.WindowRect() == c.Expected; });
        EXPECT_EQ(form.WindowRect(), c.Expected);
      }
      EXPECT_EQ(form.windowState(), Qt::WindowNoState);
      EXPECT_EQ(form.minimumSize(), form.size());
      EXPECT_EQ(form.maximumSize(), form.size());
    }
    FreeAppState();
  }
}

// Before any page exists, nothing can answer the close request: the window closes at once.
TEST_F(MainFormTest, WithoutABrowserTheWindowClosesAtOnce) {
  StartApp();
  // An engine loader that has not started yet: the window has no browser.
  Lumetra::Platform::TWVLoader waiting;
  Lumetra::Platform::TWVLoader::SetGlobal(&waiting);
  const auto restore = qScopeGuard([] { Lumetra::Platform::TWVLoader::SetGlobal(nullptr); });
  TMainForm form;
  form.show();
  ASSERT_EQ(form.BrowserForm()->Browser(), nullptr);
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
}

// kvo.app.close() from the app's page reaches the window, which then closes.
TEST_F(MainFormTest, ThePagesCloseRequestClosesTheWindow) {
  StartApp();
  TMainForm form;
  form.show();
  Lumetra::Browser::TBridgeMessage message;
  message.JsonText = QStringLiteral(R"({"id":50001,"uuid":"u-1","data":{}})");
  message.SourceOrigin = Lumetra::Browser::TBrowserForm::AppOrigin();
  message.FromAppDocument = true;
  form.BrowserExternalModule()->BrowserWebMessageReceived(message);
  EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
  EXPECT_TRUE(form.CanClose());
}

// kvo.app.close() fires the close request in a compiled app and in the preview alike (the host
// decides what it means) and is never answered.
TEST(MainFormStatic, TheBridgeFiresTheCloseRequestWithoutReply) {
  Lumetra::Browser::TAppArchive archive;
  for (const bool runtime : {true, false}) {
    SCOPED_TRACE(runtime);
    Lumetra::Browser::TBrowserExternalModule module;
    module.SetAppOrigin(Lumetra::Browser::TBrowserForm::AppOrigin());
    if (runtime) module.SetExeZip(&archive);
    int requests = 0;
    QStringList replies;
    module.OnAppCloseRequest = [&](Lumetra::Browser::TBrowserExternalModule* Sender) {
      EXPECT_EQ(Sender, &module);
      ++requests;
    };
    module.PostWebMessageAsJson = [&](const QString& Json, const QString&) { replies << Json; };
    Lumetra::Browser::TBridgeMessage message;
    message.JsonText = QStringLiteral(R"({"id":50001,"uuid":"u-1","data":{}})");
    message.SourceOrigin = Lumetra::Browser::TBrowserForm::AppOrigin();
    message.FromAppDocument = true;
    module.BrowserWebMessageReceived(message);
    // A hello after it shows when the close request has been dispatched.
    message.JsonText = QStringLiteral(R"({"id":10001,"uuid":"u-2","data":{}})");
    module.BrowserWebMessageReceived(message);
    ASSERT_TRUE(WaitUntil([&] { return !replies.isEmpty(); }));
    EXPECT_EQ(requests, 1);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_TRUE(replies[0].contains("u-2"));
  }
}

}  // namespace
