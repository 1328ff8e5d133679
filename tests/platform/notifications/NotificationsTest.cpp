// Notifications through a stand-in notification server on a session bus of the test's own:
// what the server is asked to show, and which of its answers count as the user's click.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "platform/notifications/DBusNotifications.h"
#include "support/EventLoopWait.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

using Lumetra::Platform::TDBusNotifications;
using Lumetra::Platform::TNotification;
using namespace Lumetra::Tests;

namespace {

class NotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = NewTempDir(QStringLiteral("notify"));
    FBus = std::make_unique<TPrivateSessionBus>(FDir);
    ASSERT_TRUE(FBus->Running());
  }
  void StartServer(const QStringList& Options = {}) {
    ASSERT_TRUE(FBus->StartService(QStringLiteral(LUMETRA_FAKE_NOTIFICATIONS),
                                   QStringList{RecordPath()} + Options));
  }
  QString RecordPath() const { return FDir + QStringLiteral("shown.txt"); }
  QStringList Shown() const {
    return QString::fromUtf8(ReadFileBytes(RecordPath())).split('\n', Qt::SkipEmptyParts);
  }
  static TNotification Sample() {
    QImage icon(8, 6, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    return {QStringLiteral("Demo App"), QStringLiteral("Title"), QStringLiteral("a <b>&</b> c"),
            icon};
  }

  QString FDir;
  std::unique_ptr<TPrivateSessionBus> FBus;
};

TEST_F(NotificationsTest, WithoutAServerNothingIsShown) {
  TDBusNotifications notifications;
  EXPECT_FALSE(notifications.Available());
  EXPECT_FALSE(notifications.Show(Sample(), [] {}));
}

// The body reaches a plain-text server as given and a markup server escaped, so both show the
// text the page gave.
TEST_F(NotificationsTest, APlainTextServerGetsNameTitleBodyAndIcon) {
  StartServer();
  TDBusNotifications notifications;
  EXPECT_TRUE(notifications.Available());
  EXPECT_TRUE(notifications.Show(Sample(), {}));
  EXPECT_EQ(Shown(), QStringList{"Demo App|0||Title|a <b>&</b> c|default,Open|8x6|-1"});
}

TEST_F(NotificationsTest, AMarkupServerGetsTheBodyEscaped) {
  StartServer({QStringLiteral("markup")});
  TDBusNotifications notifications;
  TNotification notification = Sample();
  notification.Icon = QImage();
  EXPECT_TRUE(notifications.Show(notification, {}));
  EXPECT_EQ(Shown(),
            QStringList{"Demo App|0||Title|a &lt;b&gt;&amp;&lt;/b&gt; c|default,Open|none|-1"});
}

// Only the default action of a notification still open is its click, and only once; each
// notification clicked runs its own.
TEST_F(NotificationsTest, TheDefaultActionOfAnOpenNotificationIsTheClick) {
  StartServer();
  TDBusNotifications notifications;
  QStringList clicks;
  int index = 0;
  for (const char* title : {"other-action", "close-first", "click", "click"}) {
    TNotification notification = Sample();
    notification.Title = QLatin1String(title);
    ASSERT_TRUE(
        notifications.Show(notification, [&clicks, n = index++] { clicks << QString::number(n); }));
  }
  EXPECT_TRUE(WaitUntil([&] { return clicks.size() >= 2; }));
  // Give a stray click the time to come.
  WaitUntil([] { return false; }, 200);
  // The server clicks in its own time, so the order is not the test's concern.
  clicks.sort();
  EXPECT_EQ(clicks, (QStringList{"2", "3"}));
}

}  // namespace
