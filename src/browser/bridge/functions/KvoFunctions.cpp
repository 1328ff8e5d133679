/*
 * Answers kvo.hello with the build's product version, decoded from UTF-8, as text, and
 * kvo.isRuntime with the call's own mode as a Boolean.
 */
#include "browser/bridge/functions/KvoFunctions.h"

#include "BuildSettings.h"
#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeReply.h"

namespace Lumetra::Browser {

TBridgeAnswer TKvoFunctions::Hello(TBridgeCall& Call) {
  return Call.Succeed(
      TBridgeReply::TextResult(QString::fromUtf8(Shared::BuildSettings::ProductVersion)));
}

TBridgeAnswer TKvoFunctions::IsRuntime(TBridgeCall& Call) {
  return Call.Succeed(TBridgeReply::BooleanResult(Call.IsRuntime()));
}

}  // namespace Lumetra::Browser
