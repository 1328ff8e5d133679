// The dialog of the "New" command: the user names the start page (index.html) of the app to
// create, by typing its path or by choosing it in a file dialog. OK can be pressed only while
// the path names an existing file; the folder of that file becomes the new app's root folder.
// "Open a sample" leaves the dialog as cancelled and opens the user's samples folder instead.
//
// The dialog is made for one use and shown modally (Execute does both). It keeps its place in
// the configuration (NewAppIndexFileForm.Position): put back when it shows, kept when it closes.
#pragma once

#include <QString>
#include <optional>

#include "designer/widgets/DialogForm.h"
#include "shared/Translator.h"

class QAction;
class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Lumetra::Designer {

class TNewAppIndexFileForm : public TDialogForm {
  Q_OBJECT

 public:
  explicit TNewAppIndexFileForm(QWidget* Parent = nullptr);

  // Shows a new dialog modally: the start page's path as typed or chosen when the dialog ended
  // with OK, none when it was cancelled (also by "Open a sample").
  static std::optional<QString> Execute();

  QLabel* const UserLabel;
  QLineEdit* const AppIndexFileEdit;
  // The button at the right end of the edit.
  QAction* const AppIndexFileEditRightButton;
  QFrame* const TipPanel;
  QLabel* const ActionTipText;
  QPushButton* const OpenSampleButton;
  QPushButton* const OkButton;
  QPushButton* const CancelButton;
  QAction* const PickFileAction;

  // The file dialog; a chosen file becomes the edit's text.
  void AppIndexFileEditRightButtonClick();
  // OK is enabled exactly while the edit's text names an existing file. Asked again whenever
  // the text changes, the dialog shows or it becomes the active window (the file may have
  // been made or removed elsewhere meanwhile).
  void PickFileActionUpdate();
  // Ends the dialog with OK when the file still exists.
  void PickFileActionExecute();
  void OpenSampleButtonClick();

 protected:
  void changeEvent(QEvent* Event) override;
  // OK as the file stands when the dialog shows.
  void FormShow() override;

 private:
  Shared::TTranslator FTranslator;
};

}  // namespace Lumetra::Designer
