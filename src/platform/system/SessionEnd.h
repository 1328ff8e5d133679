// Ending the user's session or the machine's run: log off, restart, shut down.
#pragma once

#include <QString>
#include <cstdint>

namespace Lumetra::Platform {

// The request flags callers pass, with the values they have on Windows.
inline constexpr uint32_t EWX_LOGOFF = 0x0;
inline constexpr uint32_t EWX_SHUTDOWN = 0x1;
inline constexpr uint32_t EWX_REBOOT = 0x2;
inline constexpr uint32_t EWX_FORCE = 0x4;
inline constexpr uint32_t EWX_POWEROFF = 0x8;

class ISessionEnd {
 public:
  virtual ~ISessionEnd() = default;
  // Restarts the machine when `RebootParam` holds EWX_REBOOT, else shuts it down when it holds
  // EWX_SHUTDOWN or EWX_POWEROFF, else logs the user off. Other programs are never forced
  // closed, whatever EWX_FORCE says. True when the system accepted the request; otherwise
  // false, with the system's reason in *ErrorText when it is given.
  virtual bool EndSession(uint32_t RebootParam, QString* ErrorText) = 0;
};

// The service in use: systemd-logind unless a test has put another in place.
ISessionEnd& SessionEnd();
// Puts `sessionEnd` in place (not owned); nullptr restores the systemd-logind service.
void SetSessionEnd(ISessionEnd* sessionEnd);

}  // namespace Lumetra::Platform
