// A button that chooses a colour as app settings store it (shared/Colors.h): it shows the colour
// as a swatch beside its caption, and its menu offers the common colours, the system colour of
// hot-tracked items and "&Other...", which opens the colour dialog.
#pragma once

#include <QToolButton>

#include "shared/Colors.h"
#include "shared/Translator.h"

class QMenu;

namespace Lumetra::Designer {

class TColorButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TColorButton(QWidget* Parent = nullptr);

  Shared::TColor Value() const { return FValue; }
  // Shows `Value`; Changed is not emitted.
  void SetValue(Shared::TColor Value);

  // The menu of choices: one entry per colour (its data the stored number), then "&Other...".
  QMenu* ChoicesMenu() const { return FMenu; }

 signals:
  // The user chose a colour (also the one shown already).
  void Changed();

 private:
  void Choose(Shared::TColor Value);
  void ChooseOther();
  void UpdateSwatch();

  Shared::TTranslator FTranslator;
  QMenu* FMenu = nullptr;
  Shared::TColor FValue = Shared::clHotLight;
};

}  // namespace Lumetra::Designer
