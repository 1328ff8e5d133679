// The dispatcher: who is served, which messages are dropped, the designer's click notice, the
// runtime-only rule, dispatch from the event loop with nested modal loops, failures inside a
// handler, and relative paths.
#include <QCoreApplication>
#include <functional>
#include <stdexcept>
#include <vector>

#include "BridgeTestBench.h"
#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeFunctions.h"
#include "browser/bridge/BridgeReply.h"

using Lumetra::Browser::TBridgeAnswer;
using Lumetra::Browser::TBridgeCall;
using Lumetra::Browser::TBridgeFunctionId;
using Lumetra::Browser::TBridgeReply;
using Lumetra::Browser::TBrowserExternalModule;
using Lumetra::Platform::TMessageButton;
using Lumetra::Platform::TMessageButtons;
using Lumetra::Platform::TMessageKind;
using Lumetra::Tests::RunModalLoop;
using Lumetra::Tests::TBridgeTest;
using Lumetra::Tests::TBridgeWarnings;
using Lumetra::Tests::TMode;

namespace {

const QString AppOrigin = Lumetra::Tests::BridgeAppOrigin;

using BrowserExternalModuleTest = TBridgeTest;

TEST_F(BrowserExternalModuleTest, DispatchWaitsForTheEventLoop) {
  Module.BrowserWebMessageReceived(Message(R"({"id": 10001, "uuid": "a1", "data": {}})"));
  EXPECT_TRUE(Posted.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(Posted.size(), 1u);

  // A message the browser hands over from the event loop already is dispatched at once.
  Lumetra::Browser::TBridgeMessage fromLoop = Message(R"({"id": 10001, "uuid": "a2", "data": {}})");
  fromLoop.FromEventLoop = true;
  Module.BrowserWebMessageReceived(fromLoop);
  EXPECT_EQ(Posted.size(), 2u);
}

TEST_F(BrowserExternalModuleTest, OnlyTheAppsOwnDocumentsAreServed) {
  const QString hello = R"({"id": 10001, "uuid": "a1", "data": {}})";
  const QString setSize = R"({"id": 60010, "uuid": "a2", "data": {}})";
  for (const TMode mode : {TMode::Runtime, TMode::Designer}) {
    SetMode(Module, mode);
    for (const QString& request : {hello, setSize}) {
      Send(request, QStringLiteral("https://example.com"));
      Send(request, QStringLiteral("kvo-app://app.example.com"));
      Send(request, QString());
      // A document of the app's origin that is not the app's own (a frame).
      Send(request, AppOrigin, false);
    }
  }
  // The designer's click notice is honoured for the app's documents only, too.
  bool focused = false;
  Module.FocusBrowser = [&focused] { focused = true; };
  Send(R"("kvo-webbrowser-clicked")", QStringLiteral("https://example.com"));
  EXPECT_FALSE(focused);
  // A module whose host has not told it the app's origin serves nobody.
  TBrowserExternalModule unwired;
  unwired.PostWebMessageAsJson = [this](const QString& Json, const QString&) {
    Posted.push_back(Json);
  };
  unwired.BrowserWebMessageReceived(Message(hello, QString()));
  unwired.BrowserWebMessageReceived(Message(hello));
  QCoreApplication::processEvents();

  EXPECT_TRUE(Posted.empty());
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(BrowserExternalModuleTest, MalformedRequestsGetNoReply) {
  const QString requests[] = {
      QString(),
      R"(not json)",
      R"({"id": 10001, "uuid": "a1", "data": {}} {})",
      R"([{"id": 10001, "uuid": "a1", "data": {}}])",
      R"("hello")",
      R"({"id": 10001, "uuid": "a1"})",
      R"({"uuid": "a1", "data": {}})",
      R"({"id": 10001, "data": {}})",
      R"({"id": 10001, "uuid": "a1", "data": []})",
      R"({"id": 10001, "uuid": "a1", "data": "x"})",
      R"({"id": 10001, "uuid": "a1", "data": null})",
      R"({"id": 10001, "uuid": {"v": "a1"}, "data": {}})",
      R"({"id": 10001, "uuid": ["a1"], "data": {}})",
      R"({"id": [10001], "uuid": "a1", "data": {}})",
      R"({"id": 10001.5, "uuid": "a1", "data": {}})",
      R"({"id": 10001.0, "uuid": "a1", "data": {}})",
      R"({"id": "hello", "uuid": "a1", "data": {}})",
      R"({"id": true, "uuid": "a1", "data": {}})",
      R"({"id": 12345, "uuid": "a1", "data": {}})",
      R"({"id": 0, "uuid": "a1", "data": {}})",
      // The click notice means nothing in the runtime.
      R"("kvo-webbrowser-clicked")",
  };
  bool focused = false;
  Module.FocusBrowser = [&focused] { focused = true; };
  SetMode(Module, TMode::Runtime);
  for (const QString& request : requests) Send(request);
  SetMode(Module, TMode::Designer);
  for (const QString& request : requests) {
    if (request != QLatin1String(R"("kvo-webbrowser-clicked")")) Send(request);
  }
  EXPECT_TRUE(Posted.empty());
  EXPECT_FALSE(focused);
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(BrowserExternalModuleTest, DesignerClickNoticeFocusesTheBrowser) {
  int focused = 0;
  Module.FocusBrowser = [&focused] { ++focused; };
  SetMode(Module, TMode::Designer);
  Send(R"("kvo-webbrowser-clicked")");
  EXPECT_EQ(focused, 1);
  // Only the exact text.
  Send(R"("kvo-webbrowser-clicked ")");
  Send(R"("KVO-WEBBROWSER-CLICKED")");
  EXPECT_EQ(focused, 1);
  EXPECT_TRUE(Posted.empty());
}

TEST_F(BrowserExternalModuleTest, RuntimeOnlyFunctionsShowTheirNoticeInTheDesigner) {
  SetMode(Module, TMode::Designer);
  Send(R"({"id": 60010, "uuid": "a1", "data": {"top": 1}})");
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text,
            QStringLiteral("Calls to kvo.window.setSize() works only at runtime."));
  EXPECT_EQ(Dialogs.Shown[0].Caption, QCoreApplication::applicationName());
  EXPECT_EQ(Dialogs.Shown[0].Kind, TMessageKind::Custom);
  EXPECT_EQ(Dialogs.Shown[0].Buttons, TMessageButtons(TMessageButton::Ok));
  // Twice called, twice shown; the notice comes before any member is looked at.
  Send(R"({"id": 60010, "uuid": "a2", "data": {}})");
  Send(R"({"id": 11001, "uuid": "a3", "data": {"x": {}}})");
  ASSERT_EQ(Dialogs.Shown.size(), 3u);
  EXPECT_EQ(Dialogs.Shown[1].Text,
            QStringLiteral("Calls to kvo.window.setSize() works only at runtime."));
  EXPECT_EQ(Dialogs.Shown[2].Text,
            QStringLiteral("Calls to kvo.system.logoff() works only at runtime."));
  EXPECT_TRUE(Posted.empty());
}

// A module whose dialogs.openFile stands for a handler showing a modal window: a nested event
// loop runs until the test closes it, then the handler replies.
class TModalModule : public TBrowserExternalModule {
 public:
  // Called when the modal window has opened; the window closes when `CloseWhen` holds.
  std::function<void()> WhileModal;
  std::function<bool()> CloseWhen;
  int Depth = 0;
  std::vector<int> DepthAtReply;

 protected:
  TBridgeAnswer RunHandler(TBridgeCall& Call) override {
    ++Depth;
    if (Call.Function().Id == TBridgeFunctionId::DialogsOpenFile) {
      if (WhileModal) WhileModal();
      RunModalLoop(CloseWhen);
      const TBridgeAnswer answer =
          Call.Succeed(TBridgeReply::TextResult(QStringLiteral("picked.txt")));
      DepthAtReply.push_back(Depth);
      --Depth;
      return answer;
    }
    const TBridgeAnswer answer = TBrowserExternalModule::RunHandler(Call);
    DepthAtReply.push_back(Depth);
    --Depth;
    return answer;
  }
};

TEST_F(BrowserExternalModuleTest, RequestsArrivingDuringAModalWindowAreAnsweredFirst) {
  TModalModule modal;
  Wire(modal);
  modal.SetExeZip(&Archive);
  modal.WhileModal = [&modal] {
    modal.BrowserWebMessageReceived(Message(R"({"id": 10002, "uuid": "second", "data": {}})"));
  };
  modal.CloseWhen = [this] { return !Posted.empty(); };
  modal.BrowserWebMessageReceived(Message(R"({"id": 20001, "uuid": "first", "data": {}})"));
  QCoreApplication::processEvents();

  ASSERT_EQ(Posted.size(), 2u);
  EXPECT_EQ(Posted[0], R"({"uuid": "second", "success": true, "result": true})");
  EXPECT_EQ(Posted[1], R"({"uuid": "first", "success": true, "result": "picked.txt"})");
  // The second reply was posted while the first handler was still running.
  EXPECT_EQ(modal.DepthAtReply, (std::vector<int>{2, 1}));
}

TEST_F(BrowserExternalModuleTest, RequestsArrivingDuringTheRuntimeOnlyNoticeAreAnswered) {
  SetMode(Module, TMode::Designer);
  Dialogs.OnShow = [this] {
    Dialogs.OnShow = nullptr;
    Module.BrowserWebMessageReceived(Message(R"({"id": 10001, "uuid": "b2", "data": {}})"));
    RunModalLoop([this] { return !Posted.empty(); });
    // Answered while the notice is still open.
    EXPECT_EQ(Posted.size(), 1u);
  };
  Send(R"({"id": 14001, "uuid": "b1", "data": {}})");
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text,
            QStringLiteral("Calls to kvo.trayMenu.showIcon() works only at runtime."));
  ASSERT_EQ(Posted.size(), 1u);
  EXPECT_EQ(Posted[0], R"({"uuid": "b2", "success": true, "result": "2026.10"})");
}

// A module whose files.fileExists fails inside its handler after a first step.
class TFailingModule : public TBrowserExternalModule {
 public:
  bool Started = false;

 protected:
  TBridgeAnswer RunHandler(TBridgeCall& Call) override {
    if (Call.Function().Id != TBridgeFunctionId::FilesFileExists)
      return TBrowserExternalModule::RunHandler(Call);
    Started = true;
    throw std::runtime_error("cannot read");
  }
};

TEST_F(BrowserExternalModuleTest, AFailureInsideAHandlerEndsTheRequestWithoutAReply) {
  TBridgeWarnings warnings;
  TFailingModule failing;
  Wire(failing);
  failing.BrowserWebMessageReceived(Message(R"({"id": 30001, "uuid": "a1", "data": {}})"));
  failing.BrowserWebMessageReceived(Message(R"({"id": 10001, "uuid": "a2", "data": {}})"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(failing.Started);
  // The failure reaches neither the page nor the event loop; the next request is served.
  ASSERT_EQ(Posted.size(), 1u);
  EXPECT_EQ(Posted[0], R"({"uuid": "a2", "success": true, "result": "2026.10"})");
  // It is logged, never swallowed silently.
  EXPECT_EQ(warnings.Texts,
            QStringList{QStringLiteral("kvo.files.fileExists() failed, no reply: cannot read")});
}

TEST_F(BrowserExternalModuleTest, MessagesOfADestroyedModuleAreDropped) {
  auto* doomed = new TBrowserExternalModule;
  Wire(*doomed);
  doomed->BrowserWebMessageReceived(Message(R"({"id": 10001, "uuid": "a1", "data": {}})"));
  delete doomed;
  QCoreApplication::processEvents();
  EXPECT_TRUE(Posted.empty());
}

TEST_F(BrowserExternalModuleTest, RelativePathsResolveAgainstTheAppFolder) {
  Module.SetAppDirPath(QStringLiteral("/opt/app/"));
  struct TCase {
    QString Path;
    QString Resolved;
  };
  const TCase cases[] = {
      {QStringLiteral("/var/data/x.bin"), QStringLiteral("/var/data/x.bin")},
      {QStringLiteral("data/x.bin"), QStringLiteral("/opt/app/data/x.bin")},
      {QStringLiteral("x.bin"), QStringLiteral("/opt/app/x.bin")},
      // No normalisation.
      {QStringLiteral("../up/x.bin"), QStringLiteral("/opt/app/../up/x.bin")},
      {QStringLiteral("a//b"), QStringLiteral("/opt/app/a//b")},
      {QString(), QStringLiteral("/opt/app/")},
      // A relative path written with the other system's separators.
      {QStringLiteral("data\\sub\\x.bin"), QStringLiteral("/opt/app/data/sub/x.bin")},
      {QStringLiteral("..\\up/x.bin"), QStringLiteral("/opt/app/../up/x.bin")},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Module.ResolvePath(c.Path), c.Resolved) << c.Path.toStdString();
}

}  // namespace
