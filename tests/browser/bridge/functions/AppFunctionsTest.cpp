// kvo.app through the real dispatcher with a window host.
#include <QCoreApplication>
#include <QPointer>

#include "FormBridgeTestBench.h"
#include "shared/AppSettingsFile.h"

using Lumetra::Browser::TBrowserExternalModule;
using Lumetra::Tests::Request;
using Lumetra::Tests::Success;
using Lumetra::Tests::TBridgeTest;
using Lumetra::Tests::TFormBridgeTest;
using Lumetra::Tests::TMode;

namespace {

using AppFunctionsTest = TBridgeTest;

// app.close fires the close request once in both modes (the host decides what it means), is
// never answered, shows no notice, and leaves the window to the host's own handler.
TEST_F(AppFunctionsTest, CloseFiresTheCloseRequestAndNeverReplies) {
  for (const TMode mode : {TMode::Runtime, TMode::Designer}) {
    SetMode(Module, mode);
    std::vector<TBrowserExternalModule*> senders;
    Module.OnAppCloseRequest = [&senders](TBrowserExternalModule* Sender) {
      senders.push_back(Sender);
    };
    Send(R"({"id": 50001, "uuid": "c1", "data": {"x": [1]}})");
    EXPECT_EQ(senders, std::vector<TBrowserExternalModule*>{&Module});
  }
  // Without a close request set, nothing happens either.
  Module.OnAppCloseRequest = nullptr;
  Send(R"({"id": 50001, "uuid": "c2", "data": {}})");
  EXPECT_TRUE(Posted.empty());
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
}

// The runtime host frees the browser, and with it the module, inside the close request: the
// call ends there, and the messages the module had queued are dropped.
TEST_F(AppFunctionsTest, CloseMayFreeTheModule) {
  auto* doomed = new TBrowserExternalModule;
  Wire(*doomed);
  SetMode(*doomed, TMode::Runtime);
  QPointer<TBrowserExternalModule> watch(doomed);
  int requests = 0;
  doomed->OnAppCloseRequest = [&requests](TBrowserExternalModule* Sender) {
    ++requests;
    delete Sender;
  };
  doomed->BrowserWebMessageReceived(Message(R"({"id": 50001, "uuid": "c1", "data": {}})"));
  doomed->BrowserWebMessageReceived(Message(R"({"id": 10001, "uuid": "h1", "data": {}})"));
  QCoreApplication::processEvents();
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(watch.isNull());
  EXPECT_TRUE(Posted.empty());
}

using AppWindowFunctionsTest = TFormBridgeTest;

// Full screen is no border and maximized; leaving it gives the normal state and the border of
// the app setting, whatever border the page set meanwhile. Entering twice, or leaving when out
// of it, does nothing. No call replies but inFullscreen.
TEST_F(AppWindowFunctionsTest, FullScreenEntersOnceAndLeavesToTheSettingsBorder) {
  SetMode(Module, TMode::Runtime);
  Lumetra::Shared::TAppSettings settings;
  settings.WindowBorder = 1;
  struct TStep {
    int Id;
    QString Data;
    QString Reply;
    QStringList Calls;
  };
  const auto run = [this](const std::vector<TStep>& Steps) {
    for (const TStep& step : Steps) {
      SCOPED_TRACE(Request(step.Id, step.Data).toStdString());
      Host.Calls.clear();
      EXPECT_EQ(Ask(Request(step.Id, step.Data)), step.Reply);
      EXPECT_EQ(Host.Calls, step.Calls);
    }
  };
  Module.SetProjectINI(&settings);
  run({
      {50002, "{}", Success("false"), {}},
      {50004, "{}", "", {}},
      {50003, "{}", "", {"SetWindowBorder 0", "SetWindowState 2"}},
      {50002, "{}", Success("true"), {}},
      {50003, "{}", "", {}},
      {60012, R"({"border": "dialog"})", "", {"SetWindowBorder 3"}},
      {50004, "{}", "", {"SetWindowState 0", "SetWindowBorder 1"}},
      {50002, "{}", Success("false"), {}},
      {50004, "{}", "", {}},
  });
  // Without the app settings the border is the sizeable one; a start in full screen (the
  // host sets the state) is left the same way.
  Module.SetProjectINI(nullptr);
  Module.SetInFullscreen(true);
  run({
      {50004, "{}", "", {"SetWindowState 0", "SetWindowBorder 2"}},
  });
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(AppWindowFunctionsTest, GetArgsListsTheHostsCommandLine) {
  SetMode(Module, TMode::Runtime);
  EXPECT_EQ(Ask(Request(50005)), Success(R"(["\/opt\/app\/app","--x"])"));
  Host.FArguments = {"/opt/my app/app", R"(say "hi")", "", R"(C:\dir)"};
  EXPECT_EQ(Ask(Request(50005, R"({"x": [1]})")),
            Success(R"(["\/opt\/my app\/app","say \"hi\"","",)"
                    R"("C:\\dir"])"));
  Host.FArguments = {};
  EXPECT_EQ(Ask(Request(50005)), Success("[]"));
}

// The runtime-only functions show their notice in the designer preview and leave the window;
// inFullscreen answers false there.
TEST_F(AppWindowFunctionsTest, TheDesignerPreviewShowsTheNotices) {
  SetMode(Module, TMode::Designer);
  for (const auto& [id, name] : {std::pair{50003, "enterFullscreen"},
                                 std::pair{50004, "exitFullscreen"}, std::pair{50005, "getArgs"}}) {
    SCOPED_TRACE(name);
    Dialogs.Shown.clear();
    EXPECT_EQ(Ask(Request(id)), "");
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Text,
              QStringLiteral("Calls to kvo.app.%1() works only at runtime.").arg(name));
  }
  EXPECT_EQ(Ask(Request(50002)), Success("false"));
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
  EXPECT_FALSE(Module.InFullscreen());
}

// navigate: the url is required; before the browser exists it becomes the start page of the
// browser then created, after that the browser opens it (its window shown or not). In both
// modes.
TEST_F(AppWindowFunctionsTest, NavigateOpensTheAddressInTheFormsBrowser) {
  const QString missing = R"({"uuid": "u1", "success": false, "result": "Missing url"})";
  for (const TMode mode : {TMode::Runtime, TMode::Designer}) {
    SetMode(Module, mode);
    for (const char* data : {"{}", R"({"url": ""})", R"({"url": null})"})
      EXPECT_EQ(Ask(Request(50006, data)), missing) << data;
    EXPECT_EQ(Ask(Request(50006, R"({"url": [1]})")), "");
  }
  EXPECT_TRUE(Views.empty());

  SetMode(Module, TMode::Runtime);
  EXPECT_EQ(Ask(Request(50006, R"({"url": "file:///first.html"})")), Success("true"));
  ASSERT_EQ(Views.size(), 1u);
  EXPECT_EQ(Form->StartPageURL(), "file:///first.html");
  EXPECT_EQ(Views[0]->Navigated, QStringList{"file:///first.html"});
  // The address is not checked.
  SetMode(Module, TMode::Designer);
  EXPECT_EQ(Ask(Request(50006, R"({"url": "https://example.org/?a=\"b\""})")), Success("true"));
  EXPECT_EQ(Views[0]->Navigated,
            QStringList({"file:///first.html", R"(https://example.org/?a="b")"}));
  ASSERT_FALSE(Form->isVisible());
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
  EXPECT_TRUE(Dialogs.Shown.empty());
}

}  // namespace
