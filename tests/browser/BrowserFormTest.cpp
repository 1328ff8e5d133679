// The browser form's own logic over a view without the engine: its properties, the creation
// of its browser as the engine loader allows, the document script, the settings it hands the
// browser, and what it does with the browser's events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "browser/BrowserForm.h"
#include "browser/BrowserFormTests.h"
#include "browser/FakeWebView.h"
#include "browser/bridge/BridgeScript.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/shell/Shell.h"
#include "platform/webview/AppScheme.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using Lumetra::Browser::TBrowserForm;
using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

// Every browser the form creates is a fake view from this factory. The fixture keeps plain
// pointers to the views in FViews, in creation order, while ownership goes to the caller of the
// factory.
class BrowserFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWebViewFactory([this] {
      auto view = std::make_unique<TFakeWebView>();
      FViews.push_back(view.get());
      return view;
    });
    FForm = std::make_unique<TBrowserForm>();
  }
  // The form is destroyed before the factory is cleared, so no view outlives the setup that made
  // it.
  void TearDown() override {
    FForm.reset();
    SetWebViewFactory({});
  }

  // The browser of `Form` (the fixture's own by default), created with a ready loader.
  TFakeWebView& CreateBrowser(TBrowserForm* Form = nullptr) {
    // EXPECT rather than ASSERT, since the helper returns a reference. If no view was made,
    // FViews.at(0) throws instead of reading past the end.
    EXPECT_TRUE(FLoader.StartAndWait());
    (Form ? Form : FForm.get())->InitializeBrowser();
    // The helper assumes the browser it creates is the only one in the test.
    EXPECT_EQ(FViews.size(), 1u);
    return *FViews.at(0);
  }

  // `Window` shown and active, then the browser of `Form` inside it.
  TFakeWebView& ShowWithBrowser(QWidget& Window, TBrowserForm* Form) {
    // The window is shown, exposed and made active before the browser exists, so focus changes in
    // the click tests happen in an active window.
    Window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
    Window.activateWindow();
    return CreateBrowser(Form);
  }

  TRecordingMessageDialogs FDialogs;
  TRecordingShell FShell;
  TTestLoader FLoader;
  std::vector<TFakeWebView*> FViews;
  std::unique_ptr<TBrowserForm> FForm;
};

// A carriage return starts each piece of the document script, as the expected strings below show.
const QString CR(QChar(13));
const QString DragOver = QStringLiteral(
    "window.addEventListener(\"dragover\", function(e){e.preventDefault();},false);");
const QString Drop =
    QStringLiteral("window.addEventListener(\"drop\", function(e){e.preventDefault();}, false);");
// The designer's page posts this notice on every click. It is the message the focus tests feed the
// form by hand.
const QString ClickNotice = QStringLiteral(
    "window.addEventListener(\"click\", function () "
    "{window.chrome.webview.postMessage(\"kvo-webbrowser-clicked\");});");

// A form without a parent is frameless (see the child form test for the other case). A progress
// bar range of 0 to 0 makes Qt's bar a busy indicator.
TEST_F(BrowserFormTest, StartsWithItsDefaultsAndNoBrowser) {
  TBrowserForm& form = *FForm;
  EXPECT_EQ(form.ExeZip(), nullptr);
  EXPECT_FALSE(form.IsRuntime());
  EXPECT_EQ(form.RuntimeAppID(), QString());
  EXPECT_FALSE(form.WithExternal());
  EXPECT_EQ(form.AppDirName(), QString());
  EXPECT_EQ(form.AppDirPath(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
  EXPECT_FALSE(form.AllowDebug());
  EXPECT_FALSE(form.AllowZoom());
  EXPECT_EQ(form.WebviewJavascript(), QString());
  EXPECT_FALSE(form.AllowContextMenu());
  EXPECT_EQ(form.StartPageURL(), QString());
  EXPECT_FALSE(form.HandleRequests());
  EXPECT_FALSE(form.ShowProgressBar());

  EXPECT_EQ(form.Browser(), nullptr);
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form.ProgressBar()->isHidden());
  EXPECT_EQ(form.ProgressBar()->minimum(), 0);
  EXPECT_EQ(form.ProgressBar()->maximum(), 0);
  EXPECT_EQ(form.ProgressBar()->maximumHeight(), 4);
  EXPECT_EQ(form.BrowserTimer()->interval(), 300);
  EXPECT_FALSE(form.BrowserTimer()->isActive());
}

// Trace of "runtime with a script, untrimmed": CR, bridge, CR, DragOver, CR, Drop, CR, then the
// app's script with its spaces and line breaks kept. A script of only whitespace adds nothing. The
// designer never adds the app's script, but always ends with the click notice.
TEST_F(BrowserFormTest, DocumentScriptIsBuiltFromItsPiecesEachAfterACarriageReturn) {
  struct TCase {
    const char* Name;
    bool WithExternal;
    bool IsRuntime;
    QString WebviewJavascript;
    QString Expected;
  };
  // The bridge, for the documents that have the page messaging only.
  const QString bridge = QStringLiteral("if (") + Lumetra::Platform::MessagingDocumentCondition() +
                         QStringLiteral(") {") + CR +
                         Lumetra::Browser::TBridgeScript::SharedJavascript() + CR +
                         QStringLiteral("}");
  const QString appScript = QStringLiteral("  \r\n  document.title = 'own';\n ");
  const TCase cases[] = {
      {"designer", false, false, {}, CR + DragOver + CR + Drop + CR + ClickNotice},
      {"designer never adds the app's script", false, false, appScript,
       CR + DragOver + CR + Drop + CR + ClickNotice},
      {"designer preview with the bridge", true, false, appScript,
       CR + bridge + CR + DragOver + CR + Drop + CR + ClickNotice},
      {"runtime without a script", true, true, {}, CR + bridge + CR + DragOver + CR + Drop},
      {"runtime with a blank script", true, true, QStringLiteral(" \t\r\n \n"),
       CR + bridge + CR + DragOver + CR + Drop},
      {"runtime with a script, untrimmed", true, true, appScript,
       CR + bridge + CR + DragOver + CR + Drop + CR + appScript},
      {"runtime without the bridge", false, true, appScript,
       CR + DragOver + CR + Drop + CR + appScript},
  };
  // Makes sure the cases with and without the bridge really differ.
  ASSERT_FALSE(bridge.isEmpty());
  ASSERT_TRUE(FLoader.StartAndWait());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case builds its own form on the stack; clearing the list makes FViews[0] that form's
    // view.
    FViews.clear();
    TBrowserForm form;
    form.SetWithExternal(c.WithExternal);
    form.SetIsRuntime(c.IsRuntime);
    form.SetWebviewJavascript(c.WebviewJavascript);
    form.InitializeBrowser();
    ASSERT_EQ(FViews.size(), 1u);
    EXPECT_EQ(FViews[0]->Scripts, QStringList{c.Expected});
  }
}

// Running InitializeBrowser again and navigating reuse the first view without handing over a
// second script. The one script is still the designer's, built before runtime mode and the late
// script were set.
TEST_F(BrowserFormTest, TheScriptIsHandedOverOncePerBrowser) {
  TFakeWebView& view = CreateBrowser();
  FForm->SetIsRuntime(true);
  FForm->SetWebviewJavascript(QStringLiteral("window.late = 1;"));
  FForm->InitializeBrowser();
  FForm->Navigate(QStringLiteral("file:///next.html"));
  EXPECT_EQ(FViews.size(), 1u);
  ASSERT_EQ(view.Scripts.size(), 1);
  EXPECT_TRUE(view.Scripts[0].endsWith(ClickNotice));
}

// Debug controls both developer tools and the browser's accelerator keys; zoom and context menu
// each control one setting. The other settings are the same in every case.
TEST_F(BrowserFormTest, TheBrowserGetsTheSettingsOfTheAllowFlags) {
  struct TCase {
    bool Debug, Zoom, ContextMenu;
  };
  ASSERT_TRUE(FLoader.StartAndWait());
  for (const TCase& c :
       {TCase{false, false, false}, TCase{true, false, false}, TCase{false, true, false},
        TCase{false, false, true}, TCase{true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.Debug << c.Zoom << c.ContextMenu);
    FViews.clear();
    TBrowserForm form;
    form.SetAllowDebug(c.Debug);
    form.SetAllowZoom(c.Zoom);
    form.SetAllowContextMenu(c.ContextMenu);
    form.InitializeBrowser();
    ASSERT_EQ(FViews.size(), 1u);
    // The settings are handed to each browser exactly once.
    ASSERT_EQ(FViews[0]->Settings.size(), 1u);
    const TWebViewSettings& s = FViews[0]->Settings[0];
    EXPECT_TRUE(s.IsScriptEnabled);
    EXPECT_TRUE(s.IsWebMessageEnabled);
    EXPECT_TRUE(s.IsBuiltInErrorPageEnabled);
    EXPECT_TRUE(s.AreDefaultScriptDialogsEnabled);
    EXPECT_EQ(s.AreDevToolsEnabled, c.Debug);
    EXPECT_EQ(s.AreBrowserAcceleratorKeysEnabled, c.Debug);
    EXPECT_EQ(s.IsZoomEnabled, c.Zoom);
    EXPECT_EQ(s.AreDefaultContextMenusEnabled, c.ContextMenu);
    EXPECT_FALSE(s.IsStatusBarEnabled);
    EXPECT_FALSE(s.IsGeneralAutofillEnabled);
    EXPECT_FALSE(s.IsPasswordAutosaveEnabled);
  }
}

// With no start page the browser opens nothing. Its widget already sits in the form's browser
// window, so a later Navigate goes straight to it.
TEST_F(BrowserFormTest, AnEmptyStartPageLeavesTheBrowserBlankUntilTheHostNavigates) {
  TFakeWebView& view = CreateBrowser();
  EXPECT_TRUE(view.Navigated.isEmpty());
  EXPECT_EQ(view.Widget()->parentWidget(), FForm->BrowserWindow());
  FForm->Navigate(QStringLiteral("file:///later.html"));
  EXPECT_EQ(view.Navigated, QStringList{QStringLiteral("file:///later.html")});
}

TEST_F(BrowserFormTest, TheStartPageIsOpenedOnceTheBrowserExists) {
  FForm->SetStartPageURL(QStringLiteral("file:///index.html"));
  TFakeWebView& view = CreateBrowser();
  EXPECT_EQ(view.Navigated, QStringList{QStringLiteral("file:///index.html")});
}

// With the loader ready, navigating before there is a browser stores the address as the start page
// and creates the browser. The address is opened once.
TEST_F(BrowserFormTest, NavigatingBeforeTheBrowserExistsMakesTheAddressTheStartPage) {
  ASSERT_TRUE(FLoader.StartAndWait());
  FForm->Navigate(QStringLiteral("file:///second.html"));
  EXPECT_EQ(FForm->StartPageURL(), QStringLiteral("file:///second.html"));
  ASSERT_EQ(FViews.size(), 1u);
  EXPECT_EQ(FViews[0]->Navigated, QStringList{QStringLiteral("file:///second.html")});
}

// While the loader has not started, InitializeBrowser only starts the polling timer. The browser
// comes at a tick after the loader is ready, the timer then stops, and no dialog is shown.
TEST_F(BrowserFormTest, WhileTheLoaderStartsTheTimerPollsUntilItIsReady) {
  FForm->SetStartPageURL(QStringLiteral("file:///index.html"));
  FForm->InitializeBrowser();
  EXPECT_TRUE(FViews.empty());
  EXPECT_TRUE(FForm->BrowserTimer()->isActive());
  // Ticks come and go while the loader has not started: the timer stays on.
  int ticks = 0;
  // A second connection to the timer only counts ticks; it does not change what the form does on
  // them.
  QObject::connect(FForm->BrowserTimer(), &QTimer::timeout, [&] { ++ticks; });
  ASSERT_TRUE(WaitUntil([&] { return ticks >= 2; }));
  EXPECT_TRUE(FViews.empty());
  EXPECT_TRUE(FForm->BrowserTimer()->isActive());

  const int ticksBeforeReady = ticks;
  FLoader.Loader.StartWebView2();
  ASSERT_TRUE(WaitUntil([&] { return !FViews.empty(); }));
  // The browser comes at a tick, not when the loader became ready.
  EXPECT_GT(ticks, ticksBeforeReady);
  EXPECT_EQ(FViews.size(), 1u);
  EXPECT_FALSE(FForm->BrowserTimer()->isActive());
  EXPECT_EQ(FViews[0]->Navigated, QStringList{QStringLiteral("file:///index.html")});
  EXPECT_TRUE(FDialogs.Shown.empty());
}

// When the loader has already failed, the form shows the loader's message once (custom kind, an Ok
// button) and does not start polling.
TEST_F(BrowserFormTest, AFailedLoaderShowsItsMessageAndNothingIsCreated) {
  FLoader.Check.Installed = false;
  ASSERT_FALSE(FLoader.StartAndWait());
  ASSERT_TRUE(FLoader.Loader.InitializationError());
  FForm->InitializeBrowser();
  EXPECT_EQ(FDialogs.Texts(), QStringList{FLoader.Loader.ErrorMessage()});
  ASSERT_EQ(FDialogs.Shown.size(), 1u);
  EXPECT_EQ(FDialogs.Shown[0].Kind, TMessageKind::Custom);
  EXPECT_EQ(FDialogs.Shown[0].Buttons, TMessageButtons(TMessageButton::Ok));
  EXPECT_FALSE(FForm->BrowserTimer()->isActive());
  // A browser timer left running would have ticked by the end of two of its periods.
  ASSERT_TRUE(WaitForTimerPeriods(FForm->BrowserTimer()->interval(), 2));
  EXPECT_TRUE(FViews.empty());
  EXPECT_EQ(FForm->Browser(), nullptr);
  EXPECT_EQ(FDialogs.Shown.size(), 1u);
}

// Unlike the failure above, this one happens after the form has started polling. The timer keeps
// running, and no view and no dialog follow.
TEST_F(BrowserFormTest, ALoaderThatFailsWhileTheFormWaitsLeavesItPollingSilently) {
  FLoader.Check.Installed = false;
  FForm->InitializeBrowser();
  FLoader.Loader.StartWebView2();
  ASSERT_TRUE(WaitUntil([&] { return FLoader.Loader.InitializationError(); }));
  int ticks = 0;
  QObject::connect(FForm->BrowserTimer(), &QTimer::timeout, [&] { ++ticks; });
  ASSERT_TRUE(WaitUntil([&] { return ticks >= 2; }));
  EXPECT_TRUE(FForm->BrowserTimer()->isActive());
  EXPECT_TRUE(FViews.empty());
  EXPECT_TRUE(FDialogs.Shown.empty());
}

// Both arguments are always quoted, so even empty ones survive as two arguments ("" "").
TEST_F(BrowserFormTest, NewWindowCommandLineQuotesBothArguments) {
  EXPECT_EQ(TBrowserForm::NewWindowCommandLine(QStringLiteral("com.example.app"),
                                               QStringLiteral("file:///page%202.html?a=1")),
            QStringLiteral("\"com.example.app\" \"file:///page%202.html?a=1\""));
  EXPECT_EQ(TBrowserForm::NewWindowCommandLine(QString(), QString()), QStringLiteral("\"\" \"\""));
}

// At runtime a file address asked for by the app's own origin (scheme matched in any case) starts
// the program again with the app ID and the address. Other origins are handled but start nothing.
// Non-file addresses and designer requests are left unhandled.
TEST_F(BrowserFormTest, AFilePopupAtRunTimeStartsTheProgramAgainAndOpensNoWindow) {
  struct TCase {
    bool IsRuntime;
    const char* Address;
    const char* Origin;  // of the document that asked
    bool Handled;
    bool Started;
  };
  TFakeWebView& view = CreateBrowser();
  FForm->SetRuntimeAppID(QStringLiteral("{4F2A}-app"));
  const char* app = "kvo-app://app";
  for (const TCase& c : {TCase{true, "file:///second.html", app, true, true},
                         TCase{true, "FILE:///Upper%20Case.html#top", app, true, true},
                         TCase{true, "file:///home/user/page.html?x=1", app, true, true},
                         // Asked by a frame of another origin, a local file from outside the
                         // app's files, an opaque document: nothing opens, nothing starts.
                         TCase{true, "file:///second.html", "http://127.0.0.1:8080", true, false},
                         TCase{true, "file:///second.html", "kvo-app://local", true, false},
                         TCase{true, "file:///second.html", "null", true, false},
                         TCase{true, "file:///second.html", "", true, false},
                         TCase{true, "https://example.org/", "", false, false},
                         TCase{true, "kvo-app://app/page.html", app, false, false},
                         TCase{true, "about:blank", "", false, false},
                         TCase{false, "file:///second.html", app, false, false},
                         TCase{false, "https://example.org/", "", false, false}}) {
    SCOPED_TRACE(std::string(c.Address) + " from " + c.Origin);
    // Cleared per case, so every case is judged only by what it started itself.
    FShell.Started.clear();
    FForm->SetIsRuntime(c.IsRuntime);
    TNewWindowRequest request;
    request.Address = QString::fromLatin1(c.Address);
    request.Origin = QString::fromLatin1(c.Origin);
    view.OnNewWindowRequested(request);
    EXPECT_EQ(request.Handled, c.Handled);
    if (!c.Started) {
      EXPECT_TRUE(FShell.Started.empty());
      continue;
    }
    ASSERT_EQ(FShell.Started.size(), 1u);
    EXPECT_EQ(FShell.Started[0].Program, QCoreApplication::applicationFilePath());
    const QStringList expected{QStringLiteral("{4F2A}-app"), request.Address};
    EXPECT_EQ(FShell.Started[0].Arguments, expected);
    // The same two arguments as the command line the running app is started with.
    EXPECT_EQ(QProcess::splitCommand(
                  TBrowserForm::NewWindowCommandLine(FForm->RuntimeAppID(), request.Address)),
              expected);
  }
  // Across all cases, no address was handed to the shell to open.
  EXPECT_TRUE(FShell.Opened.isEmpty());
}

TEST_F(BrowserFormTest, PermissionsAreGrantedToTheAppsOwnPagesOnly) {
  TFakeWebView& view = CreateBrowser();
  struct TCase {
    const char* Origin;
    bool Allow;
  };
  for (bool runtime : {false, true}) {
    FForm->SetIsRuntime(runtime);
    for (const TCase& c :
         {TCase{"kvo-app://app", true}, TCase{"KVO-APP://APP", true},
          TCase{"kvo-app://other", false}, TCase{"http://127.0.0.1:8080", false},
          TCase{"https://example.org", false}, TCase{"file://", false}, TCase{"", false}}) {
      SCOPED_TRACE(testing::Message() << c.Origin << " runtime " << runtime);
      TPermissionRequest request;
      request.Origin = QString::fromLatin1(c.Origin);
      request.Kind = TPermissionKind::Geolocation;
      view.OnPermissionRequested(request);
      EXPECT_EQ(request.Allow, c.Allow);
    }
  }
}

// The bar stays hidden unless ShowProgressBar is set. Once set, it shows when a navigation starts
// and hides when one completes, successful or not.
TEST_F(BrowserFormTest, TheProgressBarShowsWhileANavigationRunsWhenAskedFor) {
  TFakeWebView& view = CreateBrowser();
  view.OnNavigationStarting();
  EXPECT_TRUE(FForm->ProgressBar()->isHidden());
  view.OnNavigationCompleted(true);

  FForm->SetShowProgressBar(true);
  view.OnNavigationStarting();
  EXPECT_FALSE(FForm->ProgressBar()->isHidden());
  view.OnNavigationCompleted(false);
  EXPECT_TRUE(FForm->ProgressBar()->isHidden());

  // As the runtime sets it up: the bar runs before the first navigation and stops at its end.
  FForm->ProgressBar()->show();
  view.OnNavigationCompleted(true);
  EXPECT_TRUE(FForm->ProgressBar()->isHidden());
}

// The dock holds a container that holds the form, next to another focusable box. The notice
// focuses the dock only in the designer, and only as the exact string. A trailing space or a JSON
// object leaves focus where it was.
TEST_F(BrowserFormTest, TheDesignersClickNoticeFocusesTheDockThatHoldsTheForm) {
  QWidget dock;
  auto* container = new QWidget(&dock);
  auto* other = new QWidget(&dock);
  auto* form = new TBrowserForm(container);
  dock.setFocusPolicy(Qt::StrongFocus);
  other->setFocusPolicy(Qt::StrongFocus);
  TFakeWebView& view = ShowWithBrowser(dock, form);

  struct TCase {
    bool IsRuntime;
    std::optional<QString> AsString;
    QString Json;
    bool Focuses;
  };
  const QString notice = QStringLiteral("kvo-webbrowser-clicked");
  for (const TCase& c : {TCase{false, notice, QStringLiteral("\"kvo-webbrowser-clicked\""), true},
                         TCase{true, notice, QStringLiteral("\"kvo-webbrowser-clicked\""), false},
                         TCase{false, QStringLiteral("kvo-webbrowser-clicked "), {}, false},
                         TCase{false, std::nullopt, QStringLiteral("{\"id\":10001}"), false}}) {
    SCOPED_TRACE(c.Json.toStdString());
    // Focus is moved to the other box first, so a dock with focus afterwards proves the notice
    // moved it.
    other->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return other->hasFocus(); }));
    form->SetIsRuntime(c.IsRuntime);
    TWebMessage message;
    message.WebMessageAsString = c.AsString;
    message.WebMessageAsJson = c.Json;
    message.FromAppFiles = true;
    view.OnWebMessageReceived(message);
    // Lets the focus change be delivered before it is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(dock.hasFocus(), c.Focuses);
  }
}

// The notice comes from the page's process after the click it reports: when the user has
// pressed the mouse on another box since, the focus stays in that box.
TEST_F(BrowserFormTest, AClickNoticeThatComesAfterAPressElsewhereLeavesTheFocusThere) {
  QWidget dock;
  dock.resize(400, 300);
  // The layout gives both the page's container and the prompt box an area the mouse clicks can
  // hit.
  auto* layout = new QVBoxLayout(&dock);
  auto* container = new QWidget(&dock);
  auto* prompt = new QWidget(&dock);
  layout->addWidget(container, 1);
  layout->addWidget(prompt);
  prompt->setMinimumHeight(40);
  auto* form = new TBrowserForm(container);
  dock.setFocusPolicy(Qt::StrongFocus);
  prompt->setFocusPolicy(Qt::StrongFocus);
  TFakeWebView& view = ShowWithBrowser(dock, form);
  QWidget* page = view.Widget();
  ASSERT_TRUE(page && form->isAncestorOf(page));
  // Click focus lets a press on the page take focus, like a press on the prompt box.
  page->setFocusPolicy(Qt::ClickFocus);
  TWebMessage notice;
  notice.WebMessageAsString = QStringLiteral("kvo-webbrowser-clicked");
  notice.WebMessageAsJson = QStringLiteral("\"kvo-webbrowser-clicked\"");
  notice.FromAppFiles = true;

  struct TCase {
    const char* Name;
    std::vector<QWidget*> Presses;
    QWidget* Focused;
  };
  // Trace: pressing the prompt and then the page leaves the page as the latest press, so the
  // notice moves focus to the dock. Pressing the page and then the prompt leaves focus on the
  // prompt.
  for (const TCase& c : {TCase{"the click on the page is the latest", {prompt, page}, &dock},
                         TCase{"the prompt box was pressed since", {page, prompt}, prompt}}) {
    SCOPED_TRACE(c.Name);
    for (QWidget* pressed : c.Presses) QTest::mouseClick(pressed, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return c.Presses.back()->hasFocus(); }));
    view.OnWebMessageReceived(notice);
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.Focused->hasFocus()) << QApplication::focusWidget();
  }
}

// Once the host has set a handler, every message goes to it unchanged, and the form does nothing
// of its own with it.
TEST_F(BrowserFormTest, AHostsMessageHandlerTakesThePlaceOfTheFormsOwn) {
  std::vector<TWebMessage> received;
  FForm->OnWebMessageReceived = [&](const TWebMessage& Message) { received.push_back(Message); };
  TFakeWebView& view = CreateBrowser();
  TWebMessage message;
  message.WebMessageAsJson = QStringLiteral("{\"id\":10001,\"uuid\":\"u\",\"data\":{}}");
  view.OnWebMessageReceived(message);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].WebMessageAsJson, message.WebMessageAsJson);
}

// Here the host hands the message on to the form's bridge. The answer, which may come later, is
// posted back through the same fake view and carries the request's uuid.
TEST_F(BrowserFormTest, TheBridgeAnswersThroughTheFormsBrowser) {
  FForm->SetWithExternal(true);
  FForm->OnWebMessageReceived = [this](const TWebMessage& Message) {
    FForm->ExternalWebMessageReceived(Message);
  };
  TFakeWebView& view = CreateBrowser();
  TWebMessage message;
  message.WebMessageAsJson = QStringLiteral("{\"id\":10002,\"uuid\":\"u-1\",\"data\":{}}");
  message.FromAppFiles = true;
  message.Source = QStringLiteral("file:///index.html");
  view.OnWebMessageReceived(message);
  ASSERT_TRUE(WaitUntil([&] { return !view.Posted.isEmpty(); }));
  EXPECT_TRUE(view.Posted[0].contains(QStringLiteral("\"u-1\""))) << view.Posted[0].toStdString();
}

// Without a browser, a script is dropped and the title is empty. With one, the title comes from
// the view and each title event reaches the host once.
TEST_F(BrowserFormTest, TitleAndScriptsGoThroughToTheBrowser) {
  // Without a browser there is nothing to ask or run.
  FForm->ExecuteScript(QStringLiteral("kvo.events.onCloseQuery();"));
  EXPECT_EQ(FForm->DocumentTitle(), QString());

  int titleChanges = 0;
  FForm->OnDocumentTitleChanged = [&] { ++titleChanges; };
  TFakeWebView& view = CreateBrowser();
  view.Title = QStringLiteral("Page title");
  view.OnDocumentTitleChanged();
  EXPECT_EQ(titleChanges, 1);
  EXPECT_EQ(FForm->DocumentTitle(), QStringLiteral("Page title"));
  FForm->ExecuteScript(QStringLiteral("kvo.events.onCloseQuery();"));
  EXPECT_EQ(view.Executed, QStringList{QStringLiteral("kvo.events.onCloseQuery();")});
}

// The file handler is installed and removed as HandleRequests changes, even after the browser
// exists. It serves files from the app folder with a MIME type, and gives no response for a
// missing file.
TEST_F(BrowserFormTest, FileServingFollowsHandleRequests) {
  const QString folder = NewTempDir(QStringLiteral("app"));
  WriteFileBytes(folder + QStringLiteral("index.html"), "<p>app</p>");
  FForm->SetAppDirPath(folder);
  TFakeWebView& view = CreateBrowser();
  EXPECT_FALSE(view.FileHandler);

  FForm->SetHandleRequests(true);
  ASSERT_TRUE(view.FileHandler);
  const auto response = view.FileHandler(QStringLiteral("file:///index.html"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->MIMEType, QStringLiteral("text/html; charset=utf-8"));
  EXPECT_EQ(response->Content, QByteArray("<p>app</p>"));
  EXPECT_FALSE(view.FileHandler(QStringLiteral("file:///missing.html")).has_value());

  FForm->SetHandleRequests(false);
  EXPECT_FALSE(view.FileHandler);
}

// The form sits as the central widget of a main window, so a full screen request changes that
// top-level window's state. Both changes are reported in order.
TEST_F(BrowserFormTest, ElementFullScreenTakesTheHostWindowAndGivesItBack) {
  QMainWindow host;
  auto* form = new TBrowserForm();
  host.setCentralWidget(form);
  host.resize(500, 400);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  std::vector<bool> changes;
  form->OnFullScreenChanged = [&](bool FullScreen) { changes.push_back(FullScreen); };
  ASSERT_TRUE(FLoader.StartAndWait());
  form->InitializeBrowser();
  ASSERT_EQ(FViews.size(), 1u);

  FViews[0]->OnFullScreenRequested(true);
  EXPECT_TRUE(host.windowState() & Qt::WindowFullScreen);
  FViews[0]->OnFullScreenRequested(false);
  EXPECT_FALSE(host.windowState() & Qt::WindowFullScreen);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// With a parent the form has a frame and fills the parent's whole rectangle, without a layout. It
// follows the parent's resizes and refits to a new parent when reparented.
TEST_F(BrowserFormTest, AChildFormFillsAParentWithoutALayout) {
  QWidget host;
  host.resize(300, 200);
  auto* form = new TBrowserForm(&host);
  EXPECT_FALSE(form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form->geometry(), host.rect());
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  host.resize(640, 480);
  EXPECT_EQ(form->geometry(), QRect(0, 0, 640, 480));

  QWidget other;
  other.resize(120, 90);
  form->setParent(&other);
  EXPECT_EQ(form->geometry(), QRect(0, 0, 120, 90));
}

}  // namespace
