// Bounded waits for tests that need the event loop to run (engine pages, sockets, timers).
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

// Runs the event loop until a timer of `IntervalMs`, started now, has fired `Periods` times;
// whether it did within `TimeoutMs`. It shows that what a timer of that interval would do
// has NOT happened: however slow the machine is, a timer of the same interval that was
// already running has fired by then too, at least `Periods` - 1 times.
inline bool WaitForTimerPeriods(int IntervalMs, int Periods, int TimeoutMs = ReadyTimeoutMs) {
  QTimer reference;
  reference.setTimerType(Qt::PreciseTimer);
  int fired = 0;
  QObject::connect(&reference, &QTimer::timeout, [&fired] { ++fired; });
  reference.start(IntervalMs);
  return WaitUntil([&fired, Periods] { return fired >= Periods; }, TimeoutMs);
}

}  // namespace Lumetra::Tests
