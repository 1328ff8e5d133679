#include "platform/styles/OutlinedStyle.h"

#include <QStyleFactory>
#include <QStyleOption>

namespace Lumetra::Platform {

namespace {

// Fusion's outlines are the window colour made darker by this much (percent).
constexpr int FusionOutlineDarkness = 140;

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
  const T* typed = qstyleoption_cast<const T*>(Option);
  if (!typed) return false;
  T copy(*typed);
  copy.palette = OutlinedPalette(copy.palette);
  Draw(&copy);
  return true;
}

}  // namespace

TOutlinedStyle::TOutlinedStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void TOutlinedStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption* Option,
                                   QPainter* Painter, const QWidget* Widget) const {
  const auto draw = [&](const QStyleOption* Outlined) {
    QProxyStyle::drawPrimitive(Element, Outlined, Painter, Widget);
  };
  const bool outlined = Element == PE_IndicatorRadioButton || Element == PE_IndicatorCheckBox ||
                        Element == PE_FrameLineEdit || Element == PE_Frame;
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
    QProxyStyle::drawComplexControl(Control, static_cast<const QStyleOptionComplex*>(Outlined),
                                    Painter, Widget);
  };
  if (Option && Control == CC_SpinBox && IsDark(Option->palette) &&
      DrawOutlined<QStyleOptionSpinBox>(Option, draw))
    return;
  QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
}

}  // namespace Lumetra::Platform
