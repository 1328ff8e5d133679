#include <gtest/gtest.h>

#include <unistd.h>
#include <QProcess>
#include <QStringList>

#include "platform/system/LogindSessionEnd.h"
#include "support/ChildProcesses.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::ReadyTimeoutMs;
using Lumetra::Tests::StopProcess;
using Lumetra::Tests::WriteFileBytes;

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
    WriteFileBytes(FDir + "bus.conf",
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <listen>unix:path=" +
                       FDir.toUtf8() +
                       "system_bus_socket</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow user=\"*\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow receive_sender=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n");
  }

  void TearDown() override {
    StopProcess(FFake);
    StopProcess(FBus);
  }

  // Starts the private bus and, unless `withManager` is false, the stand-in session manager.
  void StartBus(bool withManager = true, bool deny = false) {
    FBus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + FDir + QStringLiteral("bus.conf"),
                QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(FBus.waitForStarted(ReadyTimeoutMs));
    QByteArray address;
    while (!address.contains('\n') && FBus.waitForReadyRead(ReadyTimeoutMs))
      address += FBus.readAllStandardOutput();
    address = address.trimmed();
    ASSERT_FALSE(address.isEmpty()) << FBus.readAllStandardError().toStdString();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    if (!withManager) return;
    QStringList args{QString::fromUtf8(address), RecordPath()};
    if (deny) args << QStringLiteral("deny");
    FFake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FFake.start(QStringLiteral(FAKE_LOGIN1), args);
    ASSERT_TRUE(FFake.waitForStarted(ReadyTimeoutMs));
    QByteArray ready;
    while (!ready.contains('\n') && FFake.waitForReadyRead(ReadyTimeoutMs))
      ready += FFake.readAllStandardOutput();
    ASSERT_EQ(ready.trimmed(), "ready");
  }

  QString RecordPath() const { return FDir + QStringLiteral("calls.txt"); }
  QStringList Calls() const {
    return QString::fromUtf8(ReadFileBytes(RecordPath()))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  QString FDir;
  QProcess FBus;
  QProcess FFake;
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
