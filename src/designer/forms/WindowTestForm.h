// The window test of the app options: a window with the app's window settings (size, limits,
// border, stay on top, state and placement, as the compiled app's window gets them) that the
// author may resize and then save, so that its final outer position and size become the app's.
// The status bar follows the window's outer size; the instruction is shown only with a border
// that the user can resize.
#pragma once

#include <QRect>
#include <QString>

#include "shared/AppWindowSettingsMapper.h"
#include "shared/Form.h"
#include "shared/Translator.h"

class QLabel;
class QPushButton;
class QStatusBar;

namespace Lumetra::Shared {
struct TAppSettings;
}

namespace Lumetra::Designer {

class TWindowTestForm : public Shared::TForm {
  Q_OBJECT

 public:
  explicit TWindowTestForm(QWidget* Parent = nullptr);

  // Makes the window the app's window, before it is shown: the caption "<AppName> - Window
  // preview" and the window fields of `Settings` (size, limits, placement, border, stay on top,
  // state; full screen when WindowStyle is 1).
  void ApplyAppWindow(const QString& AppName, const Shared::TAppSettings& Settings);
  // The window's outer position and size; what the caller takes over after Save.
  QRect WindowRect() const { return frameGeometry(); }
  // The border in use (the app settings' WindowBorder values; 0 in full screen).
  int WindowBorder() const { return FWindowSettings.WindowBorder(); }

  QLabel* const InfoTextLabel;
  QPushButton* const SaveButton;
  QPushButton* const CancelButton;
  QStatusBar* const StatusBar;

 protected:
  bool event(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void FormShow();
  void FormResize();

  Shared::TTranslator FTranslator;
  Shared::TAppWindowSettingsMapper FWindowSettings{this};
};

}  // namespace Lumetra::Designer
