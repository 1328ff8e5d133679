// What the bridge's tests share: a module wired as a browser host wires it (the app's origin,
// a reply hook that records every reply, a fake window host), message boxes and file dialogs
// recorded instead of shown, the bridge's warnings captured, and a nested event loop standing for a
// modal window.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "FakeBridgeHost.h"
#include "browser/AppArchive.h"
#include "browser/bridge/BrowserExternalModule.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/RecordingFileDialogs.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace Lumetra::Tests {

inline const QString BridgeAppOrigin = QStringLiteral("kvo-app://app");

// The warnings of the bridge's log ("lumetra.bridge") while it exists.
class TBridgeWarnings {
 public:
  TBridgeWarnings() {
    Current() = this;
    FPrevious = qInstallMessageHandler(&Handle);
  }
  ~TBridgeWarnings() {
    qInstallMessageHandler(FPrevious);
    Current() = nullptr;
  }
  TBridgeWarnings(const TBridgeWarnings&) = delete;
  TBridgeWarnings& operator=(const TBridgeWarnings&) = delete;

  QStringList Texts;

 private:
  static TBridgeWarnings*& Current() {
    static TBridgeWarnings* current = nullptr;
    return current;
  }
  static void Handle(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
    if (Current() && Type == QtWarningMsg && Context.category &&
        QLatin1String(Context.category) == QLatin1String("lumetra.bridge"))
      Current()->Texts << Text;
  }
  QtMessageHandler FPrevious = nullptr;
};

// Runs a nested event loop, as a modal window does, until `Done` holds (at most ReadyTimeoutMs).
inline void RunModalLoop(const std::function<bool()>& Done) {
  QEventLoop modal;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, &modal, [&] {
    if (Done()) modal.quit();
  });
  poll.start();
  QTimer::singleShot(ReadyTimeoutMs, &modal, &QEventLoop::quit);
  modal.exec();
}

enum class TMode { Runtime, Designer };

class TBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::SetFileDialogs(&FileDialogs);
    Wire(Module);
  }
  void TearDown() override { Platform::SetFileDialogs(nullptr); }

  void Wire(Browser::TBrowserExternalModule& Target) {
    Target.SetAppOrigin(BridgeAppOrigin);
    Target.SetMainForm(&Host);
    Target.PostWebMessageAsJson = [this](const QString& Json, const QString&) {
      Posted.push_back(Json);
    };
  }
  void SetMode(Browser::TBrowserExternalModule& Target, TMode Mode) {
    Target.SetExeZip(Mode == TMode::Runtime ? &Archive : nullptr);
  }

  static Browser::TBridgeMessage Message(const QString& Json,
                                         const QString& Origin = BridgeAppOrigin,
                                         bool FromAppDocument = true) {
    return {Json, Origin, FromAppDocument, QString()};
  }
  // Delivers `Json` to `Target` as the browser does and lets the event loop dispatch it.
  void Send(Browser::TBrowserExternalModule& Target, const QString& Json) {
    Target.BrowserWebMessageReceived(Message(Json));
    QCoreApplication::processEvents();
  }
  void Send(const QString& Json, const QString& Origin = BridgeAppOrigin,
            bool FromAppDocument = true) {
    Module.BrowserWebMessageReceived(Message(Json, Origin, FromAppDocument));
    QCoreApplication::processEvents();
  }

  TRecordingMessageDialogs Dialogs;
  TRecordingFileDialogs FileDialogs;
  TFakeBridgeHost Host;
  Browser::TAppArchive Archive;  // its presence alone makes the runtime mode
  Browser::TBrowserExternalModule Module;
  std::vector<QString> Posted;
};

}  // namespace Lumetra::Tests
