#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include "platform/shell/Shell.h"
#include "support/FakePrograms.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

// A session bus of the test's own (no service files, so nothing real is ever activated), and
// optionally a file manager on it that records what it is asked to show.
class TPrivateBus {
 public:
  explicit TPrivateBus(const QString& dir) {
    const QString config = dir + "bus.conf";
    WriteFileBytes(
        config,
        QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:dir=%1</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n")
            .arg(dir)
            .toUtf8());
    // Neither helper outlives a test that crashes.
    for (QProcess* process : {&FDaemon, &FFileManager})
      process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    FDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    if (FDaemon.waitForStarted() && FDaemon.waitForReadyRead(ReadyTimeoutMs))
      FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    if (!FAddress.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", FAddress.toUtf8());
  }
  ~TPrivateBus() {
    for (QProcess* process : {&FFileManager, &FDaemon}) {
      process->kill();
      process->waitForFinished();
    }
  }
  bool Running() const { return !FAddress.isEmpty(); }

  bool StartFileManager(const QString& recordPath) {
    FFileManager.start(QStringLiteral(LUMETRA_FAKE_FILE_MANAGER), {recordPath});
    return FFileManager.waitForStarted() && FFileManager.waitForReadyRead(ReadyTimeoutMs) &&
           FFileManager.readLine().trimmed() == "ready";
  }

 private:
  QProcess FDaemon;
  QProcess FFileManager;
  QString FAddress;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = NewTempDir(QStringLiteral("shell"));
    FBin = FDir + "bin/";
    FRecords = FDir + "records/";
    QDir().mkpath(FBin);
    QDir().mkpath(FRecords);
    WriteScript(FBin + "xdg-open", RecordArgumentsTo(FRecords + "xdg-open"));
    WriteScript(FBin + "pkexec", RecordArgumentsTo(FRecords + "pkexec") +
                                     QStringLiteral("\n[ \"$FAKE_PKEXEC\" = decline ] && exit 126\n"
                                                    "exec \"$@\""));
    qputenv("PATH", (FBin + ":" + qgetenv("PATH")).toUtf8());
  }

  // What the fake program `name` was called with, once it has run.
  QStringList Recorded(const QString& name) {
    const QString path = FRecords + name;
    EXPECT_TRUE(WaitForFile(path)) << name.toStdString() << " did not run";
    if (!QFileInfo::exists(path)) return {};
    const QStringList lines = RecordedLines(path);
    QFile::remove(path);
    return lines;
  }

  QString FDir, FBin, FRecords;
  TShell FShell;
};

}  // namespace

TEST_F(ShellTest, OpenHandsAbsolutePathsAndAddressesToXdgOpen) {
  WriteFileBytes(FDir + "doc.txt", "x");
  WriteFileBytes(FDir + "--help", "a file named like an option");
  ASSERT_TRUE(QDir::setCurrent(FDir));
  const QString absoluteDir = QDir(FDir).absolutePath() + "/";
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
    EXPECT_EQ(Recorded("xdg-open"), QStringList{c.Expected});
  }
}

TEST_F(ShellTest, OpenRefusesWhatIsNotThere) {
  EXPECT_FALSE(FShell.Open(QString()));
  EXPECT_FALSE(FShell.Open(FDir + "missing.txt"));
  EXPECT_FALSE(FShell.Open(QStringLiteral("missing.txt")));
  // No xdg-open to be found.
  WriteFileBytes(FDir + "doc.txt", "x");
  qputenv("PATH", QDir(FDir + "records").absolutePath().toUtf8());
  EXPECT_FALSE(FShell.Open(FDir + "doc.txt"));
}

TEST_F(ShellTest, OpenProgramStartsExecutablesAndOpensEverythingElse) {
  WriteScript(FDir + "my program", RecordArgumentsTo(FRecords + "program"));
  EXPECT_TRUE(
      FShell.OpenProgram(FDir + "my program", {QStringLiteral("a b"), QStringLiteral("\"c\"")}));
  EXPECT_EQ(Recorded("program"), (QStringList{QStringLiteral("a b"), QStringLiteral("\"c\"")}));

  // A name without "/" is also found on PATH.
  WriteScript(FBin + "onpath", RecordArgumentsTo(FRecords + "onpath"));
  EXPECT_TRUE(FShell.OpenProgram(QStringLiteral("onpath"), {QStringLiteral("x")}));
  EXPECT_EQ(Recorded("onpath"), QStringList{QStringLiteral("x")});

  // A document goes to xdg-open, without the arguments.
  WriteFileBytes(FDir + "notes.txt", "x");
  EXPECT_TRUE(FShell.OpenProgram(FDir + "notes.txt", {QStringLiteral("ignored")}));
  EXPECT_EQ(Recorded("xdg-open"), QStringList{QDir(FDir).absolutePath() + "/notes.txt"});

  EXPECT_FALSE(FShell.OpenProgram(FDir + "missing", {}));
}

TEST_F(ShellTest, ExploreAsksTheFileManagerToShowTheItem) {
  TPrivateBus bus(FDir);
  ASSERT_TRUE(bus.Running());
  ASSERT_TRUE(bus.StartFileManager(FRecords + "file-manager"));
  const QString file = FDir + "my file #1.txt";
  WriteFileBytes(file, "x");
  EXPECT_TRUE(FShell.Explore(file));
  const QStringList shown = Recorded("file-manager");
  EXPECT_EQ(shown, (QStringList{QUrl::fromLocalFile(QDir(FDir).absolutePath() + "/my file #1.txt")
                                    .toString(QUrl::FullyEncoded),
                                QStringLiteral("startup:")}));
  EXPECT_TRUE(shown.value(0).startsWith("file:///"));
  EXPECT_TRUE(shown.value(0).endsWith("/my%20file%20%231.txt"));
  EXPECT_FALSE(QFileInfo::exists(FRecords + "xdg-open"));
}

TEST_F(ShellTest, ExploreOpensTheFolderWhenNoFileManagerAnswers) {
  const QString file = FDir + "sub/item.txt";
  WriteFileBytes(file, "x");
  const QString folder = QDir(FDir).absolutePath() + "/sub";
  // No session bus at all (the test's address leads nowhere).
  EXPECT_TRUE(FShell.Explore(file));
  EXPECT_EQ(Recorded("xdg-open"), QStringList{folder});
}

TEST_F(ShellTest, ExploreOpensTheFolderWhenTheBusHasNoFileManager) {
  TPrivateBus bus(FDir);
  ASSERT_TRUE(bus.Running());
  const QString file = FDir + "sub/item.txt";
  WriteFileBytes(file, "x");
  EXPECT_TRUE(FShell.Explore(file));
  EXPECT_EQ(Recorded("xdg-open"), QStringList{QDir(FDir).absolutePath() + "/sub"});
  EXPECT_FALSE(FShell.Explore(FDir + "missing.txt"));
  EXPECT_FALSE(FShell.Explore(QString()));
}

TEST_F(ShellTest, RunElevatedWaitsForTheProgramWithTheEventLoopRunning) {
  WriteScript(FDir + "installer", QStringLiteral("sleep 0.2; exit 7"));
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  const TElevationResult result = FShell.RunElevatedAndWait(
      FDir + "installer", {QStringLiteral("/silent"), QStringLiteral("/install")});
  EXPECT_EQ(result.Outcome, TElevationOutcome::Finished);
  EXPECT_EQ(result.ExitCode, 7);
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(Recorded("pkexec"),
            (QStringList{QDir(FDir).absolutePath() + "/installer", QStringLiteral("/silent"),
                         QStringLiteral("/install")}));
}

TEST_F(ShellTest, RunElevatedReportsDeclinedAndNotStarted) {
  WriteScript(FDir + "installer", QStringLiteral("exit 0"));
  qputenv("FAKE_PKEXEC", "decline");
  TElevationResult result = FShell.RunElevatedAndWait(FDir + "installer", {});
  EXPECT_EQ(result.Outcome, TElevationOutcome::Declined);
  qunsetenv("FAKE_PKEXEC");

  result = FShell.RunElevatedAndWait(FDir + "missing", {});
  EXPECT_EQ(result.Outcome, TElevationOutcome::NotStarted);

  qputenv("PATH", QDir(FDir + "records").absolutePath().toUtf8());
  result = FShell.RunElevatedAndWait(FDir + "installer", {});
  EXPECT_EQ(result.Outcome, TElevationOutcome::NotStarted);
}
