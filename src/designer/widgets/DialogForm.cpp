#include "designer/widgets/DialogForm.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

namespace Lumetra::Designer {

TDialogForm::TDialogForm(QWidget* Parent, Qt::WindowFlags Flags) : Shared::TForm(Parent, Flags) {}

void TDialogForm::SetDialogButtons(QPushButton* DefaultButton, QPushButton* CancelButton) {
  FDefaultButton = DefaultButton;
  FCancelButton = CancelButton;
}

void TDialogForm::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (FDefaultButton) {
        FDefaultButton->click();  // nothing while it is disabled
        return;
      }
      break;
    case Qt::Key_Escape:
      if (FCancelButton) {
        FCancelButton->click();
        return;
      }
      break;
    default:
      break;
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
