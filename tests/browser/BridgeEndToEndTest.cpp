// The script bridge end to end in the real engine (headless): app pages call the host through
// window.kvo and get their replies; pages that are not the app's get none.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <memory>
#include <optional>

#include "BuildSettings.h"
#include "browser/AppArchive.h"
#include "browser/BrowserForm.h"
#include "browser/BrowserFormTests.h"
#include "browser/PageServer.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/webview/AppScheme.h"
#include "shared/TestArchive.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"
#include "support/WebEngineTests.h"

using Lumetra::Browser::TAppArchive;
using Lumetra::Browser::TAppArchiveResult;
using Lumetra::Browser::TBrowserForm;
using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

// The start page records what its own calls resolve to.
const QByteArray StartPage =
    "<!DOCTYPE html><html><head><title>Start</title><script>"
    "window.results = {};"
    "kvo.hello().then(function (v) { results.hello = v; });"
    "kvo.isRuntime().then(function (v) { results.isRuntime = v; });"
    "</script></head><body>start</body></html>";

class BridgeEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("WEBVIEW2_USER_DATA_FOLDER", NewTempDir(QStringLiteral("userdata")).toUtf8());
    ASSERT_TRUE(FLoader.StartAndWait());
    // The form as the runtime and the preview host it: the bridge script in every document,
    // the app's files served, the bridge's handler in place of the form's own.
    FForm = std::make_unique<TBrowserForm>();
    FForm->SetWithExternal(true);
    FForm->SetHandleRequests(true);
    // Counts what reaches the bridge, then hands it on.
    FForm->OnWebMessageReceived = [this](const TWebMessage& Message) {
      ++FMessagesReceived;
      FForm->ExternalWebMessageReceived(Message);
    };
    FForm->InitializeBrowser();
    ASSERT_NE(FForm->Browser(), nullptr);
    FPage = std::make_unique<TFormPage>(*FForm);
    FForm->resize(400, 300);
    FForm->show();
  }

  // The form in runtime mode, serving the app from an archive.
  void ServeFromArchive() {
    ASSERT_EQ(FArchive.Open(MakeArchive({{QStringLiteral("site/index.html"), StartPage}}),
                            Lumetra::Shared::GetArchivePassword()),
              TAppArchiveResult::Success);
    FForm->SetExeZip(&FArchive);
    FForm->SetAppDirName(QStringLiteral("site"));
    FForm->SetAppDirPath(NewTempDir(QStringLiteral("appdir")));
  }

  // The form as the designer's preview: the app's folder, no archive.
  void ServeFromFolder() {
    const QString folder = NewTempDir(QStringLiteral("preview"));
    WriteFileBytes(folder + QStringLiteral("index.html"), StartPage);
    FForm->SetAppDirPath(folder);
  }

  bool Open(const QString& Address) { return FPage->Open(Address); }
  QString Evaluate(const QString& Script) { return FPage->Evaluate(Script); }
  QString WaitForValue(const QString& Script) { return FPage->WaitForValue(Script); }

  QString Version() const {
    return QStringLiteral("\"%1\"").arg(
        QString::fromUtf8(Lumetra::Shared::BuildSettings::ProductVersion));
  }

  TRecordingMessageDialogs FDialogs;
  TTestLoader FLoader;
  TAppArchive FArchive;
  std::unique_ptr<TBrowserForm> FForm;
  std::unique_ptr<TFormPage> FPage;
  int FMessagesReceived = 0;
};

TEST_F(BridgeEndToEndTest, AnArchivePageGetsTheVersionAndRunsAtRuntime) {
  ServeFromArchive();
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  EXPECT_EQ(WaitForValue(QStringLiteral("window.results.hello")), QStringLiteral("\"2026.10\""));
  EXPECT_EQ(WaitForValue(QStringLiteral("window.results.isRuntime")), QStringLiteral("true"));
}

TEST_F(BridgeEndToEndTest, AFolderPreviewIsNotTheRuntime) {
  ServeFromFolder();
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  EXPECT_EQ(WaitForValue(QStringLiteral("window.results.hello")), Version());
  EXPECT_EQ(WaitForValue(QStringLiteral("window.results.isRuntime")), QStringLiteral("false"));
}

TEST_F(BridgeEndToEndTest, TwoCallsInFlightResolveTheirOwnPromises) {
  ServeFromArchive();
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  // Both requests are posted before either reply comes back.
  Evaluate(
      QStringLiteral("Promise.all([kvo.isRuntime(), kvo.hello()])"
                     ".then(function (v) { window.both = v; }); 0"));
  EXPECT_EQ(WaitForValue(QStringLiteral("window.both")),
            QStringLiteral("[true,%1]").arg(Version()));
}

TEST_F(BridgeEndToEndTest, ARuntimeOnlyCallInThePreviewShowsTheNoticeAndGetsNoReply) {
  ServeFromFolder();
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  Evaluate(
      QStringLiteral("window.setSizeSettled = false;"
                     "kvo.window.setSize({top: 10, left: 20, width: 300, height: "
                     "200}).then(function () { setSizeSettled = true; },"
                     " function () { setSizeSettled = true; }); 0"));
  ASSERT_TRUE(WaitUntil([&] { return !FDialogs.Texts().isEmpty(); }));
  EXPECT_EQ(FDialogs.Texts(),
            QStringList{QStringLiteral("Calls to kvo.window.setSize() works only at runtime.")});
  // A call made after it is answered, and the first stays pending.
  Evaluate(QStringLiteral("kvo.hello().then(function (v) { window.after = v; }); 0"));
  EXPECT_EQ(WaitForValue(QStringLiteral("window.after")), Version());
  EXPECT_EQ(Evaluate(QStringLiteral("window.setSizeSettled")), QStringLiteral("false"));
}

TEST_F(BridgeEndToEndTest, ACallIsAnsweredWhileTheDialogOfAnotherCallIsOpen) {
  ServeFromFolder();
  ASSERT_TRUE(Open(QStringLiteral("file:///index.html")));
  std::optional<QString> answeredWhileOpen;
  FDialogs.OnShow = [&] {
    FDialogs.OnShow = nullptr;
    Evaluate(QStringLiteral("kvo.hello().then(function (v) { window.during = v; }); 0"));
    answeredWhileOpen = WaitForValue(QStringLiteral("window.during"));
  };
  // The notice of this call is the dialog that stays open while the next call is made.
  Evaluate(
      QStringLiteral("window.setSizeSettled = false;"
                     "kvo.window.setSize({top: 10, left: 20, width: 300, height: "
                     "200}).then(function () { setSizeSettled = true; },"
                     " function () { setSizeSettled = true; }); 0"));
  ASSERT_TRUE(WaitUntil([&] { return answeredWhileOpen.has_value(); }));
  EXPECT_EQ(*answeredWhileOpen, Version());
  EXPECT_EQ(Evaluate(QStringLiteral("window.setSizeSettled")), QStringLiteral("false"));
}

TEST_F(BridgeEndToEndTest, APageFromALocalServerGetsNoReplyAndRunsNothing) {
  ServeFromFolder();
  // The page has neither window.kvo nor the messaging object nor the channel; it writes its
  // requests to the messaging's own document events by hand and listens there for a reply.
  TPageServer server(
      "<!DOCTYPE html><html><head><script>"
      "window.results = {had: [typeof window.kvo, typeof (window.chrome && "
      "window.chrome.webview), typeof window.qt].join()};"
      "document.addEventListener('kvo-webview-message', function (e) { results.reply = e.detail; "
      "}, true);"
      "function post(v) { var t = JSON.stringify(v);"
      "  document.dispatchEvent(new CustomEvent('kvo-webview-post', "
      "{detail: 'j' + t.length + ':' + t})); }"
      "post({id: 10001, uuid: 'u1', data: {}});"
      "post({id: 60010, uuid: 'u2', data: {top: 10, left: 20, width: 300, height: 200}});"
      "</script></head><body>remote</body></html>");
  ASSERT_TRUE(Open(server.Address()));
  ASSERT_TRUE(WaitUntil([&] { return FMessagesReceived >= 2; }));
  // Time for a reply or a notice, had either been sent.
  WaitUntil([] { return false; }, 1000);
  EXPECT_EQ(Evaluate(QStringLiteral("window.results.had")),
            QStringLiteral("\"undefined,undefined,undefined\""));
  EXPECT_EQ(Evaluate(QStringLiteral("typeof window.results.reply")),
            QStringLiteral("\"undefined\""));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join('\n').toStdString();
}

}  // namespace
