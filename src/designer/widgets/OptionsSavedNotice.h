// The "Options saved" notice of an options form: white text on the highlight colour, hidden
// until a save shows it on the page in front, for one second. It goes when its timer fires,
// when the mouse enters it, and when the form turns to another page (MoveToPage), which also
// makes that page its own for the next save.
#pragma once

#include <QLabel>
#include <QString>

class QTimer;

namespace Lumetra::Designer {

class TOptionsSavedNotice : public QLabel {
  Q_OBJECT

 public:
  // Where on its page the notice shows.
  enum class TPlacement { TopRight, Centre };

  static constexpr int ShowTime = 1000;

  TOptionsSavedNotice(const QString& Caption, TPlacement Placement, QWidget* Page);

  // Stopped while the notice is hidden; runs ShowTime milliseconds while it shows.
  QTimer* const Timer;

  // Shows the notice on its page (placed as chosen, above the page's controls) and starts the
  // timer.
  void ShowNotice();
  // Stops the timer and hides the notice.
  void HideNotice();
  // Hides the notice and makes `Page` the one it shows on next.
  void MoveToPage(QWidget* Page);

 protected:
  void enterEvent(QEnterEvent* Event) override;

 private:
  // Hides or shows the window with the caption blanked, as the notice's slide does.
  void SetShown(bool Shown);

  QString FCaption;
  TPlacement FPlacement;
};

}  // namespace Lumetra::Designer
