// What the designer's small dialogs share: Enter that no focused button took is the default
// button's and Escape the cancel button's, and the dialog keeps its place in the configuration
// (one TFormPosition entry per dialog): put back when it shows, kept when it closes.
#pragma once

#include "shared/Form.h"
#include "shared/ProgramConfig.h"

class QHideEvent;
class QKeyEvent;
class QPushButton;
class QShowEvent;

namespace Lumetra::Designer {

class TDialogForm : public Shared::TForm {
  Q_OBJECT

 public:
  // The configuration's entry of the dialog's place; none while the program has no
  // configuration (KeptPosition below gives it).
  using TPositionEntry = Shared::TFormPosition* (*)();

  TDialogForm(QWidget* Parent, TPositionEntry Position, Qt::WindowFlags Flags = Qt::Dialog);

 protected:
  // The buttons Enter and Escape click.
  void SetDialogButtons(QPushButton* DefaultButton, QPushButton* CancelButton);
  // When the dialog shows and when it closes (not when the window system alone hides or shows
  // it): the place is put back and kept. A dialog adds its own steps around these.
  virtual void FormShow();
  virtual void FormClose();

  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  TPositionEntry FPosition;
  QPushButton* FDefaultButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};

// The place kept in the entry `Entry` of the program configuration (a TFormConfig member of
// TProgramConfig); none without a configuration.
template <auto Entry>
Shared::TFormPosition* KeptPosition() {
  return Shared::ProgramConfig ? (Shared::ProgramConfig->*Entry)->Position.get() : nullptr;
}

}  // namespace Lumetra::Designer
