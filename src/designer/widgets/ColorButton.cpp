/*
 * Builds the colour button's menu once, at construction: one swatch entry per named colour, each
 * calling Choose with its own value, then a separator and "&Other...", which opens QColorDialog on
 * the current colour. Choose sets the value, redraws the swatch and emits Changed. SetValue only
 * redraws, so a form can load a stored setting without it counting as the user's choice.
 */
#include "designer/widgets/ColorButton.h"

#include <QAction>
#include <QColorDialog>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace Lumetra::Designer {

namespace {

struct TNamedColor {
  const char* Name;
  Shared::TColor Value;
};

// The colours the menu offers, stored as 0x00BBGGRR, then the system colour.
constexpr TNamedColor NamedColors[] = {
    {"Black", 0x000000},   {"Maroon", 0x000080}, {"Green", 0x008000},   {"Olive", 0x008080},
    {"Navy", 0x800000},    {"Purple", 0x800080}, {"Teal", 0x808000},    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},  {"Red", 0x0000FF},    {"Lime", 0x00FF00},    {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},    {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},   {"White", 0xFFFFFF},
    {"Hot light", Shared::clHotLight},
};

// A value that gives no valid QColor leaves the square transparent, with only its dark grey
// outline drawn.
QIcon SwatchOf(Shared::TColor Value, int Size) {
  QPixmap pixmap(Size, Size);
  const QColor colour = Shared::ColorToQColor(Value);
  pixmap.fill(colour.isValid() ? colour : QColor(Qt::transparent));
  QPainter painter(&pixmap);
  painter.setPen(Qt::darkGray);
  // Size - 1 keeps the right and bottom edges inside the pixmap: for 14 the outline runs from 0 to
  // 13.
  painter.drawRect(0, 0, Size - 1, Size - 1);
  return QIcon(pixmap);
}

}  // namespace

TColorButton::TColorButton(QWidget* Parent) : QToolButton(Parent), FMenu(new QMenu(this)) {
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setPopupMode(QToolButton::InstantPopup);
  setMenu(FMenu);
  for (const TNamedColor& named : NamedColors) {
    QAction* action = FMenu->addAction(SwatchOf(named.Value, 14), FTranslator.T(named.Name));
    // The stored number is kept as the entry's data for readers of ChoicesMenu.
    action->setData(named.Value);
    const Shared::TColor value = named.Value;
    connect(action, &QAction::triggered, this, [this, value] { Choose(value); });
  }
  FMenu->addSeparator();
  QAction* other = FMenu->addAction(FTranslator.T("&Other..."));
  other->setObjectName(QStringLiteral("OtherColorAction"));
  connect(other, &QAction::triggered, this, &TColorButton::ChooseOther);
  // Draws the swatch of the starting value, clHotLight.
  UpdateSwatch();
}

void TColorButton::SetValue(Shared::TColor Value) {
  FValue = Value;
  UpdateSwatch();
}

void TColorButton::Choose(Shared::TColor Value) {
  SetValue(Value);
  emit Changed();
}

void TColorButton::ChooseOther() {
  const QColor shown = Shared::ColorToQColor(FValue);
  // A value with no valid QColor opens the dialog on white, and the button's caption becomes the
  // dialog's title.
  const QColor chosen = QColorDialog::getColor(shown.isValid() ? shown : QColor(Qt::white), window(),
                                               text());
  // QColorDialog returns an invalid colour when cancelled, and that leaves the value as it was.
  if (chosen.isValid()) Choose(Shared::QColorToColor(chosen));
}

void TColorButton::UpdateSwatch() { setIcon(SwatchOf(FValue, 16)); }

}  // namespace Lumetra::Designer
