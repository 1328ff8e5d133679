// A designer dialog of the classic kind: Enter that no focused button took presses the default
// button and Escape the cancel button, and the dialog keeps its place in the program
// configuration, put back when it shows and kept when it closes (FormPosition.h).
#pragma once

#include "shared/Form.h"

class QHideEvent;
class QKeyEvent;
class QPushButton;
class QShowEvent;

namespace Lumetra::Shared {
class TFormConfig;
class TProgramConfig;
}  // namespace Lumetra::Shared

namespace Lumetra::Designer {

class TDialogForm : public Shared::TForm {
  Q_OBJECT

 public:
  // The dialog's own section of the program configuration.
  using TConfigOf = Shared::TFormConfig* (*)(Shared::TProgramConfig& Config);

  // Nothing is put back or kept while there is no program configuration.
  TDialogForm(QWidget* Parent, TConfigOf ConfigOf);

 protected:
  // The buttons that Enter and Escape press.
  void SetDialogButtons(QPushButton* OkButton, QPushButton* CancelButton);

  // After the saved place is put back, each time the dialog shows.
  virtual void FormShow() {}

  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  TConfigOf FConfigOf;
  QPushButton* FOkButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};

}  // namespace Lumetra::Designer
