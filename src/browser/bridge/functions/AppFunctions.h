// The handlers of kvo.app.
#pragma once

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TAppFunctions {
 public:
  TAppFunctions() = delete;

  // kvo.app.close(): fires the module's OnAppCloseRequest, when set, and never replies. What
  // closing means is the host's: the runtime host closes its window (and with it the module),
  // the designer preview shows a notice.
  static TBridgeAnswer Close(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
