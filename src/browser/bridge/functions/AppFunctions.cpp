#include "browser/bridge/functions/AppFunctions.h"

#include "browser/BrowserExternalModule.h"
#include "browser/bridge/BridgeCall.h"

namespace Lumetra::Browser {

TBridgeAnswer TAppFunctions::Close(TBridgeCall& Call) {
  TBrowserExternalModule& module = Call.Module();
  // A copy: the request may free the module, and with it the handler it holds.
  const auto closeRequest = module.OnAppCloseRequest;
  if (closeRequest) closeRequest(&module);
  return Call.NoReply();
}

}  // namespace Lumetra::Browser
