// What the bridge's handlers need of the window hosting the browser: the runtime host's main
// window, or in the designer preview the designer's main window. Plain window primitives only;
// what a bridge function makes of them (the words of window.getState, full screen as no border
// and maximized, the tray's say in window.setState) is the handler's business.
//
// Not here, on purpose: the zoom belongs to the browser the module serves (the preview's own
// browser, not the designer's window), and closing is the module's OnAppCloseRequest, which
// each host sets to what closing means for it.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <Qt>

class QMenuBar;
class QSystemTrayIcon;

namespace Lumetra::Browser {

class IBridgeHost {
 public:
  virtual ~IBridgeHost() = default;

  // The window's caption.
  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString& Value) = 0;

  // Whether the window stays on top of other windows.
  virtual bool StaysOnTop() const = 0;
  virtual void SetStaysOnTop(bool Value) = 0;

  // The window's state (Qt::WindowMinimized, Qt::WindowMaximized, ...; none: normal).
  virtual Qt::WindowStates WindowState() const = 0;
  virtual void SetWindowState(Qt::WindowStates Value) = 0;
  // Shows or hides the window.
  virtual void SetWindowVisible(bool Value) = 0;
  // Raises the window above the others and activates it.
  virtual void BringToFront() = 0;

  // The outer rectangle of the window, its frame included, in screen pixels.
  virtual QRect WindowRect() const = 0;
  // Places and sizes the window in one step, `Value` being the outer rectangle; the window's
  // size limits still apply. A border the user cannot resize does not stop the host: these
  // changes, and those of the state and the border, apply on any border.
  virtual void SetWindowRect(const QRect& Value) = 0;

  // The window's border, in the values of the app setting WindowBorder: 0 none, 1 single,
  // 2 sizeable, 3 dialog, 4 tool window, 5 sizeable tool window.
  virtual int WindowBorder() const = 0;
  // Any other value than 0 to 5 gives the sizeable border.
  virtual void SetWindowBorder(int Value) = 0;

  // The program's command line: the program file's path, then every argument in order.
  virtual QStringList Arguments() const = 0;

  // Puts `MenuBar` at the top of the window, or takes the window's menu bar away (none). The
  // bar is a child of the window while it is shown there, and freeing it takes it away; a bar
  // replaced or taken away is hidden and left without a parent, for its caller to keep or free.
  virtual void SetMenuBar(QMenuBar* MenuBar) = 0;

  // The window's icon in the notification area, made hidden with the window's icon on the
  // first ask and owned by the window; none where the host offers no tray icon.
  virtual QSystemTrayIcon* TrayIcon() = 0;
  // Whether the window's tray icon is there for the user to see: made, shown, and the system
  // has a notification area that shows it. Never makes the icon.
  virtual bool TrayIconShown() const = 0;
};

}  // namespace Lumetra::Browser
