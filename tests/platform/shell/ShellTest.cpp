/*
 * Runs the real shell service against fake programs placed first on PATH: an xdg-open and a pkexec
 * that write their arguments into a records folder, plus a fake file manager on a private session
 * bus for Explore. Each test checks what the fakes received and what results and error texts the
 * service returns. Recorded deletes each record after reading it, so one test can check several
 * calls in a row. Pointing PATH at the records folder alone leaves no xdg-open or pkexec to be
 * found.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <QDir>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include "platform/shell/Shell.h"
#include "support/FakePrograms.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

class ShellTest : public ::testing::Test {
 protected:
  // Runs before each test, giving it a fresh temp folder and fresh fakes.
  void SetUp() override {
    FDir = NewTempDir(QStringLiteral("shell"));
    FBin = FDir + "bin/";
    FRecords = FDir + "records/";
    QDir().mkpath(FBin);
    QDir().mkpath(FRecords);
    WriteScript(FBin + "xdg-open", RecordArgumentsTo(FRecords + "xdg-open"));
    // The fake pkexec records its arguments and exits 126 when FAKE_PKEXEC is decline. Otherwise
    // it replaces itself with the program, so the program's exit code comes back as pkexec's.
    WriteScript(FBin + "pkexec", RecordArgumentsTo(FRecords + "pkexec") +
                                     QStringLiteral("\n[ \"$FAKE_PKEXEC\" = decline ] && exit 126\n"
                                                    "exec \"$@\""));
    // Prepended, so the fakes shadow any real xdg-open or pkexec.
    qputenv("PATH", (FBin + ":" + qgetenv("PATH")).toUtf8());
  }

  // What the fake program `name` was called with, once it has run.
  QStringList Recorded(const QString& name) {
    const QString path = FRecords + name;
    // The fake may still be running when the call returns, hence the wait. The message names the
    // program that never wrote its record.
    EXPECT_TRUE(WaitForFile(path)) << name.toStdString() << " did not run";
    // Without a record the result is an empty list, which also fails the caller's comparison.
    if (!QFileInfo::exists(path)) return {};
    const QStringList lines = RecordedLines(path);
    // Removed so the next call of the same fake is waited for anew rather than read stale.
    QFile::remove(path);
    return lines;
  }

  QString FDir, FBin, FRecords;
  // The service under test. Several tests change PATH after it exists and expect each later call
  // to see the new PATH.
  TShell FShell;
};

}  // namespace

TEST_F(ShellTest, OpenHandsAbsolutePathsAndAddressesToXdgOpen) {
  WriteFileBytes(FDir + "doc.txt", "x");
  WriteFileBytes(FDir + "--help", "a file named like an option");
  // Relative targets resolve against the current folder, so the current folder is set to the temp
  // folder.
  ASSERT_TRUE(QDir::setCurrent(FDir));
  const QString absoluteDir = QDir(FDir).absolutePath() + "/";
  // Local targets, relative or not, reach xdg-open as absolute paths, so a file named --help
  // cannot be read as an option. Addresses pass through unchanged, spaces and quotes included.
  const struct {
    QString Target, Expected;
  } cases[] = {
      {FDir + "doc.txt", absoluteDir + "doc.txt"},
      {QStringLiteral("doc.txt"), absoluteDir + "doc.txt"},
      {QStringLiteral("--help"), absoluteDir + "--help"},
      {FDir, absoluteDir},
      {QStringLiteral("https://example.org/a b?q=\"1\""),
       QStringLiteral("https://example.org/a b?q=\"1\"")},
      {QStringLiteral("mailto:someone@example.org"), QStringLiteral("mailto:someone@example.org")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Target.toStdString());
    EXPECT_TRUE(FShell.Open(c.Target));
    // Exactly one argument each time.
    EXPECT_EQ(Recorded("xdg-open"), QStringList{c.Expected});
  }
}

TEST_F(ShellTest, OpenRefusesWhatIsNotThere) {
  // An empty target, a missing absolute file and a missing relative name all fail.
  EXPECT_FALSE(FShell.Open(QString()));
  EXPECT_FALSE(FShell.Open(FDir + "missing.txt"));
  EXPECT_FALSE(FShell.Open(QStringLiteral("missing.txt")));
  // No xdg-open to be found.
  WriteFileBytes(FDir + "doc.txt", "x");
  // Only the records folder is on PATH now, so even an existing file fails.
  qputenv("PATH", QDir(FDir + "records").absolutePath().toUtf8());
  EXPECT_FALSE(FShell.Open(FDir + "doc.txt"));
}

TEST_F(ShellTest, OpenProgramStartsExecutablesAndOpensEverythingElse) {
  WriteScript(FDir + "my program", RecordArgumentsTo(FRecords + "program"));
  // A space in the program path, and spaces or quotes in arguments, must reach the program unsplit
  // and unquoted.
  EXPECT_TRUE(
      FShell.OpenProgram(FDir + "my program", {QStringLiteral("a b"), QStringLiteral("\"c\"")}));
  EXPECT_EQ(Recorded("program"), (QStringList{QStringLiteral("a b"), QStringLiteral("\"c\"")}));

  // A name without "/" is also found on PATH.
  WriteScript(FBin + "onpath", RecordArgumentsTo(FRecords + "onpath"));
  EXPECT_TRUE(FShell.OpenProgram(QStringLiteral("onpath"), {QStringLiteral("x")}));
  EXPECT_EQ(Recorded("onpath"), QStringList{QStringLiteral("x")});

  // A document goes to xdg-open, without the arguments.
  WriteFileBytes(FDir + "notes.txt", "x");
  // A file that is not executable is handed over as a document.
  EXPECT_TRUE(FShell.OpenProgram(FDir + "notes.txt", {QStringLiteral("ignored")}));
  EXPECT_EQ(Recorded("xdg-open"), QStringList{QDir(FDir).absolutePath() + "/notes.txt"});

  // Neither executable nor existing, so the call returns false.
  EXPECT_FALSE(FShell.OpenProgram(FDir + "missing", {}));
}

TEST_F(ShellTest, ExploreAsksTheFileManagerToShowTheItem) {
  // The private bus, rooted in the temp folder, hosts the fake file manager, which records its
  // call under records/file-manager.
  TPrivateSessionBus bus(FDir);
  ASSERT_TRUE(bus.Running());
  ASSERT_TRUE(
      bus.StartService(QStringLiteral(LUMETRA_FAKE_FILE_MANAGER), {FRecords + "file-manager"}));
  const QString file = FDir + "my file #1.txt";
  WriteFileBytes(file, "x");
  EXPECT_TRUE(FShell.Explore(file));
  const QStringList shown = Recorded("file-manager");
  // Two items: the file's fully encoded URL and the string "startup:".
  EXPECT_EQ(shown, (QStringList{QUrl::fromLocalFile(QDir(FDir).absolutePath() + "/my file #1.txt")
                                    .toString(QUrl::FullyEncoded),
                                QStringLiteral("startup:")}));
  EXPECT_TRUE(shown.value(0).startsWith("file:///"));
  // Fully encoded: the space becomes %20, and # becomes %23 so it cannot start a URL fragment.
  EXPECT_TRUE(shown.value(0).endsWith("/my%20file%20%231.txt"));
  // The file manager answered, so no xdg-open fallback ran.
  EXPECT_FALSE(QFileInfo::exists(FRecords + "xdg-open"));
}

TEST_F(ShellTest, ExploreOpensTheFolderWhenNoFileManagerAnswers) {
  const QString file = FDir + "sub/item.txt";
  WriteFileBytes(file, "x");
  const QString folder = QDir(FDir).absolutePath() + "/sub";
  // No session bus at all (the test's address leads nowhere).
  EXPECT_TRUE(FShell.Explore(file));
  // The fallback opens the file's folder, not the file itself.
  EXPECT_EQ(Recorded("xdg-open"), QStringList{folder});
}

TEST_F(ShellTest, ExploreOpensTheFolderWhenTheBusHasNoFileManager) {
  TPrivateSessionBus bus(FDir);
  ASSERT_TRUE(bus.Running());
  const QString file = FDir + "sub/item.txt";
  WriteFileBytes(file, "x");
  EXPECT_TRUE(FShell.Explore(file));
  EXPECT_EQ(Recorded("xdg-open"), QStringList{QDir(FDir).absolutePath() + "/sub"});
  // A missing file or an empty path fails without a fallback.
  EXPECT_FALSE(FShell.Explore(FDir + "missing.txt"));
  EXPECT_FALSE(FShell.Explore(QString()));
}

// What cannot be opened, started or shown says why: the system's words for a path where nothing
// is, and the reasons of the starts that failed.
TEST_F(ShellTest, FailuresSayWhy) {
  // The system's message for ENOENT, which every missing-path case must return word for word.
  const QString nothingThere = qt_error_string(ENOENT);
  WriteFileBytes(FDir + "doc.txt", "x");
  // The file exists and is made executable, but its interpreter does not exist, so exec fails with
  // ENOENT.
  WriteFileBytes(FDir + "broken", "#!/no/such/interpreter\n");
  QFile::setPermissions(FDir + "broken",
                        QFile::permissions(FDir + "broken") | QFileDevice::ExeOwner);
  // Documents and addresses go to xdg-open; without it, the reason names xdg-open and the exec
  // failure.
  const QString noXdgOpen = QStringLiteral("xdg-open could not be started: execv: ") + nothingThere;
  const struct {
    const char* What;
    QString Path;
    bool WithXdgOpen;
    QString ErrorText;
  } cases[] = {
      {"missing file", FDir + "missing", true, nothingThere},
      {"missing name", QStringLiteral("no-such-program-here"), true, nothingThere},
      {"empty path", QString(), true, nothingThere},
      {"program that cannot run", FDir + "broken", true, QStringLiteral("execv: ") + nothingThere},
      {"document without xdg-open", FDir + "doc.txt", false, noXdgOpen},
      {"address without xdg-open", QStringLiteral("https://example.org/"), false, noXdgOpen},
  };
  const QByteArray path = qgetenv("PATH");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case sets PATH itself, either restoring the saved value or leaving only the records
    // folder.
    qputenv("PATH", c.WithXdgOpen ? path : QDir(FRecords).absolutePath().toUtf8());
    QString errorText;
    EXPECT_FALSE(FShell.OpenProgram(c.Path, {}, &errorText));
    EXPECT_EQ(errorText, c.ErrorText);
  }

  QString errorText;
  // A missing file gives the plain ENOENT text.
  EXPECT_FALSE(FShell.Explore(FDir + "missing.txt", &errorText));
  EXPECT_EQ(errorText, nothingThere);
  // No session bus (the test's address leads nowhere) and no xdg-open: both reasons.
  EXPECT_FALSE(FShell.Explore(FDir + "doc.txt", &errorText));
  // Both routes failed, so both reasons are joined with "; ", the bus reason first.
  EXPECT_TRUE(errorText.startsWith(QStringLiteral("No session bus: "))) << errorText.toStdString();
  EXPECT_TRUE(errorText.endsWith(QStringLiteral("; ") + noXdgOpen)) << errorText.toStdString();
}

TEST_F(ShellTest, ExploreSaysWhyWhenTheBusHasNoFileManagerAndNoFolderCanBeOpened) {
  TPrivateSessionBus bus(FDir);
  ASSERT_TRUE(bus.Running());
  WriteFileBytes(FDir + "doc.txt", "x");
  // The bus is up but no one owns the file manager service, and xdg-open is off PATH.
  qputenv("PATH", QDir(FRecords).absolutePath().toUtf8());
  QString errorText;
  EXPECT_FALSE(FShell.Explore(FDir + "doc.txt", &errorText));
  EXPECT_TRUE(errorText.startsWith(QStringLiteral("No file manager answered: ")))
      << errorText.toStdString();
  // The bus reason names the service that was asked.
  EXPECT_TRUE(errorText.contains(QStringLiteral("org.freedesktop.FileManager1")))
      << errorText.toStdString();
  EXPECT_TRUE(errorText.endsWith(QStringLiteral("; xdg-open could not be started: execv: ") +
                                 qt_error_string(ENOENT)))
      << errorText.toStdString();
}

TEST_F(ShellTest, RunElevatedWaitsForTheProgramWithTheEventLoopRunning) {
  // The script takes 0.2 s, long enough for the 20 ms timer to fire several times if events are
  // processed during the wait.
  WriteScript(FDir + "installer", QStringLiteral("sleep 0.2; exit 7"));
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  const TElevationResult result = FShell.RunElevatedAndWait(
      FDir + "installer", {QStringLiteral("/silent"), QStringLiteral("/install")});
  EXPECT_EQ(result.Outcome, TElevationOutcome::Finished);
  EXPECT_EQ(result.ExitCode, 7);
  // A wait that blocks the event loop would leave ticks at 0.
  EXPECT_GT(ticks, 0);
  // pkexec gets the absolute program path first, then the arguments unchanged.
  EXPECT_EQ(Recorded("pkexec"),
            (QStringList{QDir(FDir).absolutePath() + "/installer", QStringLiteral("/silent"),
                         QStringLiteral("/install")}));
}

TEST_F(ShellTest, RunElevatedReportsDeclinedAndNotStarted) {
  WriteScript(FDir + "installer", QStringLiteral("exit 0"));
  qputenv("FAKE_PKEXEC", "decline");
  // The fake pkexec's exit code 126 is reported as Declined.
  TElevationResult result = FShell.RunElevatedAndWait(FDir + "installer", {});
  EXPECT_EQ(result.Outcome, TElevationOutcome::Declined);
  // Unset before the next cases, which must not be declined.
  qunsetenv("FAKE_PKEXEC");

  // A missing program is reported as NotStarted.
  result = FShell.RunElevatedAndWait(FDir + "missing", {});
  EXPECT_EQ(result.Outcome, TElevationOutcome::NotStarted);

  // With pkexec off PATH, an existing program is NotStarted as well.
  qputenv("PATH", QDir(FDir + "records").absolutePath().toUtf8());
  result = FShell.RunElevatedAndWait(FDir + "installer", {});
  EXPECT_EQ(result.Outcome, TElevationOutcome::NotStarted);
}
