// The single-instance lock: the mark exists while any holder runs, in this process or another;
// the exclusive hold belongs to one holder at a time; neither is taken where it is not safe.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <memory>
#include <vector>

#include "platform/folders/OneSpecialFolder.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/instance/InstanceLock.h"

#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;

namespace {

const QString AppID = QStringLiteral("app-{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");

// A holder of the lock file at `Path` in another process keeps the app from being alone; once
// it ends, the next start is a first one again.
void ExpectAHolderInAnotherProcessCounts(const QString& Path) {
  QProcess holder;
  holder.start(QStringLiteral("flock"),
               {QStringLiteral("-s"), QStringLiteral("-o"), Path, QStringLiteral("-c"),
                QStringLiteral("echo held; exec sleep 60")});
  ASSERT_TRUE(holder.waitForReadyRead(Lumetra::Tests::ReadyTimeoutMs));
  {
    TInstanceLock lock;
    EXPECT_TRUE(lock.Acquire(AppID));
    EXPECT_TRUE(lock.IsHeld());
  }
  holder.kill();
  holder.waitForFinished();
  TInstanceLock lock;
  EXPECT_FALSE(lock.Acquire(AppID));
}

TEST(InstanceLock, TheMarkLivesWhileAnyHolderRuns) {
  auto first = std::make_unique<TInstanceLock>();
  EXPECT_FALSE(first->Acquire(AppID));
  EXPECT_TRUE(first->IsHeld());
  EXPECT_TRUE(QFileInfo::exists(TInstanceLock::LockFilePath(AppID)));
  // A second window holds it too; the first instance ending does not end the mark.
  auto second = std::make_unique<TInstanceLock>();
  EXPECT_TRUE(second->Acquire(AppID));
  first.reset();
  auto third = std::make_unique<TInstanceLock>();
  EXPECT_TRUE(third->Acquire(AppID));
  second.reset();
  third.reset();
  // Nobody holds it any more: the next start is a first one again.
  TInstanceLock fourth;
  EXPECT_FALSE(fourth.Acquire(AppID));
  // Another app has a mark of its own.
  TInstanceLock other;
  EXPECT_FALSE(other.Acquire(QStringLiteral("another-app")));
}

// A holder in another process counts, and its mark goes when that process ends. Without a
// session runtime folder both find the mark in the user's own private folder, never in the
// shared temporary folder.
TEST(InstanceLock, AHolderInAnotherProcessCounts) {
  for (const bool session : {true, false}) {
    SCOPED_TRACE(session ? "session runtime folder" : "no session runtime folder");
    if (!session) qunsetenv("XDG_RUNTIME_DIR");
    const QString path = TInstanceLock::LockFilePath(AppID);
    EXPECT_EQ(QFileInfo(path).absolutePath(), session ? qEnvironmentVariable("XDG_RUNTIME_DIR")
                                                      : QDir::tempPath() +
                                                            QStringLiteral("/lumetra-runtime-") +
                                                            QString::number(::geteuid()));
    ExpectAHolderInAnotherProcessCounts(path);
  }
}

// The exclusive hold belongs to one holder at a time, in this process or another, until it is
// released or its process ends; a holder of the mark does not have it.
TEST(InstanceLock, TheExclusiveHoldHasOneHolderAtATime) {
  using TExclusive = TInstanceLock::TExclusive;
  const QString name = QStringLiteral("designer");
  TInstanceLock first;
  EXPECT_EQ(first.AcquireExclusive(name), TExclusive::Taken);
  EXPECT_TRUE(first.IsHeld());
  EXPECT_EQ(first.AcquireExclusive(name), TExclusive::Taken);
  TInstanceLock second;
  EXPECT_EQ(second.AcquireExclusive(name), TExclusive::HeldElsewhere);
  EXPECT_FALSE(second.IsHeld());
  first.Release();
  EXPECT_FALSE(first.IsHeld());
  EXPECT_EQ(second.AcquireExclusive(name), TExclusive::Taken);
  second.Release();

  TInstanceLock mark;
  EXPECT_FALSE(mark.Acquire(name));
  EXPECT_EQ(mark.AcquireExclusive(name), TExclusive::HeldElsewhere);
  mark.Release();

  // Another process holds it until it is killed.
  QProcess holder;
  holder.start(QStringLiteral("flock"),
               {QStringLiteral("-x"), QStringLiteral("-o"), TInstanceLock::LockFilePath(name),
                QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 60")});
  ASSERT_TRUE(holder.waitForReadyRead(Lumetra::Tests::ReadyTimeoutMs));
  TInstanceLock third;
  EXPECT_EQ(third.AcquireExclusive(name), TExclusive::HeldElsewhere);
  holder.kill();
  holder.waitForFinished();
  EXPECT_EQ(third.AcquireExclusive(name), TExclusive::Taken);
}

// A name planted in the shared temporary folder where the user's private folder belongs
// (a folder open to others or another user's, a link to elsewhere, a file) never keeps a
// single-instance app from starting: its mark moves to a private folder in the user's cache
// folder, where two starts of the app still find each other.
TEST(InstanceLock, APlantedTemporaryFolderMovesTheMarkToTheCacheFolder) {
  qunsetenv("XDG_RUNTIME_DIR");
  const QString planted =
      QDir::tempPath() + QStringLiteral("/lumetra-runtime-") + QString::number(::geteuid());
  const QString cache = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/lumetra-runtime");
  const QString elsewhere = Lumetra::Tests::NewTempDir(QStringLiteral("elsewhere"));
  struct TCase {
    const char* Name;
    std::function<void()> Plant;
  };
  std::vector<TCase> cases = {
      {"a folder open to others",
       [&] {
         EXPECT_TRUE(QDir().mkdir(planted));
         EXPECT_EQ(::chmod(QFile::encodeName(planted).constData(), 01777), 0);
       }},
      {"a link to elsewhere",
       [&] { EXPECT_TRUE(QFile::link(QDir::cleanPath(elsewhere), planted)); }},
      {"a file", [&] { Lumetra::Tests::WriteFileBytes(planted, "planted"); }},
  };
  if (::geteuid() == 0)
    cases.push_back({"another user's folder", [&] {
                       EXPECT_TRUE(QDir().mkdir(planted));
                       EXPECT_EQ(::chmod(QFile::encodeName(planted).constData(), 0700), 0);
                       EXPECT_EQ(::chown(QFile::encodeName(planted).constData(), 54321, 54321), 0);
                     }});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(planted);
    QDir(planted).removeRecursively();
    c.Plant();
    const QString path = TInstanceLock::LockFilePath(AppID);
    EXPECT_EQ(QFileInfo(path).absolutePath(), cache);
    {
      TInstanceLock first;
      EXPECT_FALSE(first.Acquire(AppID));
      EXPECT_TRUE(first.IsHeld());
      TInstanceLock second;
      EXPECT_TRUE(second.Acquire(AppID));
    }
    // A holder in another process counts through the same file.
    ExpectAHolderInAnotherProcessCounts(path);
    EXPECT_TRUE(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  }
  QFile::remove(planted);
  QDir(planted).removeRecursively();
}

// A lock that cannot be taken safely says that another instance may run, so a single-instance
// app never opens twice for want of its mark: a runtime folder that is a link, open to others
// or unknown, and a lock file that is a link, belongs to another user or cannot be opened.
TEST(InstanceLock, AMarkThatCannotBeTakenSafelyIsNotAlone) {
  Tests::TOneSpecialFolder folders(TSpecialFolder::Runtime);
  const QString lockName = QStringLiteral("/lumetra-") + AppID + QStringLiteral(".lock");
  const auto privateFolder = [] {
    const QString folder = Lumetra::Tests::NewTempDir(QStringLiteral("runtime"));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QDir::cleanPath(folder);
  };
  const QString elsewhere =
      Lumetra::Tests::NewTempDir(QStringLiteral("elsewhere")) + QStringLiteral("file");
  Lumetra::Tests::WriteFileBytes(elsewhere, "not a lock");
  struct TCase {
    const char* Name;
    std::function<QString()> RuntimeFolder;
  };
  std::vector<TCase> cases = {
      {"no runtime folder", [] { return QString(); }},
      {"the runtime folder is a link",
       [&] {
         const QString link = Lumetra::Tests::NewTempDir(QStringLiteral("link")) + "runtime";
         EXPECT_TRUE(QFile::link(privateFolder(), link));
         return link;
       }},
      {"the runtime folder is open to others",
       [&] {
         const QString folder = privateFolder();
         QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
         return folder;
       }},
      {"the lock file is a link",
       [&] {
         const QString folder = privateFolder();
         EXPECT_TRUE(QFile::link(elsewhere, folder + lockName));
         return folder;
       }},
      {"the lock file cannot be opened",
       [&] {
         const QString folder = privateFolder();
         EXPECT_TRUE(QDir().mkdir(folder + lockName));
         return folder;
       }},
  };
  if (::geteuid() == 0)
    cases.push_back(
        {"the lock file belongs to another user", [&] {
           const QString folder = privateFolder();
           Lumetra::Tests::WriteFileBytes(folder + lockName, QByteArray());
           EXPECT_EQ(::chown(QFile::encodeName(folder + lockName).constData(), 54321, 54321), 0);
           return folder;
         }});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    folders.Value = c.RuntimeFolder();
    TInstanceLock lock;
    EXPECT_TRUE(lock.Acquire(AppID));
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_EQ(lock.AcquireExclusive(AppID), TInstanceLock::TExclusive::Unavailable);
    EXPECT_FALSE(lock.IsHeld());
  }
  EXPECT_EQ(Lumetra::Tests::ReadFileBytes(elsewhere), QByteArray("not a lock"));
  // A private folder of the user's own takes the mark and the hold.
  folders.Value = privateFolder();
  TInstanceLock lock;
  EXPECT_FALSE(lock.Acquire(AppID));
  EXPECT_TRUE(lock.IsHeld());
  TInstanceLock exclusive;
  EXPECT_EQ(exclusive.AcquireExclusive(QStringLiteral("designer")),
            TInstanceLock::TExclusive::Taken);
}

}  // namespace
