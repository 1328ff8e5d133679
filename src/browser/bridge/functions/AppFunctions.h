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

  // kvo.app.inFullscreen(): the module's InFullscreen.
  static TBridgeAnswer InFullscreen(TBridgeCall& Call);
  // kvo.app.enterFullscreen(): out of full screen, the window loses its border and is
  // maximized; in it, nothing. No reply.
  static TBridgeAnswer EnterFullscreen(TBridgeCall& Call);
  // kvo.app.exitFullscreen(): in full screen, the window becomes normal and takes the border
  // of the app setting WindowBorder (sizeable without settings), whatever border it had
  // before; out of it, nothing. No reply.
  static TBridgeAnswer ExitFullscreen(TBridgeCall& Call);
  // kvo.app.getArgs(): the host's command line, the program file's path first.
  static TBridgeAnswer GetArgs(TBridgeCall& Call);
  // kvo.app.navigate({url}): "Missing url" for none; else the browser form opens `url` (its
  // browser, or the start page of the browser it creates) and the call answers true. The
  // address is not checked: the browser's own rules for the app's pages apply.
  static TBridgeAnswer Navigate(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
