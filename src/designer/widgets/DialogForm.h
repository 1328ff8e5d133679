// What the designer's small dialogs share: Enter that no focused button took is the default
// button's and Escape the cancel button's, and the dialog keeps its place in the configuration
// (one TFormPosition entry per dialog): put back when it shows, kept when it closes.
#pragma once

#include "shared/Form.h"
#include "shared/ProgramConfig.h"

class QHideEvent;
class QKeyEvent;
class QLabel;
class QPushButton;
class QShowEvent;
class QVBoxLayout;
class QWidget;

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
  // The end of a small dialog, as they all have it, added to `Layout`: the tip (`Tip`, the
  // label `TipText` or a panel that holds it), then the row of buttons with `Side` (Help or
  // the like) at its left end and `Ok` and `Cancel` at its right. The tip's text wraps; OK is
  // the default button and Enter's; Cancel ("Cancel") ends the dialog as cancelled and is
  // Escape's; neither other button takes Enter.
  void AddTipAndButtons(QVBoxLayout& Layout, QLabel& TipText, QWidget& Tip, QPushButton& Side,
                        QPushButton& Ok, QPushButton& Cancel);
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
