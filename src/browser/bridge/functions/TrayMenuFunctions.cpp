/*
 * Routes the tray-menu bridge calls: showing and hiding the icon go through the call's menus with
 * the call's host and both answer true, while setting and updating items are passed whole to the
 * tray menu, which reads the call and builds the answer itself.
 */
#include "browser/bridge/functions/TrayMenuFunctions.h"

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeMenus.h"
#include "browser/bridge/BridgeReply.h"

namespace Lumetra::Browser {

namespace {

TBridgeAnswer SetTrayIconVisible(TBridgeCall& Call, bool Visible) {
  Call.Menus().SetTrayIconVisible(Call.Host(), Visible);
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

}  // namespace

TBridgeAnswer TTrayMenuFunctions::ShowIcon(TBridgeCall& Call) {
  return SetTrayIconVisible(Call, true);
}

TBridgeAnswer TTrayMenuFunctions::HideIcon(TBridgeCall& Call) {
  return SetTrayIconVisible(Call, false);
}

TBridgeAnswer TTrayMenuFunctions::SetItems(TBridgeCall& Call) {
  return Call.Menus().TrayMenu().SetItems(Call);
}

TBridgeAnswer TTrayMenuFunctions::UpdateItem(TBridgeCall& Call) {
  return Call.Menus().TrayMenu().UpdateItem(Call);
}

}  // namespace Lumetra::Browser
