// A window host for the bridge's tests: it keeps the state the handlers set and ask for, and
// records every call in order ("SetCaption Title"), so a test sees exactly what a function did
// to the window, and that a function which must not act did nothing.
#pragma once

#include <QMenuBar>
#include <QRect>
#include <QStringList>
#include <QSystemTrayIcon>
#include <memory>

#include "browser/bridge/BridgeHost.h"

namespace Lumetra::Tests {

class TFakeBridgeHost : public Browser::IBridgeHost {
 public:
  QString FCaption = QStringLiteral("Main window");
  bool FStaysOnTop = false;
  Qt::WindowStates FWindowState = Qt::WindowNoState;
  bool FVisible = true;
  QRect FWindowRect{10, 20, 800, 600};
  int FWindowBorder = 2;
  QStringList FArguments{QStringLiteral("/opt/app/app"), QStringLiteral("--x")};
  QMenuBar* FMenuBar = nullptr;
  // Made on the first ask, as the host does; none when the host offers no tray icon.
  bool FOffersTrayIcon = true;
  std::unique_ptr<QSystemTrayIcon> FTrayIcon;
  // Whether the system shows tray icons (the offscreen platform has no notification area).
  bool FSystemTrayAvailable = true;

  // Every call, in order.
  mutable QStringList Calls;

  QString Caption() const override {
    Calls << QStringLiteral("Caption");
    return FCaption;
  }
  void SetCaption(const QString& Value) override {
    Calls << (QStringLiteral("SetCaption ") + Value);
    FCaption = Value;
  }
  bool StaysOnTop() const override {
    Calls << QStringLiteral("StaysOnTop");
    return FStaysOnTop;
  }
  void SetStaysOnTop(bool Value) override {
    Calls << (QStringLiteral("SetStaysOnTop %1").arg(Value));
    FStaysOnTop = Value;
  }
  Qt::WindowStates WindowState() const override {
    Calls << QStringLiteral("WindowState");
    return FWindowState;
  }
  void SetWindowState(Qt::WindowStates Value) override {
    Calls << (QStringLiteral("SetWindowState %1").arg(int(Value)));
    FWindowState = Value;
  }
  void SetWindowVisible(bool Value) override {
    Calls << (QStringLiteral("SetWindowVisible %1").arg(Value));
    FVisible = Value;
  }
  void BringToFront() override { Calls << (QStringLiteral("BringToFront")); }
  QRect WindowRect() const override {
    Calls << QStringLiteral("WindowRect");
    return FWindowRect;
  }
  void SetWindowRect(const QRect& Value) override {
    Calls << (QStringLiteral("SetWindowRect %1 %2 %3 %4")
                  .arg(Value.left())
                  .arg(Value.top())
                  .arg(Value.width())
                  .arg(Value.height()));
    FWindowRect = Value;
  }
  int WindowBorder() const override {
    Calls << QStringLiteral("WindowBorder");
    return FWindowBorder;
  }
  void SetWindowBorder(int Value) override {
    Calls << (QStringLiteral("SetWindowBorder %1").arg(Value));
    FWindowBorder = Value;
  }
  QStringList Arguments() const override {
    Calls << QStringLiteral("Arguments");
    return FArguments;
  }
  void SetMenuBar(QMenuBar* MenuBar) override {
    Calls << (QStringLiteral("SetMenuBar"));
    FMenuBar = MenuBar;
  }
  QSystemTrayIcon* TrayIcon() override {
    Calls << (QStringLiteral("TrayIcon"));
    if (FOffersTrayIcon && !FTrayIcon) FTrayIcon = std::make_unique<QSystemTrayIcon>();
    return FTrayIcon.get();
  }
  bool TrayIconShown() const override {
    Calls << QStringLiteral("TrayIconShown");
    return FTrayIcon && FTrayIcon->isVisible() && FSystemTrayAvailable;
  }
};

}  // namespace Lumetra::Tests
