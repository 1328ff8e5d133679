/*
 * Asks systemd-logind over the system bus to reboot, power off, or end the current session or
 * user, choosing the method from the flags. Each call opens its own named connection, sends one
 * blocking request and disconnects again, and passes back the failure text when asked for it.
 */
#include "platform/system/LogindSessionEnd.h"

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QVariant>
#include <atomic>

namespace Lumetra::Platform {

namespace {

const QString LogindService = QStringLiteral("org.freedesktop.login1");
const QString LogindPath = QStringLiteral("/org/freedesktop/login1");
const QString LogindInterface = QStringLiteral("org.freedesktop.login1.Manager");

QDBusMessage Request(uint32_t flags) {
  auto call = [](const char* method) {
    return QDBusMessage::createMethodCall(LogindService, LogindPath, LogindInterface,
                                          QLatin1String(method));
  };
  // Asking interactively would wait for an authentication dialog; the request is either
  // allowed to this user or refused.
  if (flags & EWX_REBOOT) return call("Reboot") << false;
  // Reboot is tested first, so it wins over power-off when both flags are set.
  if (flags & (EWX_SHUTDOWN | EWX_POWEROFF)) return call("PowerOff") << false;
  // With no power flag the session ends. That is the current session when XDG_SESSION_ID names
  // one, and otherwise every session of this user id, sent as an unsigned 32-bit value.
  const QString session = qEnvironmentVariable("XDG_SESSION_ID");
  if (!session.isEmpty()) return call("TerminateSession") << session;
  return call("TerminateUser") << QVariant::fromValue(static_cast<uint>(getuid()));
}

QString ErrorTextOf(const QDBusError& error) {
  return error.message().isEmpty() ? error.name() : error.message();
}

}  // namespace

bool TLogindSessionEnd::EndSession(uint32_t RebootParam, QString* ErrorText) {
  // The counter gives each call a distinct connection name, so overlapping calls never share or
  // close one another's connection.
  static std::atomic<int> connections{0};
  // A set DBUS_SYSTEM_BUS_ADDRESS takes the place of the standard system bus.
  const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
  const QString name = QStringLiteral("lumetra-session-end-%1").arg(++connections);
  QDBusConnection bus = address.isEmpty()
                            ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                            : QDBusConnection::connectToBus(address, name);
  bool accepted = false;
  QString error;
  if (!bus.isConnected()) {
    error = ErrorTextOf(bus.lastError());
  } else {
    const QDBusMessage reply = bus.call(Request(RebootParam));
    // Only a method reply counts as accepted. For an error reply, the text falls back to the error
    // name when the message is empty.
    accepted = reply.type() == QDBusMessage::ReplyMessage;
    if (!accepted)
      error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
  }
  if (!accepted && error.isEmpty())
    error = QStringLiteral("The session manager did not accept the request.");
  // The named connection is dropped whether or not the call succeeded.
  QDBusConnection::disconnectFromBus(name);
  if (ErrorText) *ErrorText = accepted ? QString() : error;
  return accepted;
}

}  // namespace Lumetra::Platform
