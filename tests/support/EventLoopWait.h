// Bounded waits for tests that need the event loop to run (engine pages, sockets).
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "support/TestSupport.h"

namespace Lumetra::Tests {

// Runs the event loop until `Done` holds or `TimeoutMs` passes; whether `Done` held.
inline bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = ReadyTimeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!Done()) {
    if (timer.elapsed() > TimeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

}  // namespace Lumetra::Tests
