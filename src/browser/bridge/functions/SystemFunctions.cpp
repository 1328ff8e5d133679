#include "browser/bridge/functions/SystemFunctions.h"

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeReply.h"
#include "platform/system/SessionEnd.h"
#include "shared/SysUtils.h"

namespace Lumetra::Browser {

namespace {

// Never with EWX_FORCE: a forced end would close every other program of the user without
// asking, and their unsaved work would be lost.
TBridgeAnswer EndSession(TBridgeCall& Call, quint32 Flags) {
  QString error;
  if (!Shared::TSysUtils::ExitWindows(Flags, &error)) return Call.Fail(error);
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

}  // namespace

TBridgeAnswer TSystemFunctions::Logoff(TBridgeCall& Call) {
  return EndSession(Call, Platform::EWX_LOGOFF);
}

TBridgeAnswer TSystemFunctions::Reboot(TBridgeCall& Call) {
  return EndSession(Call, Platform::EWX_REBOOT);
}

TBridgeAnswer TSystemFunctions::Shutdown(TBridgeCall& Call) {
  return EndSession(Call, Platform::EWX_SHUTDOWN);
}

TBridgeAnswer TSystemFunctions::MacAddresses(TBridgeCall& Call) {
  QStringList lines;
  Shared::TSysUtils::GetMacAddresses(lines);
  return Call.Succeed(TBridgeReply::ListResult(lines));
}

}  // namespace Lumetra::Browser
