/*
 * Wraps the Fusion style and, only when the palette's active window colour is dark, draws check
 * boxes, radio buttons, line-edit frames, plain frames and spin boxes from a copy of their option.
 * In that copy the window colour is raised, so that Fusion's darkened outline lands between window
 * and text. Standard icons on a dark palette are tinted to the text colour, but only when every
 * size is a dark, unsaturated glyph. Every other element, and every element on a light palette, is
 * drawn by Fusion as it is.
 */
#include "platform/styles/OutlinedStyle.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace Lumetra::Platform {

namespace {

// Fusion's outlines are the window colour made darker by this much (percent).
constexpr int FusionOutlineDarkness = 140;

// Dark means the active window colour's HSL lightness is under 0.4: 0x1E2530 has lightness about
// 0.15 and counts as dark, while 0xEEF2F6 does not.
bool IsDark(const QPalette& Palette) {
  return Palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.4;
}

// `Palette` with a window colour from which Fusion works out an outline halfway between the
// window and the text.
QPalette OutlinedPalette(const QPalette& Palette) {
  QPalette outlined = Palette;
  for (const QPalette::ColorGroup group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor window = Palette.color(group, QPalette::Window);
    const QColor text = Palette.color(group, QPalette::WindowText);
    // The channel-wise midpoint of window 0x1E2530 and text 0xDCE3EC is (125, 132, 142).
    // Lightening it by the factor Fusion darkens by brings Fusion's outline back near that
    // midpoint.
    const QColor outline((window.red() + text.red()) / 2, (window.green() + text.green()) / 2,
                         (window.blue() + text.blue()) / 2);
    outlined.setColor(group, QPalette::Window, outline.lighter(FusionOutlineDarkness));
  }
  return outlined;
}

// Draws with a copy of `Option`, as the option type `T`, given the outlined palette; false
// when `Option` is not of that type.
template <class T, class TDraw>
bool DrawOutlined(const QStyleOption* Option, const TDraw& Draw) {
  // Only the typed copy's palette changes, and the caller's option is left as it was. The cast
  // fails for any other option class, so the caller can try the next candidate.
  const T* typed = qstyleoption_cast<const T*>(Option);
  if (!typed) return false;
  T copy(*typed);
  copy.palette = OutlinedPalette(copy.palette);
  Draw(&copy);
  return true;
}

// Whether every visible pixel of `Image` is a dark grey: a glyph drawn for a light window.
bool IsDarkGlyph(const QImage& Image) {
  bool seen = false;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      const QColor pixel = Image.pixelColor(x, y);
      // Pixels under alpha 64 are fringe or background and do not decide. A single light pixel, or
      // one saturated above 40 of 255, means a coloured image, which stays as it is.
      if (pixel.alpha() < 64) continue;
      if (pixel.lightnessF() > 0.35 || pixel.hsvSaturation() > 40) return false;
      seen = true;
    }
  // A fully transparent image counts as no glyph.
  return seen;
}

// `Image` in `Colour`, each pixel keeping its opacity.
QImage Tinted(QImage Image, const QColor& Colour) {
  // The conversion gives 32-bit unpremultiplied pixels, so each scan line can be rewritten as QRgb
  // values in which only the alpha is kept.
  Image = Image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < Image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(Image.scanLine(y));
    for (int x = 0; x < Image.width(); ++x)
      line[x] = qRgba(Colour.red(), Colour.green(), Colour.blue(), qAlpha(line[x]));
  }
  return Image;
}

}  // namespace

// QProxyStyle takes ownership of the Fusion style it is given.
TOutlinedStyle::TOutlinedStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void TOutlinedStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption* Option,
                                   QPainter* Painter, const QWidget* Widget) const {
  const auto draw = [&](const QStyleOption* Outlined) {
    QProxyStyle::drawPrimitive(Element, Outlined, Painter, Widget);
  };
  const bool outlined = Element == PE_IndicatorRadioButton || Element == PE_IndicatorCheckBox ||
                        Element == PE_FrameLineEdit || Element == PE_Frame;
  // The three casts are tried in turn, and the first whose class matches does the drawing. An
  // option of none of these classes, or a light palette, falls through to Fusion's ordinary
  // drawing.
  if (Option && outlined && IsDark(Option->palette) &&
      (DrawOutlined<QStyleOptionButton>(Option, draw) ||
       DrawOutlined<QStyleOptionFrame>(Option, draw) ||
       DrawOutlined<QStyleOptionViewItem>(Option, draw)))
    return;
  QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
}

void TOutlinedStyle::drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option,
                                        QPainter* Painter, const QWidget* Widget) const {
  const auto draw = [&](const QStyleOption* Outlined) {
    // Casting back is sound because the copy handed in is a QStyleOptionSpinBox.
    QProxyStyle::drawComplexControl(Control, static_cast<const QStyleOptionComplex*>(Outlined),
                                    Painter, Widget);
  };
  if (Option && Control == CC_SpinBox && IsDark(Option->palette) &&
      DrawOutlined<QStyleOptionSpinBox>(Option, draw))
    return;
  QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
}

QIcon TOutlinedStyle::standardIcon(StandardPixmap Icon, const QStyleOption* Option,
                                   const QWidget* Widget) const {
  const QIcon icon = QProxyStyle::standardIcon(Icon, Option, Widget);
  // The palette comes from the option if there is one, else from the widget, else from the
  // application.
  const QPalette palette =
      Option ? Option->palette : (Widget ? Widget->palette() : QApplication::palette());
  if (!IsDark(palette) || icon.availableSizes().isEmpty()) return icon;
  QIcon readable;
  for (const QSize& size : icon.availableSizes()) {
    const QImage image = icon.pixmap(size).toImage();
    // A single size that is not a dark glyph returns the untouched icon, so an icon is tinted
    // either at every size or not at all.
    if (!IsDarkGlyph(image)) return icon;
    readable.addPixmap(
        QPixmap::fromImage(Tinted(image, palette.color(QPalette::Active, QPalette::WindowText))));
  }
  return readable;
}

}  // namespace Lumetra::Platform
