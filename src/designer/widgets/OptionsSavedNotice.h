// The "Options saved" notice of an options form: white text on the highlight colour, hidden
// until a save shows it on the page in front, for one second. It slides open from its middle
// (SlideInTime) and closed towards it (SlideOutTime), its caption blanked while it slides. It
// goes when its timer fires and when the mouse enters it; it goes at once when the form turns
// to another page (MoveToPage), which also makes that page its own for the next save.
#pragma once

#include <QLabel>
#include <QString>

class QPropertyAnimation;
class QTimer;

namespace Lumetra::Designer {

class TOptionsSavedNotice : public QLabel {
  Q_OBJECT

 public:
  // Where on its page the notice shows.
  enum class TPlacement { TopRight, Centre };

  static constexpr int ShowTime = 1000;
  static constexpr int SlideInTime = 200;
  static constexpr int SlideOutTime = 300;

  TOptionsSavedNotice(const QString& Caption, TPlacement Placement, QWidget* Page);

  // Stopped while the notice is hidden; runs ShowTime milliseconds once it has slid open.
  QTimer* const Timer;
  // The slide of the notice's place, open or closed; stopped while it stands.
  QPropertyAnimation* const Slide;

  // Slides the notice open on its page (placed as chosen, above the page's controls), then
  // starts the timer.
  void ShowNotice();
  // Stops the timer and slides the notice closed, then hides it.
  void HideNotice();
  // Hides the notice at once and makes `Page` the one it shows on next.
  void MoveToPage(QWidget* Page);

 protected:
  void enterEvent(QEnterEvent* Event) override;

 private:
  // Slides from `From` to `To` in `Duration` milliseconds, the caption blanked meanwhile.
  void StartSlide(const QRect& From, const QRect& To, int Duration, bool Opening);
  void SlideFinished();

  QString FCaption;
  TPlacement FPlacement;
  bool FOpening = false;
};

}  // namespace Lumetra::Designer
