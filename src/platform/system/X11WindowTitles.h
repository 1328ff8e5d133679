// The top-level window titles of an X11 display, read over xcb.
#pragma once

#include "platform/system/WindowTitles.h"

namespace Lumetra::Platform {

class TX11WindowTitles final : public IWindowTitles {
 public:
  // `DisplayName` is an X display such as ":1"; empty means the one in $DISPLAY.
  explicit TX11WindowTitles(QString DisplayName = {});

  // With a window manager running, its client list comes first (in its order), followed by
  // the root's other children that are not frames of those clients (hidden windows, pop-ups);
  // without one, the root's children in stacking order, bottom first. A title is
  // _NET_WM_NAME (UTF-8), else WM_NAME.
  QStringList TopLevelWindowTitles() override;

 private:
  QString FDisplayName;
};

}  // namespace Lumetra::Platform
