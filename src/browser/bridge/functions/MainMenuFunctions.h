// The handlers of kvo.mainMenu: the main window's menu bar, built from the page's item
// descriptions (bridge/BridgeMenu.h tells how items are described, found and clicked).
#pragma once

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TMainMenuFunctions {
 public:
  TMainMenuFunctions() = delete;

  // kvo.mainMenu.setItems({items}) (runtime only): once `items` is given, the window shows the
  // page's menu bar, whatever becomes of the items.
  static TBridgeAnswer SetItems(TBridgeCall& Call);
  // kvo.mainMenu.updateItem({id, caption, enabled, image}) (runtime only).
  static TBridgeAnswer UpdateItem(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
