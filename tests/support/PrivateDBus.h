// A D-Bus message bus of the test's own, standing in for the system or the session bus, and the
// fake services a test puts on it. The bus listens on a socket in a folder of the test and has
// no service files, so nothing real is ever started through it; the daemon and the services
// end with the test process, even one that crashes.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <list>

#include "support/ChildProcesses.h"
#include "support/TestSupport.h"

namespace Lumetra::Tests {

class TPrivateDBus {
 public:
  // Writes the bus's configuration into `Dir` (with a trailing "/") and starts the daemon.
  explicit TPrivateDBus(const QString& Dir) {
    const QString config = Dir + QStringLiteral("bus.conf");
    WriteFileBytes(
        config,
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                       "1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <listen>unix:path=%1bus_socket</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow user=\"*\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow receive_sender=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
            .arg(Dir)
            .toUtf8());
    EndWithTheTest(FDaemon);
    FDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    if (!FDaemon.waitForStarted(ReadyTimeoutMs)) return;
    QByteArray address;
    while (!address.contains('\n') && FDaemon.waitForReadyRead(ReadyTimeoutMs))
      address += FDaemon.readAllStandardOutput();
    FAddress = QString::fromUtf8(address).trimmed();
  }
  ~TPrivateDBus() {
    for (QProcess& service : FServices) StopProcess(service);
    StopProcess(FDaemon);
  }
  TPrivateDBus(const TPrivateDBus&) = delete;
  TPrivateDBus& operator=(const TPrivateDBus&) = delete;

  // The bus's address ("unix:path=<Dir>bus_socket,guid=..."); empty when the daemon did not
  // start.
  const QString& Address() const { return FAddress; }

  // Starts the fake service `Program` with `Arguments` and waits until it prints the line
  // "ready" (it then owns its name on the bus); false when it does not.
  bool StartService(const QString& Program, const QStringList& Arguments) {
    QProcess& service = FServices.emplace_back();
    EndWithTheTest(service);
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(Program, Arguments);
    if (!service.waitForStarted(ReadyTimeoutMs)) return false;
    QByteArray ready;
    while (!ready.contains('\n') && service.waitForReadyRead(ReadyTimeoutMs))
      ready += service.readAllStandardOutput();
    return ready.trimmed() == "ready";
  }

 private:
  static void EndWithTheTest(QProcess& Process) {
    Process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  }

  QProcess FDaemon;
  std::list<QProcess> FServices;
  QString FAddress;
};

}  // namespace Lumetra::Tests
