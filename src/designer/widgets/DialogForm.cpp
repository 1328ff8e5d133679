/*
 * Gives the designer's small dialogs their shared keys and place. keyPressEvent clicks the default
 * and cancel buttons set through SetDialogButtons or AddTipAndButtons. showEvent and hideEvent
 * call FormShow and FormClose, which put back and keep the position found through the entry
 * function given at construction.
 */
#include "designer/widgets/DialogForm.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "designer/widgets/FormPosition.h"
#include "shared/Translator.h"

namespace Lumetra::Designer {

TDialogForm::TDialogForm(QWidget* Parent, TPositionEntry Position, Qt::WindowFlags Flags)
    : Shared::TForm(Parent, Flags), FPosition(Position) {}

void TDialogForm::SetDialogButtons(QPushButton* DefaultButton, QPushButton* CancelButton) {
  FDefaultButton = DefaultButton;
  FCancelButton = CancelButton;
}

void TDialogForm::AddTipAndButtons(QVBoxLayout& Layout, QLabel& TipText, QWidget& Tip,
                                   QPushButton& Side, QPushButton& Ok, QPushButton& Cancel) {
  constexpr Shared::TTranslator translator;
  TipText.setWordWrap(true);
  Side.setAutoDefault(false);
  Ok.setObjectName(QStringLiteral("OkButton"));
  Ok.setDefault(true);
  Cancel.setObjectName(QStringLiteral("CancelButton"));
  Cancel.setText(translator.T("Cancel"));
  Cancel.setAutoDefault(false);
  connect(&Cancel, &QPushButton::clicked, this,
          [this] { SetModalResult(Shared::TModalResult::Cancel); });
  // Registered so that Enter and Escape reach these two buttons.
  SetDialogButtons(&Ok, &Cancel);

  Layout.addWidget(&Tip);
  Layout.addSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(&Side);
  buttons->addStretch(1);
  buttons->addWidget(&Ok);
  buttons->addWidget(&Cancel);
  Layout.addLayout(buttons);
}

void TDialogForm::FormShow() {
  // The entry function is called again at each show, so a configuration loaded after construction
  // is still used; without a function or an entry, nothing is placed.
  if (Shared::TFormPosition* position = FPosition ? FPosition() : nullptr)
    RestoreFormPosition(*this, *position);
}

void TDialogForm::FormClose() {
  if (Shared::TFormPosition* position = FPosition ? FPosition() : nullptr)
    StoreFormPosition(*this, *position);
}

void TDialogForm::keyPressEvent(QKeyEvent* Event) {
  const int key = Event->key();
  // The click goes through the button's clicked signal, as a mouse click would, so its handlers
  // run; the base form never sees the key.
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
  // Only a show the program asks for restores the place; one from the window system, such as a
  // restore from minimized, leaves the window where it is.
  if (!Event->spontaneous()) FormShow();
}

void TDialogForm::hideEvent(QHideEvent* Event) {
  // Mirrors showEvent: a hide the window system makes on its own does not store the place.
  if (!Event->spontaneous()) FormClose();
  Shared::TForm::hideEvent(Event);
}

}  // namespace Lumetra::Designer
