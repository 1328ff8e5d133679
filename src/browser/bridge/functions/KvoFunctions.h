// The handlers of the functions directly on window.kvo: hello and isRuntime.
#pragma once

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TKvoFunctions {
 public:
  TKvoFunctions() = delete;

  // kvo.hello(): the program version as text ("2026.10"), in both modes.
  static TBridgeAnswer Hello(TBridgeCall& Call);
  // kvo.isRuntime(): true in runtime mode, false in the designer preview.
  static TBridgeAnswer IsRuntime(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
