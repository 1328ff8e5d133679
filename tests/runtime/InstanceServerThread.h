// The server of an unlocked instance, running on a thread of its own so that a check from the
// test's own thread (which blocks while it waits for the answer) can reach it.
#pragma once

#include <QMetaObject>
#include <QThread>

#include "runtime/SecondWindowVerifier.h"

namespace Lumetra::Tests {

class TInstanceServerThread {
 public:
  // Opens the server of `AppID`; its path and token are put into the process's environment.
  explicit TInstanceServerThread(const QString& AppID) {
    FThread.start();
    FVerifier = new Runtime::TSecondWindowVerifier();
    FVerifier->moveToThread(&FThread);
    QMetaObject::invokeMethod(
        FVerifier, [this, AppID] { FStarted = FVerifier->Start(AppID); },
        Qt::BlockingQueuedConnection);
  }
  ~TInstanceServerThread() {
    QMetaObject::invokeMethod(
        FVerifier, [this] { delete FVerifier; }, Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
  }
  bool Started() const { return FStarted; }

 private:
  QThread FThread;
  Runtime::TSecondWindowVerifier* FVerifier = nullptr;
  bool FStarted = false;
};

}  // namespace Lumetra::Tests
