// kvo.app through the real dispatcher with a window host.
#include <QCoreApplication>
#include <QPointer>

#include "../BridgeTestBench.h"

using Lumetra::Browser::TBrowserExternalModule;
using Lumetra::Tests::TBridgeTest;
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

}  // namespace
