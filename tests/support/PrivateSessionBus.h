// A session bus of the test's own (dbus-daemon with no service files, so nothing real is ever
// activated on it), made the process's session bus, and stand-in services on it: small programs
// that print "ready" once they own their bus name.
//
// The process's session bus connection is made on its first use from DBUS_SESSION_BUS_ADDRESS,
// so the bus must be up before anything in the test talks to the session bus.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "support/ChildProcesses.h"
#include "support/TestSupport.h"

namespace Lumetra::Tests {

class TPrivateSessionBus {
 public:
  // Starts the bus, listening in `Dir` (an existing folder with a trailing "/").
  explicit TPrivateSessionBus(const QString& Dir) {
    const QString config = Dir + "bus.conf";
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
            .arg(Dir)
            .toUtf8());
    Prepare(FDaemon);
    FDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    if (FDaemon.waitForStarted(ReadyTimeoutMs) && FDaemon.waitForReadyRead(ReadyTimeoutMs))
      FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    if (!FAddress.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", FAddress.toUtf8());
  }
  ~TPrivateSessionBus() {
    for (auto it = FServices.rbegin(); it != FServices.rend(); ++it) StopProcess(**it);
    StopProcess(FDaemon);
  }
  TPrivateSessionBus(const TPrivateSessionBus&) = delete;
  TPrivateSessionBus& operator=(const TPrivateSessionBus&) = delete;

  bool Running() const { return !FAddress.isEmpty(); }

  // Starts `Program` with `Arguments` and waits until it says it is ready on the bus.
  bool StartService(const QString& Program, const QStringList& Arguments) {
    FServices.push_back(std::make_unique<QProcess>());
    QProcess& service = *FServices.back();
    Prepare(service);
    service.start(Program, Arguments);
    return service.waitForStarted(ReadyTimeoutMs) && service.waitForReadyRead(ReadyTimeoutMs) &&
           service.readLine().trimmed() == "ready";
  }

 private:
  // No helper outlives a test that crashes.
  static void Prepare(QProcess& Process) {
    Process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  }

  QProcess FDaemon;
  std::vector<std::unique_ptr<QProcess>> FServices;
  QString FAddress;
};

}  // namespace Lumetra::Tests
