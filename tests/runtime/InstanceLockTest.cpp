// The single-instance mark: it exists while any holder runs, in this process or another.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <memory>

#include "runtime/InstanceLock.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

using namespace Lumetra::Runtime;

namespace {

const QString AppID = QStringLiteral("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");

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

// A holder in another process counts, and its mark goes when that process ends.
TEST(InstanceLock, AHolderInAnotherProcessCounts) {
  const QString path = TInstanceLock::LockFilePath(AppID);
  QProcess holder;
  holder.start(QStringLiteral("flock"), {QStringLiteral("-s"), QStringLiteral("-o"), path, QStringLiteral("-c"),
                                         QStringLiteral("echo held; exec sleep 60")});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  {
    TInstanceLock lock;
    EXPECT_TRUE(lock.Acquire(AppID));
  }
  holder.kill();
  holder.waitForFinished();
  TInstanceLock lock;
  EXPECT_FALSE(lock.Acquire(AppID));
}

}  // namespace
