// The widget style under the visual styles: the toolkit's Fusion style, except that on a dark
// look the outlines of edit boxes, lists, spin boxes, check boxes and radio buttons show.
// (Fusion draws them in the window colour made darker, which on a dark window is all but black
// on near black: an unchecked radio button showed nothing at all.) Its own images that are
// dark glyphs (the play arrow, for one) take the text colour there. On a light look it draws
// as Fusion does.
#pragma once

#include <QProxyStyle>

namespace Lumetra::Platform {

class TOutlinedStyle : public QProxyStyle {
 public:
  TOutlinedStyle();

  void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget = nullptr) const override;
  void drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option,
                          QPainter* Painter, const QWidget* Widget = nullptr) const override;
  QIcon standardIcon(StandardPixmap Icon, const QStyleOption* Option = nullptr,
                     const QWidget* Widget = nullptr) const override;
};

}  // namespace Lumetra::Platform
