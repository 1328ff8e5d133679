// One instance per user: a later start hands its arguments, made absolute, to the running
// instance and ends with exit code 0; the channel lies only in a private runtime folder; a
// start while the instance ends, or while it does not answer, waits and then runs as the
// instance; a channel left by a killed instance blocks nobody.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <functional>
#include <memory>
#include <vector>

#include "platform/folders/OneSpecialFolder.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/instance/AppInstances.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

const QString Fixture = QStringLiteral(LUMETRA_APP_INSTANCES_FIXTURE);
const QString Name = QStringLiteral("fixture");

// The events the fixture's starts log (see AppInstancesFixture.cpp), in the order they came.
class TInstanceLog {
 public:
  TInstanceLog() : FPath(NewTempDir(QStringLiteral("log")) + QStringLiteral("events.txt")) {}
  const QString& Path() const { return FPath; }

  QStringList Lines() const {
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // The position of the line "<Pid> <Event>"; -1 when there is none.
  qsizetype IndexOf(qint64 Pid, const QString& Event) const {
    return Lines().indexOf(QString::number(Pid) + QLatin1Char(' ') + Event);
  }
  bool WaitFor(qint64 Pid, const QString& Event) const {
    return WaitUntil([&] { return IndexOf(Pid, Event) >= 0; });
  }
  // The process that logged `Event` other than `Others`; 0 until one has.
  qint64 WaitForOther(const QString& Event, const QList<qint64>& Others) const {
    qint64 found = 0;
    WaitUntil([&] {
      for (const QString& line : Lines()) {
        const qint64 pid = line.section(QLatin1Char(' '), 0, 0).toLongLong();
        if (line.section(QLatin1Char(' '), 1) == Event && !Others.contains(pid)) found = pid;
      }
      return found != 0;
    });
    return found;
  }

 private:
  QString FPath;
};

// The received line for `Arguments`.
QString Received(const QStringList& Arguments) {
  QString line = QStringLiteral("received");
  for (const QString& argument : Arguments) line += QLatin1Char('\t') + argument;
  return line;
}

// One start of the fixture, killed when the test is done with it.
class TStart {
 public:
  TStart(const TInstanceLog& Log, const QStringList& Arguments, const QString& WorkingDir = {},
         const QProcessEnvironment& Extra = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMETRA_INSTANCE_LOG"), Log.Path());
    // Far beyond any wait of the tests: a start never gives up while a test waits for it.
    environment.insert(QStringLiteral("LUMETRA_INSTANCE_WAIT_MS"), QStringLiteral("280000"));
    for (const QString& key : Extra.keys()) environment.insert(key, Extra.value(key));
    FProcess.setProcessEnvironment(environment);
    FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    FProcess.setWorkingDirectory(WorkingDir.isEmpty() ? NewTempDir(QStringLiteral("cwd"))
                                                      : WorkingDir);
    FProcess.start(Fixture, Arguments);
    EXPECT_TRUE(FProcess.waitForStarted(ReadyTimeoutMs)) << FProcess.errorString().toStdString();
    FPid = FProcess.processId();
  }
  ~TStart() {
    FProcess.kill();
    FProcess.waitForFinished();
  }
  qint64 Pid() const { return FPid; }
  // Whether it ended by itself with `ExitCode`. The end may have been seen already, in an event
  // loop of the test's waits: waiting for it then would say no.
  bool EndsWith(int ExitCode) {
    return (FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(ReadyTimeoutMs)) &&
           FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == ExitCode;
  }
  QProcess& Process() { return FProcess; }

 private:
  QProcess FProcess;
  qint64 FPid = 0;
};

// A later start that hands `Arguments` over and ends with exit code 0.
void HandOver(const TInstanceLog& Log, const QStringList& Arguments) {
  TStart later(Log, Arguments);
  const qint64 pid = later.Pid();
  EXPECT_TRUE(later.EndsWith(0));
  EXPECT_GE(Log.IndexOf(pid, QStringLiteral("start handed-over")), 0)
      << Log.Lines().join('\n').toStdString();
}

// Ends the instance `Pid` by handing it "quit".
void Quit(const TInstanceLog& Log, qint64 Pid) {
  HandOver(Log, {QStringLiteral("quit")});
  EXPECT_TRUE(Log.WaitFor(Pid, QStringLiteral("releasing")));
}

TEST(AppInstances, ALaterStartHandsOverItsArgumentsMadeAbsoluteAndEndsWithZero) {
  TInstanceLog log;
  TStart first(log, {});
  ASSERT_TRUE(log.WaitFor(first.Pid(), QStringLiteral("start first")))
      << log.Lines().join('\n').toStdString();
  ASSERT_TRUE(QFileInfo::exists(TAppInstances::ChannelPath(Name)));
  // The later starts run in a folder of their own, the instance in another.
  const QString work = QDir::cleanPath(NewTempDir(QStringLiteral("work")));
  const QString parent = QFileInfo(work).absolutePath();
  struct TCase {
    const char* Name;
    QStringList Arguments;
    QStringList Received;
  };
  const std::vector<TCase> cases = {
      {"a relative project path", {"project/App.kvo"}, {work + "/project/App.kvo"}},
      {"paths of every kind",
       {"/elsewhere/App.kvo", "../up/App.KVO", "./notes.txt", "", "dir/../Ünïcode app.kvo"},
       {"/elsewhere/App.kvo", parent + "/up/App.KVO", work + "/notes.txt", "",
        work + "/Ünïcode app.kvo"}},
      {"no argument", {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStart later(log, c.Arguments, work);
    EXPECT_TRUE(later.EndsWith(0));
    EXPECT_GE(log.IndexOf(later.Pid(), QStringLiteral("start handed-over")), 0);
    EXPECT_TRUE(log.WaitFor(first.Pid(), Received(c.Received)))
        << log.Lines().join('\n').toStdString();
  }
  Quit(log, first.Pid());
  EXPECT_TRUE(first.EndsWith(0));
  EXPECT_FALSE(QFileInfo::exists(TAppInstances::ChannelPath(Name))) << "the channel goes with it";
}

// XDG_RUNTIME_DIR open to others or reached through a link carries neither the lock nor the
// channel, even where a server listens under the channel's name: the starts meet in the user's
// own private folder instead.
TEST(AppInstances, ARuntimeFolderOpenToOthersOrALinkCarriesNoChannel) {
  const QString target = QDir::cleanPath(NewTempDir(QStringLiteral("target")));
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
  struct TCase {
    const char* Name;
    std::function<QString()> Folder;
  };
  const std::vector<TCase> cases = {
      {"a folder open to others",
       [] {
         const QString folder = QDir::cleanPath(NewTempDir(QStringLiteral("open")));
         EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
         return folder;
       }},
      {"a link to a private folder",
       [&] {
         const QString link = NewTempDir(QStringLiteral("link")) + QStringLiteral("runtime");
         EXPECT_TRUE(QFile::link(target, link));
         return link;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString folder = c.Folder();
    QLocalServer planted;
    ASSERT_TRUE(planted.listen(folder + QStringLiteral("/lumetra-fixture.socket")))
        << planted.errorString().toStdString();
    QProcessEnvironment runtime;
    runtime.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    TInstanceLog log;
    TStart first(log, {}, {}, runtime);
    ASSERT_TRUE(log.WaitFor(first.Pid(), QStringLiteral("start first")));
    TStart later(log, {QStringLiteral("/x/App.kvo")}, {}, runtime);
    EXPECT_TRUE(later.EndsWith(0));
    EXPECT_TRUE(log.WaitFor(first.Pid(), Received({QStringLiteral("/x/App.kvo")})));
    QCoreApplication::processEvents();
    EXPECT_FALSE(planted.hasPendingConnections());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                     QDir::NoDotAndDotDot),
              QStringList({"lumetra-fixture.socket"}));
    first.Process().kill();
    first.Process().waitForFinished();
  }
}

// Without a private runtime folder a start runs without the rule: no lock, no channel, and a
// server planted under the channel's name hears nothing.
TEST(AppInstances, WithoutAPrivateRuntimeFolderAStartRunsAlone) {
  Tests::TOneSpecialFolder folders(TSpecialFolder::Runtime);
  const QString target = QDir::cleanPath(NewTempDir(QStringLiteral("target")));
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
  const QString open = QDir::cleanPath(NewTempDir(QStringLiteral("open")));
  ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
  const QString link = NewTempDir(QStringLiteral("link")) + QStringLiteral("runtime");
  ASSERT_TRUE(QFile::link(target, link));
  for (const QString& folder : {QString(), open, link}) {
    SCOPED_TRACE(folder.toStdString());
    folders.Value = folder;
    QLocalServer planted;
    if (!folder.isEmpty()) {
      ASSERT_TRUE(planted.listen(folder + "/lumetra-fixture.socket"));
    }
    TAppInstances instances(Name);
    EXPECT_EQ(instances.Start({QStringLiteral("App.kvo")}), TAppInstances::TStartResult::Alone);
    EXPECT_FALSE(instances.IsListening());
    EXPECT_TRUE(TAppInstances::ChannelPath(Name).isEmpty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(planted.hasPendingConnections());
  }
}

// The restart: the program is started anew once the instance has been released, and becomes
// the instance that later starts hand over to.
TEST(AppInstances, ARestartAtTheReleaseBecomesTheInstance) {
  TInstanceLog log;
  TStart first(log, {});
  ASSERT_TRUE(log.WaitFor(first.Pid(), QStringLiteral("start first")));
  HandOver(log, {QStringLiteral("restart")});
  EXPECT_TRUE(first.EndsWith(0));
  const qint64 restarted = log.WaitForOther(QStringLiteral("start first"), {first.Pid()});
  ASSERT_NE(restarted, 0) << log.Lines().join('\n').toStdString();
  EXPECT_GT(log.IndexOf(restarted, QStringLiteral("start first")),
            log.IndexOf(first.Pid(), QStringLiteral("releasing")));
  HandOver(log, {QStringLiteral("/x/App.kvo")});
  EXPECT_TRUE(log.WaitFor(restarted, Received({QStringLiteral("/x/App.kvo")})));
  Quit(log, restarted);
}

// A start while the instance is ending (its window closed, its files not yet written) is not
// turned away: it waits for the release and then runs as the instance.
TEST(AppInstances, AStartWhileTheInstanceEndsWaitsAndRunsAsTheInstance) {
  TInstanceLog log;
  TStart first(log, {});
  ASSERT_TRUE(log.WaitFor(first.Pid(), QStringLiteral("start first")));
  const QString release = NewTempDir(QStringLiteral("release")) + QStringLiteral("now");
  HandOver(log, {QStringLiteral("ending"), release});
  ASSERT_TRUE(log.WaitFor(first.Pid(), QStringLiteral("ending")));
  EXPECT_FALSE(QFileInfo::exists(TAppInstances::ChannelPath(Name)));

  TStart next(log, {QStringLiteral("App.kvo")});
  WriteFileBytes(release, QByteArray());
  EXPECT_TRUE(first.EndsWith(0));
  ASSERT_TRUE(log.WaitFor(next.Pid(), QStringLiteral("start first")))
      << log.Lines().join('\n').toStdString();
  EXPECT_GT(log.IndexOf(next.Pid(), QStringLiteral("start first")),
            log.IndexOf(first.Pid(), QStringLiteral("releasing")));
  Quit(log, next.Pid());
  EXPECT_TRUE(next.EndsWith(0));
}

// An instance that holds the lock but does not take the arguments (it never answers, it says it
// is ending, it drops the connection) is waited for; once it lets the lock go, the start runs
// as the instance.
TEST(AppInstances, AnInstanceThatDoesNotTakeTheArgumentsIsWaitedFor) {
  struct TCase {
    const char* Name;
    std::function<void(QLocalSocket*)> Answer;
  };
  const std::vector<TCase> cases = {
      {"it never answers", [](QLocalSocket*) {}},
      {"it says it is ending", [](QLocalSocket* Socket) { Socket->write("ending\n"); }},
      {"it drops the connection", [](QLocalSocket* Socket) { Socket->abort(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TInstanceLock lock;
    ASSERT_EQ(lock.AcquireExclusive(Name), TInstanceLock::TExclusive::Taken);
    QLocalServer instance;
    ASSERT_TRUE(instance.listen(TAppInstances::ChannelPath(Name)));
    int connections = 0;
    QObject::connect(&instance, &QLocalServer::newConnection, [&] {
      while (QLocalSocket* socket = instance.nextPendingConnection()) {
        ++connections;
        c.Answer(socket);
      }
    });
    TInstanceLog log;
    QProcessEnvironment times;
    times.insert(QStringLiteral("LUMETRA_INSTANCE_ANSWER_MS"), QStringLiteral("1000"));
    TStart start(log, {QStringLiteral("App.kvo")}, {}, times);
    ASSERT_TRUE(WaitUntil([&] { return connections > 0; }));
    EXPECT_LT(log.IndexOf(start.Pid(), QStringLiteral("start handed-over")), 0);
    instance.close();
    lock.Release();
    ASSERT_TRUE(log.WaitFor(start.Pid(), QStringLiteral("start first")))
        << log.Lines().join('\n').toStdString();
    Quit(log, start.Pid());
    EXPECT_TRUE(start.EndsWith(0));
  }
}

// A killed instance leaves its channel's file behind; the next start takes the instance all the
// same and listens in its place.
TEST(AppInstances, AChannelLeftByAKilledInstanceDoesNotBlockTheNextFirstStart) {
  TInstanceLog log;
  TStart killed(log, {});
  ASSERT_TRUE(log.WaitFor(killed.Pid(), QStringLiteral("start first")));
  killed.Process().kill();
  killed.Process().waitForFinished();
  EXPECT_TRUE(QFileInfo::exists(TAppInstances::ChannelPath(Name)));

  TStart next(log, {});
  ASSERT_TRUE(log.WaitFor(next.Pid(), QStringLiteral("start first")))
      << log.Lines().join('\n').toStdString();
  HandOver(log, {QStringLiteral("/x/App.kvo")});
  EXPECT_TRUE(log.WaitFor(next.Pid(), Received({QStringLiteral("/x/App.kvo")})));
  Quit(log, next.Pid());
}

}  // namespace
