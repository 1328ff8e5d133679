// The window an app preview's bridge acts on: the designer window that holds the preview (its
// top-level window, the designer's main window while the preview is docked there).
//
// In the preview the bridge works in designer mode, where every function that changes a
// window (caption, state, size, border, stay on top, menu bar, tray icon) is runtime-only and
// never reaches its host. What is left are the reads that any page may make (window.getStyle,
// window.getTitle): they answer from the designer's window. The changes are accepted and
// ignored, so that nothing a page could ever get through would move or restyle the designer.
#pragma once

#include <QPointer>
#include <QWidget>

#include "browser/bridge/BridgeHost.h"

namespace Lumetra::Designer {

class TPreviewBridgeHost : public Browser::IBridgeHost {
 public:
  // `Anchor`: a widget inside the designer window (the preview form); its top-level window is
  // looked up at every call, as the preview's panel may be docked elsewhere meanwhile.
  explicit TPreviewBridgeHost(QWidget* Anchor) : FAnchor(Anchor) {}

  // The designer window that holds the anchor; null once the anchor is gone.
  QWidget* HostWindow() const;

  QString Caption() const override;
  void SetCaption(const QString&) override {}
  bool StaysOnTop() const override;
  void SetStaysOnTop(bool) override {}
  Qt::WindowStates WindowState() const override;
  void SetWindowState(Qt::WindowStates) override {}
  void SetWindowVisible(bool) override {}
  void BringToFront() override {}
  QRect WindowRect() const override;
  void SetWindowRect(const QRect&) override {}
  // The designer's window is always sizeable to the page.
  int WindowBorder() const override { return 2; }
  void SetWindowBorder(int) override {}
  // The designer's own command line.
  QStringList Arguments() const override;
  // A bar handed over stays with its caller as it is.
  void SetMenuBar(QMenuBar*) override {}
  QSystemTrayIcon* TrayIcon() override { return nullptr; }
  bool TrayIconShown() const override { return false; }

 private:
  QPointer<QWidget> FAnchor;
};

}  // namespace Lumetra::Designer
