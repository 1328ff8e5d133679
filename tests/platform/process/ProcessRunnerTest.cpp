/*
 * Tests of the process runner, each run against a real program, mostly /bin/sh -c with a short
 * script, through a fresh TProcessRunner. Each test sets TProcessOptions and checks the
 * TProcessResult's outcome, exit code and captured output. Scripts report their own pid, process
 * group and session from /proc. The tests compare these with the test process's group to see
 * whether the child got a group of its own. Waits that keep the event loop running are driven by
 * QTimer single shots that write a flag file or quit the application while the runner waits.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include "platform/process/ProcessRunner.h"
#include "support/FakePrograms.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

// A new runner for each call, so one case's runner is never reused by the next.
TProcessResult RunWithRunner(const QString& program, const QStringList& arguments,
                             const TProcessOptions& options = {}) {
  TProcessRunner runner;
  return runner.RunAndWait(program, arguments, options);
}

// The whole script is the single argument after -c, so all its quoting and expansion belong to the
// shell.
TProcessResult RunShell(const QString& script, TProcessOptions options = {}) {
  return RunWithRunner(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, options);
}

// "<pid> <process group> <session>" of the shell that runs this, from /proc.
const QString PrintIds = QStringLiteral("echo $$ $(cut -d' ' -f5,6 /proc/$$/stat)");

// Splits the trimmed output on single spaces, e.g. "412 412 412\n" gives three fields: pid, group,
// session; a trailing $(pwd) adds a fourth.
QStringList Ids(const QByteArray& output) {
  return QString::fromUtf8(output).trimmed().split(QLatin1Char(' '));
}

}  // namespace

// A program killed by a signal reports 128 plus the signal number, e.g. TERM 15 gives 143; one
// that never started reports -1. Bare "sh" is found on the search path, while
// "no-such-program-on-path" is not.
TEST(ProcessRunner, ReportsHowTheProgramEnded) {
  struct TCase {
    QString Program;
    QStringList Arguments;
    TProcessOutcome Outcome;
    int ExitCode;
  } cases[] = {
      {QStringLiteral("/bin/true"), {}, TProcessOutcome::Exited, 0},
      {QStringLiteral("/bin/false"), {}, TProcessOutcome::Exited, 1},
      {QStringLiteral("sh"),
       {QStringLiteral("-c"), QStringLiteral("exit 3")},
       TProcessOutcome::Exited,
       3},
      {QStringLiteral("/bin/sh"),
       {QStringLiteral("-c"), QStringLiteral("kill -TERM $$")},
       TProcessOutcome::Signalled,
       128 + 15},
      {QStringLiteral("/bin/sh"),
       {QStringLiteral("-c"), QStringLiteral("kill -KILL $$")},
       TProcessOutcome::Signalled,
       128 + 9},
      {QStringLiteral("/no/such/program"), {}, TProcessOutcome::NotStarted, -1},
      {QStringLiteral("no-such-program-on-path"), {}, TProcessOutcome::NotStarted, -1},
      {QString(), {}, TProcessOutcome::NotStarted, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Program.toStdString() + " " + c.Arguments.join(' ').toStdString());
    const TProcessResult result = RunWithRunner(c.Program, c.Arguments);
    EXPECT_EQ(result.Outcome, c.Outcome);
    EXPECT_EQ(result.ExitCode, c.ExitCode);
    // Started() is false only for NotStarted, and then ErrorText must say why.
    EXPECT_EQ(result.Started(), c.Outcome != TProcessOutcome::NotStarted);
    if (!result.Started()) {
      EXPECT_FALSE(result.ErrorText.isEmpty());
    }
  }
}

// A script file without the execute bit does not start even though its contents would run; a
// missing working folder stops /bin/true as well.
TEST(ProcessRunner, NonExecutableFileAndMissingFolderDoNotStart) {
  const QString dir = NewTempDir();
  WriteFileBytes(dir + "plain", "echo hi\n");
  EXPECT_EQ(RunWithRunner(dir + "plain", {}).Outcome, TProcessOutcome::NotStarted);
  TProcessOptions options;
  options.WorkingDir = dir + "missing";
  EXPECT_EQ(RunWithRunner(QStringLiteral("/bin/true"), {}, options).Outcome,
            TProcessOutcome::NotStarted);
}

TEST(ProcessRunner, CapturesMergedOutputInTheWorkingFolder) {
  const QString dir = NewTempDir(QStringLiteral("work dir"));
  TProcessOptions options;
  options.CaptureOutput = true;
  options.WorkingDir = dir;
  const TProcessResult result =
      RunShell(QStringLiteral("echo out; echo err >&2; sleep 0.1; echo out2; pwd"), options);
  ASSERT_EQ(result.Outcome, TProcessOutcome::Exited);
  // Standard error is merged into the captured output in the order written, and pwd shows the
  // working folder resolved to an absolute path.
  EXPECT_EQ(result.Output, "out\nerr\nout2\n" + QDir(dir).absolutePath().toUtf8() + "\n");
}

TEST(ProcessRunner, ArgumentsReachTheProgramUnchanged) {
  TProcessOptions options;
  options.CaptureOutput = true;
  // The empty argument and the shell characters must arrive unchanged; "sh" after the script
  // becomes $0, so "$@" holds exactly these four and prints [] for the empty one.
  const QStringList arguments = {QStringLiteral("a b"), QStringLiteral("\"q\""),
                                 QStringLiteral("$(echo x);rm"), QString()};
  const TProcessResult result =
      RunWithRunner(QStringLiteral("/bin/sh"),
                    QStringList{QStringLiteral("-c"), QStringLiteral("printf '[%s]' \"$@\""),
                                QStringLiteral("sh")} +
                        arguments,
                    options);
  EXPECT_EQ(result.Output, "[a b][\"q\"][$(echo x);rm][]");
}

TEST(ProcessRunner, ClosedStandardInputReadsEndOfFile) {
  TProcessOptions options;
  options.CloseStdin = true;
  options.CaptureOutput = true;
  // cat meets end of file at once, then read fails with status 1, hence "done 1".
  const TProcessResult result = RunShell(QStringLiteral("cat; read line; echo done $?"), options);
  EXPECT_EQ(result.Outcome, TProcessOutcome::Exited);
  EXPECT_EQ(result.Output, "done 1\n");
}

TEST(ProcessRunner, NewProcessGroupOnlyWhenAsked) {
  TProcessOptions options;
  options.CaptureOutput = true;
  // Without the option the child stays in the test's own process group.
  QStringList ids = Ids(RunShell(PrintIds, options).Output);
  ASSERT_EQ(ids.size(), 3);
  EXPECT_EQ(ids[1].toLongLong(), getpgrp());

  options.NewProcessGroup = true;
  ids = Ids(RunShell(PrintIds, options).Output);
  ASSERT_EQ(ids.size(), 3);
  EXPECT_EQ(ids[1], ids[0]);  // the child leads a group of its own
  EXPECT_EQ(ids[2], ids[0]);  // in a session of its own, away from the caller's terminal
  EXPECT_NE(ids[1].toLongLong(), getpgrp());
}

// Both wait modes must stop a 30 s sleep at the 200 ms limit, and a timed-out run never counts as
// Finished().
TEST(ProcessRunner, TimeLimitKillsTheProgram) {
  for (bool eventLoop : {false, true}) {
    TProcessOptions options;
    options.TimeoutMs = 200;
    options.KeepEventLoopRunning = eventLoop;
    const TProcessResult result =
        RunWithRunner(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, options);
    EXPECT_EQ(result.Outcome, TProcessOutcome::TimedOut);
    EXPECT_FALSE(result.Finished());
  }
}

TEST(ProcessRunner, EventLoopKeepsRunningWhileWaiting) {
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  TProcessOptions options;
  options.KeepEventLoopRunning = true;
  options.CaptureOutput = true;
  // The program ends only once the event loop has run: it waits for a file that a timer makes.
  const QString flag = NewTempDir() + "flag";
  QTimer::singleShot(100, [&] { WriteFileBytes(flag, "x"); });
  const TProcessResult result = RunShell(
      QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done; exit 4").arg(flag), options);
  EXPECT_EQ(result.Outcome, TProcessOutcome::Exited);
  EXPECT_EQ(result.ExitCode, 4);
  // The timer ticking shows the event loop ran during the wait, which is also what wrote the flag
  // the script waited for.
  EXPECT_GT(ticks, 0);
}

// Quitting the application ends the wait early: the result is StillRunning yet Started(), and
// removing the folder afterwards lets the script end.
TEST(ProcessRunner, ApplicationQuittingEndsTheWaitWithTheProgramStillRunning) {
  TProcessOptions options;
  options.KeepEventLoopRunning = true;
  QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
  // The program runs while its folder is there, however late the quit comes, and the test
  // removes the folder once it is done (it ends by itself after two minutes, should the wait
  // not end at the quit).
  const QString running = NewTempDir();
  const TProcessResult result = RunShell(
      QStringLiteral("i=0; while [ -d '%1' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done")
          .arg(running),
      options);
  EXPECT_EQ(result.Outcome, TProcessOutcome::StillRunning);
  EXPECT_TRUE(result.Started());
  QDir(running).removeRecursively();
}

TEST(ProcessRunner, StartsDetachedInItsOwnGroupAndFolder) {
  const QString dir = NewTempDir();
  const QString record = dir + "ids";
  TProcessOptions options;
  options.WorkingDir = dir;
  qint64 pid = 0;
  TProcessRunner runner;
  // The script writes ids.part and renames it within the folder, so WaitForFile never reads a
  // half-written record.
  ASSERT_TRUE(runner.StartDetached(
      QStringLiteral("/bin/sh"),
      {QStringLiteral("-c"), PrintIds + QStringLiteral(" $(pwd) > ids.part && mv ids.part ids")},
      options, &pid));
  ASSERT_TRUE(WaitForFile(record));
  const QStringList ids = Ids(ReadFileBytes(record));
  // The four fields are pid, group, session and working folder; the pid must match the one
  // StartDetached handed back.
  ASSERT_EQ(ids.size(), 4);
  EXPECT_EQ(ids[0].toLongLong(), pid);
  EXPECT_NE(ids[1].toLongLong(), getpgrp());
  EXPECT_EQ(ids[3], QDir(dir).absolutePath());

  // What could not be started says why, in the system's words.
  const QString missing = qt_error_string(ENOENT);
  const struct {
    QString Program;
    bool MissingFolder;
    QString ErrorText;
  } failures[] = {
      {QStringLiteral("/no/such/program"), false, QStringLiteral("execv: ") + missing},
      {QStringLiteral("/bin/sh"), true, QStringLiteral("chdir: ") + missing},
      {QString(), false, QStringLiteral("No program to start")},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.Program.toStdString());
    TProcessOptions failing;
    if (failure.MissingFolder) failing.WorkingDir = dir + "missing";
    QString errorText;
    // The pid out-parameter is nullptr here; only the error text is asked for.
    EXPECT_FALSE(runner.StartDetached(failure.Program, {}, failing, nullptr, &errorText));
    EXPECT_EQ(errorText, failure.ErrorText);
  }
}

TEST(ProcessRunner, AccessorCanBeReplaced) {
  // A fake that only counts calls and returns a default result, to see that the global accessor
  // uses whatever is installed.
  struct TFake final : IProcessRunner {
    int Calls = 0;
    TProcessResult RunAndWait(const QString&, const QStringList&, const TProcessOptions&) override {
      ++Calls;
      return {};
    }
    bool StartDetached(const QString&, const QStringList&, const TProcessOptions&, qint64*,
                       QString*) override {
      ++Calls;
      return true;
    }
  } fake;
  SetProcessRunner(&fake);
  ProcessRunner().RunAndWait(QStringLiteral("/bin/true"), {});
  EXPECT_EQ(fake.Calls, 1);
  // Setting nullptr puts the real runner back, which the following check proves by actually
  // running /bin/true.
  SetProcessRunner(nullptr);
  EXPECT_EQ(ProcessRunner().RunAndWait(QStringLiteral("/bin/true"), {}).Outcome,
            TProcessOutcome::Exited);
}
