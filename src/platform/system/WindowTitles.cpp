/*
 * Holds the blank-title test that title providers share, and the slot that selects the
 * window-title service, with the X11 implementation as its default.
 */
#include "platform/system/WindowTitles.h"

#include <algorithm>

#include "platform/ServiceSlot.h"
#include "platform/system/X11WindowTitles.h"

namespace Lumetra::Platform {

bool IsBlankWindowTitle(const QString& Title) {
  // An empty title counts as blank, because all_of holds on an empty range.
  return std::all_of(Title.cbegin(), Title.cend(),
                     [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); });
}

using WindowTitlesSlot = TServiceSlot<IWindowTitles, TX11WindowTitles>;

IWindowTitles& WindowTitles() { return WindowTitlesSlot::Current(); }

void SetWindowTitles(IWindowTitles* titles) { WindowTitlesSlot::Replace(titles); }

}  // namespace Lumetra::Platform
