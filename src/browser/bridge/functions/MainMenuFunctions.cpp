#include "browser/bridge/functions/MainMenuFunctions.h"

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeHost.h"
#include "browser/bridge/BridgeMenus.h"
#include "browser/bridge/BrowserExternalModule.h"

namespace Lumetra::Browser {

TBridgeAnswer TMainMenuFunctions::SetItems(TBridgeCall& Call) {
  TBridgeMenus& menus = Call.Module().Menus();
  return menus.MainMenu().SetItems(Call, [&] {
    if (Call.Host()) Call.Host()->SetMenuBar(menus.MainMenuBar());
  });
}

TBridgeAnswer TMainMenuFunctions::UpdateItem(TBridgeCall& Call) {
  return Call.Module().Menus().MainMenu().UpdateItem(Call);
}

}  // namespace Lumetra::Browser
