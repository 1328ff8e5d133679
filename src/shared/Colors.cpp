#include "shared/Colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <iterator>

namespace Lumetra::Shared {

namespace {

struct TSystemColor {
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// The system colours by number, each as the palette colour that serves the same purpose.
constexpr TSystemColor SystemColors[] = {
    {QPalette::Active, QPalette::Button},           // scroll bar
    {QPalette::Active, QPalette::Dark},             // desktop
    {QPalette::Active, QPalette::Highlight},        // active caption
    {QPalette::Inactive, QPalette::Mid},            // inactive caption
    {QPalette::Active, QPalette::Window},           // menu
    {QPalette::Active, QPalette::Base},             // window
    {QPalette::Active, QPalette::Shadow},           // window frame
    {QPalette::Active, QPalette::WindowText},       // menu text
    {QPalette::Active, QPalette::Text},             // window text
    {QPalette::Active, QPalette::HighlightedText},  // caption text
    {QPalette::Active, QPalette::Button},           // active border
    {QPalette::Inactive, QPalette::Button},         // inactive border
    {QPalette::Active, QPalette::Mid},              // application workspace
    {QPalette::Active, QPalette::Highlight},        // highlight
    {QPalette::Active, QPalette::HighlightedText},  // highlighted text
    {QPalette::Active, QPalette::Button},           // button face
    {QPalette::Active, QPalette::Dark},             // button shadow
    {QPalette::Disabled, QPalette::Text},           // grey text
    {QPalette::Active, QPalette::ButtonText},       // button text
    {QPalette::Disabled, QPalette::WindowText},     // inactive caption text
    {QPalette::Active, QPalette::Light},            // button highlight
    {QPalette::Active, QPalette::Shadow},           // 3D dark shadow
    {QPalette::Active, QPalette::Midlight},         // 3D light
    {QPalette::Active, QPalette::ToolTipText},      // info text
    {QPalette::Active, QPalette::ToolTipBase},      // info background
    {QPalette::Active, QPalette::Window},           // (unused number)
    {QPalette::Active, QPalette::Link},             // hot-tracked items
    {QPalette::Active, QPalette::Highlight},        // active caption gradient
    {QPalette::Inactive, QPalette::Mid},            // inactive caption gradient
    {QPalette::Active, QPalette::Highlight},        // menu highlight
    {QPalette::Active, QPalette::Window},           // menu bar
};

}  // namespace

QColor ColorToQColor(TColor Value) {
  const quint32 bits = static_cast<quint32>(Value);
  const quint32 form = bits >> 24;
  if (form == 0xFF) {
    const quint32 index = bits & 0x00FFFFFFu;
    if (index >= std::size(SystemColors)) return {};
    const TSystemColor& system = SystemColors[index];
    return QGuiApplication::palette().color(system.Group, system.Role);
  }
  // The high byte 1 and 2 mark a colour of a logical palette; the low bytes still hold it.
  if (form > 2) return {};
  return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& Value) {
  const QColor rgb = Value.toRgb();
  return static_cast<TColor>(quint32(rgb.red()) | (quint32(rgb.green()) << 8) |
                             (quint32(rgb.blue()) << 16));
}

}  // namespace Lumetra::Shared
