// What the bridge keeps for a page between calls besides its replies: the main window's menu
// bar, the tray icon's menu and the tray icon's events. The module that serves the page owns
// them and frees them with itself, which also hides the tray icon.
//
// The menu bar reaches the window on the first mainMenu.setItems; the tray icon is the host's
// (made with the window's icon) and is only shown and hidden here. A left click on the icon
// runs "kvo.events.onTrayIconClick();" in the page; a right click opens the tray menu (Qt or
// the desktop's tray shows it).
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "browser/bridge/BridgeMenu.h"

namespace Lumetra::Browser {

class IBridgeHost;

class TBridgeMenus {
 public:
  // The events of the menus and the tray icon are scripts run in the page by `RunScript`.
  explicit TBridgeMenus(std::function<void(const QString& Script)> RunScript);
  ~TBridgeMenus();
  TBridgeMenus(const TBridgeMenus&) = delete;
  TBridgeMenus& operator=(const TBridgeMenus&) = delete;

  // The menu bar's items ("MainMenuImg" images, onMainMenuItemClick).
  TBridgeMenu& MainMenu() { return FMainMenu; }
  QMenuBar* MainMenuBar() const { return FMainMenuBar; }
  // The tray icon's menu ("TrayMenuImg" images, onTrayMenuItemClick).
  TBridgeMenu& TrayMenu() { return FTrayMenu; }
  QMenu* TrayPopupMenu() const { return FTrayPopupMenu.get(); }

  // Shows or hides `Host`'s tray icon, with the tray menu as its menu; nothing when the host
  // offers no tray icon.
  void SetTrayIconVisible(IBridgeHost* Host, bool Visible);
  // The tray icon as it was last shown or hidden here; none before.
  QSystemTrayIcon* TrayIcon() const { return FTrayIcon; }

  static constexpr const char* TrayIconClickScript = "kvo.events.onTrayIconClick();";

 private:
  std::function<void(const QString& Script)> FRunScript;
  QPointer<QMenuBar> FMainMenuBar;
  std::unique_ptr<QMenu> FTrayPopupMenu;
  TBridgeMenu FMainMenu;
  TBridgeMenu FTrayMenu;
  QPointer<QSystemTrayIcon> FTrayIcon;
};

}  // namespace Lumetra::Browser
