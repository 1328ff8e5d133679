// Ending the helper processes (servers, stand-in services) the system tests start.
#pragma once

#include <QProcess>

namespace Lumetra::Tests {

// Asks `process` to end, and kills it when it does not within five seconds.
inline void StopProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

}  // namespace Lumetra::Tests
