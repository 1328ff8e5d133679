#include "designer/widgets/DialogForm.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

#include "designer/widgets/FormPosition.h"

namespace Lumetra::Designer {

TDialogForm::TDialogForm(QWidget* Parent, TPositionEntry Position, Qt::WindowFlags Flags)
    : Shared::TForm(Parent, Flags), FPosition(Position) {}

void TDialogForm::SetDialogButtons(QPushButton* DefaultButton, QPushButton* CancelButton) {
  FDefaultButton = DefaultButton;
  FCancelButton = CancelButton;
}

void TDialogForm::FormShow() {
  if (Shared::TFormPosition* position = FPosition ? FPosition() : nullptr)
    RestoreFormPosition(*this, *position);
}

void TDialogForm::FormClose() {
  if (Shared::TFormPosition* position = FPosition ? FPosition() : nullptr)
    StoreFormPosition(*this, *position);
}

void TDialogForm::keyPressEvent(QKeyEvent* Event) {
  const int key = Event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FDefaultButton) {
    FDefaultButton->click();
    return;
  }
  if (key == Qt::Key_Escape && FCancelButton) {
    FCancelButton->click();
    return;
  }
  Shared::TForm::keyPressEvent(Event);
}

void TDialogForm::showEvent(QShowEvent* Event) {
  Shared::TForm::showEvent(Event);
  if (!Event->spontaneous()) FormShow();
}

void TDialogForm::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous()) FormClose();
  Shared::TForm::hideEvent(Event);
}

}  // namespace Lumetra::Designer
