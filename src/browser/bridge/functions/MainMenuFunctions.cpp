/*
 * Passes kvo.mainMenu calls to the main menu held by the call's TBridgeMenus, which reads the
 * items and answers; setItems also hands the finished menu bar to the host window.
 */
#include "browser/bridge/functions/MainMenuFunctions.h"

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeHost.h"
#include "browser/bridge/BridgeMenus.h"

namespace Lumetra::Browser {

TBridgeAnswer TMainMenuFunctions::SetItems(TBridgeCall& Call) {
  TBridgeMenus& menus = Call.Menus();
  return menus.MainMenu().SetItems(Call, [&] {
    // Runs inside SetItems; without a host the bar is handed to no window.
    if (Call.Host()) Call.Host()->SetMenuBar(menus.MainMenuBar());
  });
}

TBridgeAnswer TMainMenuFunctions::UpdateItem(TBridgeCall& Call) {
  return Call.Menus().MainMenu().UpdateItem(Call);
}

}  // namespace Lumetra::Browser
