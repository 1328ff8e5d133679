#include "platform/system/WindowTitles.h"

#include <algorithm>

#include "platform/system/X11WindowTitles.h"

namespace Lumetra::Platform {

namespace {
IWindowTitles* g_titles = nullptr;
}

bool IsBlankWindowTitle(const QString& Title) {
  return std::all_of(Title.cbegin(), Title.cend(),
                     [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); });
}

IWindowTitles& WindowTitles() {
  static TX11WindowTitles x11;
  return g_titles ? *g_titles : x11;
}

void SetWindowTitles(IWindowTitles* titles) { g_titles = titles; }

}  // namespace Lumetra::Platform
