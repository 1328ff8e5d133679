// The base of the designer's small dialogs on the form base: Enter that no focused button took
// presses the dialog's default button and Escape its cancel button, as a classic dialog's keys
// do, and the dialog's own FormShow and FormClose run each time it shows and each time it
// closes (the spontaneous show and hide events of the window system left aside), where the
// dialogs put back and keep their saved place.
#pragma once

#include "shared/Form.h"

class QHideEvent;
class QKeyEvent;
class QPushButton;
class QShowEvent;

namespace Lumetra::Designer {

class TDialogForm : public Shared::TForm {
  Q_OBJECT

 public:
  explicit TDialogForm(QWidget* Parent = nullptr, Qt::WindowFlags Flags = Qt::Dialog);

 protected:
  // The buttons Enter and Escape press (not owned; either may be null).
  void SetDialogButtons(QPushButton* DefaultButton, QPushButton* CancelButton);
  virtual void FormShow() {}
  virtual void FormClose() {}

  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  QPushButton* FDefaultButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};

}  // namespace Lumetra::Designer
