#include "browser/bridge/BridgeMenus.h"

#include "browser/bridge/BridgeHost.h"

namespace Lumetra::Browser {

TBridgeMenus::TBridgeMenus(std::function<void(const QString& Script)> RunScript)
    : FRunScript(std::move(RunScript)),
      FMainMenuBar(new QMenuBar),
      FTrayPopupMenu(std::make_unique<QMenu>()),
      FMainMenu(FMainMenuBar, QStringLiteral("MainMenuImg"), QStringLiteral("onMainMenuItemClick"),
                FRunScript),
      FTrayMenu(FTrayPopupMenu.get(), QStringLiteral("TrayMenuImg"),
                QStringLiteral("onTrayMenuItemClick"), FRunScript) {
  // The bar is the window's own, never the desktop's global menu: the page's menu stays where
  // the page put it.
  FMainMenuBar->setNativeMenuBar(false);
}

TBridgeMenus::~TBridgeMenus() {
  if (FTrayIcon) {
    FTrayIcon->hide();
    FTrayIcon->setContextMenu(nullptr);
    QObject::disconnect(FTrayIcon, nullptr, FTrayPopupMenu.get(), nullptr);
  }
  // Freeing the bar takes it off the window that shows it.
  delete FMainMenuBar.data();
}

void TBridgeMenus::SetTrayIconVisible(IBridgeHost* Host, bool Visible) {
  QSystemTrayIcon* icon = Host ? Host->TrayIcon() : nullptr;
  if (!icon) return;
  if (icon != FTrayIcon) {
    if (FTrayIcon) QObject::disconnect(FTrayIcon, nullptr, FTrayPopupMenu.get(), nullptr);
    FTrayIcon = icon;
    icon->setContextMenu(FTrayPopupMenu.get());
    // Bound to the menu, which lives as long as this object.
    QObject::connect(icon, &QSystemTrayIcon::activated, FTrayPopupMenu.get(),
                     [this](QSystemTrayIcon::ActivationReason Reason) {
                       if (Reason == QSystemTrayIcon::Trigger && FRunScript)
                         FRunScript(QLatin1String(TrayIconClickScript));
                     });
  }
  icon->setVisible(Visible);
}

}  // namespace Lumetra::Browser
