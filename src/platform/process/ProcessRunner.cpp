/*
 * Runs programs through QProcess, either waiting for their end or detached. RunAndWait configures
 * a heap QProcess from the options and starts it. It then waits either by blocking in
 * waitForFinished or, when the event loop must keep running, in a nested QEventLoop that quits on
 * the end or on timeout. The end is sorted into exited, signalled, timed out or still running.
 * ProcessRunner and SetProcessRunner give the runner in use through a TServiceSlot.
 */
#include "platform/process/ProcessRunner.h"

#include "platform/ServiceSlot.h"

#include <unistd.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace Lumetra::Platform {

namespace {

// Shared by both ways of starting; an empty WorkingDir leaves QProcess's default, the caller's own
// folder.
void Configure(QProcess& process, const QString& Program, const QStringList& Arguments,
               const TProcessOptions& Options) {
  process.setProgram(Program);
  process.setArguments(Arguments);
  if (!Options.WorkingDir.isEmpty()) process.setWorkingDirectory(Options.WorkingDir);
}

QString NoProgramText() { return QStringLiteral("No program to start"); }

// Waits for the end of a started process; false when the event loop ended first.
bool WaitWithEventLoop(QProcess& process, int timeoutMs, bool& timedOut) {
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  // The flag tells a timeout apart from the loop ending for another reason, such as the
  // application quitting.
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  // A negative timeout leaves the timer off, so only the program's end or the loop's own end stops
  // the wait.
  if (timeoutMs >= 0) timer.start(timeoutMs);
  // Skips the loop when the program already ended before the connection was made, since finished
  // would not come again.
  if (process.state() != QProcess::NotRunning) loop.exec();
  return process.state() == QProcess::NotRunning;
}

}  // namespace

TProcessResult TProcessRunner::RunAndWait(const QString& Program, const QStringList& Arguments,
                                          const TProcessOptions& Options) {
  TProcessResult result;
  if (Program.isEmpty()) {
    result.ErrorText = NoProgramText();
    return result;
  }
  // On the heap: a process still running when the application quits is left to run on.
  auto process = std::make_unique<QProcess>();
  Configure(*process, Program, Arguments, Options);
  if (Options.CaptureOutput)
    process->setProcessChannelMode(QProcess::MergedChannels);
  else
    process->setProcessChannelMode(QProcess::ForwardedChannels);
  if (Options.CloseStdin)
    process->setStandardInputFile(QProcess::nullDevice());
  else
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
  // setsid runs in the child between fork and exec, giving it a new session and process group.
  if (Options.NewProcessGroup) process->setChildProcessModifier([] { ::setsid(); });

  process->start();
  // Waits without limit for the start; on failure the outcome stays NotStarted and ExitCode stays
  // -1.
  if (!process->waitForStarted(-1)) {
    result.ErrorText = process->errorString();
    return result;
  }

  bool timedOut = false;
  if (Options.KeepEventLoopRunning) {
    // Neither ended nor timed out means the loop was ended from outside; the process object is
    // released and deletes itself at the program's end, so destroying it does not kill the running
    // program.
    if (!WaitWithEventLoop(*process, Options.TimeoutMs, timedOut) && !timedOut) {
      result.Outcome = TProcessOutcome::StillRunning;
      QProcess* orphan = process.release();
      QObject::connect(orphan, &QProcess::finished, orphan, &QObject::deleteLater);
      return result;
    }
  } else if (!process->waitForFinished(Options.TimeoutMs)) {
    // waitForFinished also returns false for a program that had already ended, so a timeout is
    // assumed only while it still runs.
    timedOut = process->state() != QProcess::NotRunning;
  }
  // The program is killed and reaped before the result is reported, so it is not left running.
  if (timedOut && process->state() != QProcess::NotRunning) {
    process->kill();
    process->waitForFinished(-1);
    result.Outcome = TProcessOutcome::TimedOut;
    result.ErrorText = QStringLiteral("The program did not end in time");
  } else if (process->exitStatus() == QProcess::CrashExit) {
    // QProcess keeps the number of the ending signal as the exit code on Unix.
    result.Outcome = TProcessOutcome::Signalled;
    // Signal 9 gives 128 + 9 = 137; std::max keeps the figure at 128 or above even for a negative
    // code.
    result.ExitCode = 128 + std::max(process->exitCode(), 0);
  } else {
    result.Outcome = TProcessOutcome::Exited;
    result.ExitCode = process->exitCode();
  }
  // Read after the end; with merged channels standard error is in the same buffer.
  if (Options.CaptureOutput) result.Output = process->readAll();
  return result;
}

bool TProcessRunner::StartDetached(const QString& Program, const QStringList& Arguments,
                                   const TProcessOptions& Options, qint64* Pid,
                                   QString* ErrorText) {
  if (Program.isEmpty()) {
    if (ErrorText) *ErrorText = NoProgramText();
    return false;
  }
  // QProcess starts detached programs in a session of their own, reading the null device.
  QProcess process;
  Configure(process, Program, Arguments, Options);
  // Uses the configured program, arguments and folder; a null Pid is accepted.
  const bool started = process.startDetached(Pid);
  if (!started && ErrorText) *ErrorText = process.errorString();
  return started;
}

using ProcessRunnerSlot = TServiceSlot<IProcessRunner, TProcessRunner>;

IProcessRunner& ProcessRunner() { return ProcessRunnerSlot::Current(); }

void SetProcessRunner(IProcessRunner* runner) { ProcessRunnerSlot::Replace(runner); }

}  // namespace Lumetra::Platform
