// The design browser form's own logic over a view without the engine: the document script it
// hands over, the settings, the progress bar, further windows, permissions and the messages it
// acts on.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "browser/FakeWebView.h"
#include "browser/bridge/BridgeScript.h"
#include "designer/ai/DesignBrowserForm.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "platform/webview/AppScheme.h"
#include "platform/webview/EngineLoaderTests.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

using Lumetra::Designer::TDesignBrowserForm;
using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

// Installs a web view factory so that each InitializeBrowser call receives a fresh TFakeWebView.
// Its raw pointer is kept in FViews, while ownership leaves with the returned unique_ptr, so each
// pointer is usable only while the form that received it lives.
class DesignBrowserFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWebViewFactory([this] {
      auto view = std::make_unique<TFakeWebView>();
      FViews.push_back(view.get());
      return view;
    });
  }
  // Clears the factory so that no later test calls a lambda that captured this destroyed fixture.
  void TearDown() override { SetWebViewFactory({}); }

  TRecordingMessageDialogs FDialogs;
  TTestLoader FLoader;
  std::vector<TFakeWebView*> FViews;
};

TEST_F(DesignBrowserFormTest, EveryDocumentGetsCallOnlyAndTheBlockersEachAfterACarriageReturn) {
  // The parts of the added script are joined by a lone carriage return (char 13), while
  // DesignJavascript itself breaks its first line with CR LF, so both separators are spelled out
  // exactly.
  const QString cr(QChar(13));
  const QString call = Lumetra::Browser::TBridgeScript::CallMember();
  ASSERT_FALSE(call.isEmpty());
  // DesignJavascript puts only the bridge's call member into the window.kvo object, so the page
  // gets nothing else from the bridge.
  EXPECT_EQ(TDesignBrowserForm::DesignJavascript(),
            QStringLiteral("window.kvo = {\r\n") + call + QStringLiteral("};"));
  // The expected script has four parts: the design script runs only where
  // MessagingDocumentCondition holds, drag-over and drop get their default action cancelled, and
  // every click posts the click notice back to the host.
  const QString expected =
      cr + QStringLiteral("if (") + MessagingDocumentCondition() + QStringLiteral(") {") + cr +
      TDesignBrowserForm::DesignJavascript() + cr + QStringLiteral("}") + cr +
      QStringLiteral(
          "window.addEventListener(\"dragover\", function(e){e.preventDefault();},false);") +
      cr +
      QStringLiteral(
          "window.addEventListener(\"drop\", function(e){e.preventDefault();}, false);") +
      cr +
      QStringLiteral(
          "window.addEventListener(\"click\", function () "
          "{window.chrome.webview.postMessage(\"kvo-webbrowser-clicked\");});");

  ASSERT_TRUE(FLoader.StartAndWait());
  TDesignBrowserForm form;
  form.InitializeBrowser();
  ASSERT_EQ(FViews.size(), 1u);
  // Exactly one script is registered, and it is the whole joined string rather than one entry per
  // part.
  EXPECT_EQ(FViews[0]->Scripts, QStringList{expected});
}

TEST_F(DesignBrowserFormTest, TheBrowserGetsTheDesignersSettingsAndTheStartPage) {
  ASSERT_TRUE(FLoader.StartAndWait());
  // Both debug values are run, and only AreDevToolsEnabled may follow the flag; every other
  // setting must come out the same.
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    // The previous iteration's form is gone, so its pointer would dangle; clearing lets the size
    // check count only this form's view.
    FViews.clear();
    TDesignBrowserForm form;
    // Before the setters run, debugging is off and no start page is set.
    EXPECT_FALSE(form.AllowDebug());
    EXPECT_TRUE(form.StartPageURL().isEmpty());
    form.SetAllowDebug(debug);
    form.SetStartPageURL(QStringLiteral("file:///chat/index.html"));
    form.SetLocalFileFolders(QStringList{QStringLiteral("/chat/")});
    form.InitializeBrowser();
    ASSERT_EQ(FViews.size(), 1u);
    // The settings are applied once, as a single record.
    ASSERT_EQ(FViews[0]->Settings.size(), 1u);
    const TWebViewSettings& s = FViews[0]->Settings[0];
    EXPECT_TRUE(s.IsScriptEnabled && s.IsWebMessageEnabled && s.IsBuiltInErrorPageEnabled &&
                s.AreDefaultScriptDialogsEnabled);
    EXPECT_EQ(s.AreDevToolsEnabled, debug);
    EXPECT_FALSE(s.IsZoomEnabled || s.AreDefaultContextMenusEnabled || s.IsStatusBarEnabled ||
                 s.IsGeneralAutofillEnabled || s.IsPasswordAutosaveEnabled ||
                 s.AreBrowserAcceleratorKeysEnabled);
    EXPECT_EQ(s.LocalFileFolders, std::optional<QStringList>(QStringList{"/chat/"}));
    // Initialization navigates to the start page exactly once.
    EXPECT_EQ(FViews[0]->Navigated, QStringList{QStringLiteral("file:///chat/index.html")});
  }
}

TEST_F(DesignBrowserFormTest, WithoutAStartPageTheBrowserStaysBlankUntilItNavigates) {
  ASSERT_TRUE(FLoader.StartAndWait());
  TDesignBrowserForm form;
  form.InitializeBrowser();
  ASSERT_EQ(FViews.size(), 1u);
  EXPECT_TRUE(FViews[0]->Navigated.isEmpty());
  form.Navigate(QStringLiteral("file:///later.html"));
  EXPECT_EQ(FViews[0]->Navigated, QStringList{QStringLiteral("file:///later.html")});
}

TEST_F(DesignBrowserFormTest, TheProgressBarShowsUntilTheFirstPageForGood) {
  ASSERT_TRUE(FLoader.StartAndWait());
  TDesignBrowserForm form;
  // The progress bar is visible from construction, before any view exists.
  EXPECT_FALSE(form.ProgressBar()->isHidden());
  form.InitializeBrowser();
  TFakeWebView& view = *FViews.at(0);
  ASSERT_TRUE(view.OnNavigationCompleted);
  // The first completed navigation hides the bar even when it failed.
  view.OnNavigationCompleted(false);
  EXPECT_TRUE(form.ProgressBar()->isHidden());
  // A later navigation start must not bring the bar back. The starting handler may be unset, hence
  // the check before calling it.
  if (view.OnNavigationStarting) view.OnNavigationStarting();
  view.OnNavigationCompleted(true);
  EXPECT_TRUE(form.ProgressBar()->isHidden());
}

TEST_F(DesignBrowserFormTest, NoFurtherWindowOpensAndNoPermissionIsGranted) {
  ASSERT_TRUE(FLoader.StartAndWait());
  TDesignBrowserForm form;
  form.InitializeBrowser();
  TFakeWebView& view = *FViews.at(0);
  // A local file, a remote page and about:blank each come back with Handled set, so the address
  // plays no part.
  for (const char* address : {"file:///chat/other.html", "https://example.com/", "about:blank"}) {
    SCOPED_TRACE(address);
    TNewWindowRequest request;
    request.Address = QLatin1String(address);
    ASSERT_TRUE(view.OnNewWindowRequested);
    view.OnNewWindowRequested(request);
    EXPECT_TRUE(request.Handled);
  }
  TPermissionRequest permission;
  permission.Origin = QStringLiteral("null");
  permission.Kind = TPermissionKind::Camera;
  // If the form sets no permission handler, the request keeps its default, which must also be a
  // refusal.
  if (view.OnPermissionRequested) view.OnPermissionRequested(permission);
  EXPECT_FALSE(permission.Allow);
}

TEST_F(DesignBrowserFormTest, OnlyTheClickNoticeFocusesTheControlAroundItsParent) {
  ASSERT_TRUE(FLoader.StartAndWait());
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  auto* host = new QWidget(&window);
  host->setFocusPolicy(Qt::StrongFocus);
  auto* container = new QWidget(host);
  layout->addWidget(edit);
  layout->addWidget(host);
  // The form's parent is container, which sits inside host. Host is the widget with StrongFocus
  // that should get focus. Qt parenting makes window own everything, so nothing is deleted by
  // hand.
  auto* form = new TDesignBrowserForm(container);
  form->InitializeBrowser();
  window.show();
  TFakeWebView& view = *FViews.at(0);
  struct TCase {
    const char* Name;
    QString Json;
    std::optional<QString> AsString;
    bool Focuses;
  };
  // Only a message whose string form is exactly the notice focuses. The notice inside a JSON
  // object, a different string, or a call with no string form must leave focus where it was.
  const TCase cases[] = {
      {"a call", R"({"id":1,"uuid":"u","data":{}})", std::nullopt, false},
      {"the notice as JSON inside an object", R"({"data":"kvo-webbrowser-clicked"})", std::nullopt,
       false},
      {"another string", R"("clicked")", QStringLiteral("clicked"), false},
      {"the click notice", R"("kvo-webbrowser-clicked")", QStringLiteral("kvo-webbrowser-clicked"),
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Focus goes back to the line edit before each message, so a case that focuses cannot make the
    // next case pass.
    edit->setFocus();
    TWebMessage message;
    message.WebMessageAsJson = c.Json;
    message.WebMessageAsString = c.AsString;
    view.OnWebMessageReceived(message);
    EXPECT_EQ(window.focusWidget() == host, c.Focuses);
  }
}

}  // namespace
