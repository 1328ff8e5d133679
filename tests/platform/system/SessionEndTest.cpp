#include <gtest/gtest.h>

#include <unistd.h>
#include <QStringList>
#include <memory>

#include "platform/system/LogindSessionEnd.h"
#include "support/PrivateDBus.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::TPrivateDBus;

namespace {

// A message bus of the test's own standing in for the system bus. The session end service
// finds it through DBUS_SYSTEM_BUS_ADDRESS; before the bus is up that variable names a socket
// that does not exist, so nothing here can ever reach the real system bus.
class LogindSessionEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = NewTempDir(QStringLiteral("bus"));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + FDir + "no-bus").toUtf8());
    qputenv("XDG_SESSION_ID", "c7");
  }

  // Starts the private bus and, unless `withManager` is false, the stand-in session manager.
  void StartBus(bool withManager = true, bool deny = false) {
    FBus = std::make_unique<TPrivateDBus>(FDir);
    const QString address = FBus->Address();
    ASSERT_FALSE(address.isEmpty());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    if (!withManager) return;
    QStringList args{address, RecordPath()};
    if (deny) args << QStringLiteral("deny");
    ASSERT_TRUE(FBus->StartService(QStringLiteral(FAKE_LOGIN1), args));
  }

  QString RecordPath() const { return FDir + QStringLiteral("calls.txt"); }
  QStringList Calls() const {
    return QString::fromUtf8(ReadFileBytes(RecordPath()))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  QString FDir;
  std::unique_ptr<TPrivateDBus> FBus;
};

}  // namespace

TEST_F(LogindSessionEnd, AsksTheSessionManagerAsTheFlagsSay) {
  StartBus();
  const QString uid = QString::number(getuid());
  const struct {
    const char* Name;
    uint32_t Flags;
    const char* SessionId;  // nullptr: no session named
    QString Call;
  } cases[] = {
      {"log off, forced", EWX_LOGOFF | EWX_FORCE, "c7", QStringLiteral("TerminateSession c7")},
      {"log off", EWX_LOGOFF, "c7", QStringLiteral("TerminateSession c7")},
      {"log off without a session id", EWX_LOGOFF | EWX_FORCE, nullptr,
       QStringLiteral("TerminateUser ") + uid},
      {"restart, forced", EWX_REBOOT | EWX_FORCE, "c7", QStringLiteral("Reboot false")},
      {"shut down, forced", EWX_SHUTDOWN | EWX_FORCE, "c7", QStringLiteral("PowerOff false")},
      {"power off", EWX_POWEROFF, "c7", QStringLiteral("PowerOff false")},
      {"shut down and restart", EWX_SHUTDOWN | EWX_REBOOT, "c7", QStringLiteral("Reboot false")},
  };
  TLogindSessionEnd sessionEnd;
  QStringList expected;
  for (const auto& c : cases) {
    if (c.SessionId)
      qputenv("XDG_SESSION_ID", c.SessionId);
    else
      qunsetenv("XDG_SESSION_ID");
    QString error = QStringLiteral("stale");
    EXPECT_TRUE(sessionEnd.EndSession(c.Flags, &error)) << c.Name;
    EXPECT_TRUE(error.isEmpty()) << c.Name;
    expected << c.Call;
    EXPECT_EQ(Calls(), expected) << c.Name;
  }
}

TEST_F(LogindSessionEnd, ReportsTheManagersRefusal) {
  StartBus(true, true);
  TLogindSessionEnd sessionEnd;
  QString error;
  EXPECT_FALSE(sessionEnd.EndSession(EWX_SHUTDOWN | EWX_FORCE, &error));
  EXPECT_EQ(error, QStringLiteral("Access denied by the test."));
  EXPECT_EQ(Calls(), QStringList{QStringLiteral("PowerOff false")});
  EXPECT_FALSE(sessionEnd.EndSession(EWX_REBOOT | EWX_FORCE, nullptr));
}

TEST_F(LogindSessionEnd, FailsWithoutSessionManagerOrBus) {
  TLogindSessionEnd sessionEnd;
  QString error;
  // DBUS_SYSTEM_BUS_ADDRESS names a socket nobody listens on.
  EXPECT_FALSE(sessionEnd.EndSession(EWX_LOGOFF | EWX_FORCE, &error));
  EXPECT_FALSE(error.isEmpty());

  StartBus(false);
  error.clear();
  EXPECT_FALSE(sessionEnd.EndSession(EWX_REBOOT | EWX_FORCE, &error));
  EXPECT_FALSE(error.isEmpty());
}
