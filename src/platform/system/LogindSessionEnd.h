// Log off, restart and shut down through systemd-logind on the D-Bus system bus.
#pragma once

#include "platform/system/SessionEnd.h"

namespace Lumetra::Platform {

class TLogindSessionEnd final : public ISessionEnd {
 public:
  // Restart is Reboot(false) and shut-down PowerOff(false) of org.freedesktop.login1; log-off
  // is TerminateSession of $XDG_SESSION_ID, or TerminateUser of this user when no session is
  // named. The bus is the one at $DBUS_SYSTEM_BUS_ADDRESS when that is set, else the system
  // bus.
  bool EndSession(uint32_t RebootParam, QString* ErrorText) override;
};

}  // namespace Lumetra::Platform
