// Colour values as the app settings store them: a signed 32-bit number that is either a plain
// colour 0x00BBGGRR (blue in the high byte, red in the low one) or, with the high byte 0xFF,
// the number of one of the system's own colours (0xFF00001A: hot-tracked items).
#pragma once

#include <QColor>
#include <QtGlobal>

namespace Lumetra::Shared {

using TColor = qint32;

// The system colour of hot-tracked items (links), as stored: 0xFF00001A.
inline constexpr TColor clHotLight = static_cast<TColor>(0xFF00001Au);
// No colour at all, and the control's own default colour.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The colour `Value` stands for: a plain colour as it is, a system colour as the matching
// colour of the application's palette (hot-tracked items: the link colour). Invalid for
// clNone, clDefault and values of any other form, which leave a widget's colour as it is.
QColor ColorToQColor(TColor Value);
// The plain colour (0x00BBGGRR) of `Value`; its alpha is dropped.
TColor QColorToColor(const QColor& Value);

}  // namespace Lumetra::Shared
