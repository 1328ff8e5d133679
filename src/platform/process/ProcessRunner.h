// Starting programs: run and wait for their end, or start them detached. Programs always get an
// argument vector and are never run through a shell.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Lumetra::Platform {

struct TProcessOptions {
  // Current folder of the program; empty: the caller's own.
  QString WorkingDir;
  // Standard output and standard error merged into TProcessResult::Output; otherwise both go to
  // the caller's own standard output and standard error.
  bool CaptureOutput = false;
  // Standard input reads end of file at once; otherwise the program shares the caller's own.
  // Detached programs always read end of file.
  bool CloseStdin = false;
  // The program runs in a session, and so a process group, of its own: keys pressed in the
  // caller's terminal (Ctrl+C) do not reach it, and it cannot be stopped waiting for terminal
  // input while the caller waits for it. Detached programs always run so.
  bool NewProcessGroup = false;
  // The caller asks for no window; programs started here never get a console window of their
  // own, so nothing needs hiding.
  bool Hidden = false;
  // While waiting, the caller's event loop keeps running (windows repaint, timers fire).
  bool KeepEventLoopRunning = false;
  // Longest wait in milliseconds before the program is killed; negative: no limit.
  int TimeoutMs = -1;
};

enum class TProcessOutcome {
  NotStarted,    // the program could not be started (missing, not executable, bad folder)
  Exited,        // it ended by itself; ExitCode is its exit status
  Signalled,     // a signal ended it; ExitCode is 128 + the signal number, never 0
  TimedOut,      // it outlived TimeoutMs and was killed
  StillRunning,  // the event loop was told to end (the application quits) while it ran
};

struct TProcessResult {
  TProcessOutcome Outcome = TProcessOutcome::NotStarted;
  // Exit status, or 128 + signal; -1 while no such figure exists.
  int ExitCode = -1;
  // Everything the program wrote, when CaptureOutput was asked for.
  QByteArray Output;
  // Why it could not be started or waited for; empty otherwise.
  QString ErrorText;

  bool Started() const { return Outcome != TProcessOutcome::NotStarted; }
  bool Finished() const {
    return Outcome == TProcessOutcome::Exited || Outcome == TProcessOutcome::Signalled;
  }
};

class IProcessRunner {
 public:
  virtual ~IProcessRunner() = default;
  // Starts `Program` with `Arguments` and waits for its end (no time limit unless asked).
  // A program without "/" in its name is looked up on PATH.
  virtual TProcessResult RunAndWait(const QString& Program, const QStringList& Arguments,
                                    const TProcessOptions& Options = {}) = 0;
  // Starts `Program` with `Arguments` and returns at once; the program outlives the caller.
  // Uses WorkingDir of `Options`. `Pid` receives its id. False when it could not be started,
  // with the reason in *ErrorText when that is given ("execv: Permission denied").
  virtual bool StartDetached(const QString& Program, const QStringList& Arguments,
                             const TProcessOptions& Options = {}, qint64* Pid = nullptr,
                             QString* ErrorText = nullptr) = 0;
};

// Runs programs with QProcess.
class TProcessRunner final : public IProcessRunner {
 public:
  TProcessResult RunAndWait(const QString& Program, const QStringList& Arguments,
                            const TProcessOptions& Options = {}) override;
  bool StartDetached(const QString& Program, const QStringList& Arguments,
                     const TProcessOptions& Options = {}, qint64* Pid = nullptr,
                     QString* ErrorText = nullptr) override;
};

// The runner in use: TProcessRunner unless a test has put another in place.
IProcessRunner& ProcessRunner();
// Puts `runner` in place (not owned); nullptr restores TProcessRunner.
void SetProcessRunner(IProcessRunner* runner);

}  // namespace Lumetra::Platform
