// The handlers of kvo.trayMenu: the window's icon in the desktop's tray and its menu
// (bridge/BridgeMenu.h tells how items are described, found and clicked).
//
// A desktop without a tray shows no icon: showIcon still answers true, and the window never
// hides itself into a tray that cannot be seen (IBridgeHost::TrayIconShown).
#pragma once

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TTrayMenuFunctions {
 public:
  TTrayMenuFunctions() = delete;

  // kvo.trayMenu.showIcon() and hideIcon() (runtime only): true.
  static TBridgeAnswer ShowIcon(TBridgeCall& Call);
  static TBridgeAnswer HideIcon(TBridgeCall& Call);
  // kvo.trayMenu.setItems({items}) and updateItem({id, caption, enabled, image}) (runtime
  // only).
  static TBridgeAnswer SetItems(TBridgeCall& Call);
  static TBridgeAnswer UpdateItem(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
