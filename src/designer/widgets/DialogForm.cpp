#include "designer/widgets/DialogForm.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

#include "designer/widgets/FormPosition.h"
#include "shared/ProgramConfig.h"

namespace Lumetra::Designer {

TDialogForm::TDialogForm(QWidget* Parent, TConfigOf ConfigOf)
    : Shared::TForm(Parent, Qt::Dialog), FConfigOf(ConfigOf) {}

void TDialogForm::SetDialogButtons(QPushButton* OkButton, QPushButton* CancelButton) {
  FOkButton = OkButton;
  FCancelButton = CancelButton;
}

void TDialogForm::keyPressEvent(QKeyEvent* Event) {
  QPushButton* button = nullptr;
  switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      button = FOkButton;
      break;
    case Qt::Key_Escape:
      button = FCancelButton;
      break;
    default:
      break;
  }
  if (!button) {
    Shared::TForm::keyPressEvent(Event);
    return;
  }
  button->click();
}

void TDialogForm::showEvent(QShowEvent* Event) {
  Shared::TForm::showEvent(Event);
  if (Event->spontaneous()) return;
  if (Shared::ProgramConfig)
    RestoreFormPosition(*this, *FConfigOf(*Shared::ProgramConfig)->Position);
  FormShow();
}

void TDialogForm::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous() && Shared::ProgramConfig)
    StoreFormPosition(*this, *FConfigOf(*Shared::ProgramConfig)->Position);
  Shared::TForm::hideEvent(Event);
}

}  // namespace Lumetra::Designer
