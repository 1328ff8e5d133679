/*
 * Shows a label as a notice that slides open on its page, waits, then slides closed. ShowNotice
 * and HideNotice both go through StartSlide, which blanks the caption and records in FOpening
 * which way the slide runs. SlideFinished reads that flag either to start the timer or to hide the
 * label. The timer's timeout and the mouse entering both call HideNotice, and MoveToPage cuts
 * either slide short.
 */
#include "designer/widgets/OptionsSavedNotice.h"

#include <QPalette>
#include <QPropertyAnimation>
#include <QTimer>

namespace Lumetra::Designer {

namespace {

// The space between the notice's text and its edge, and between the notice and its page's
// corner.
constexpr int Margin = 8;

}  // namespace

TOptionsSavedNotice::TOptionsSavedNotice(const QString& Caption, TPlacement Placement,
                                         QWidget* Page)
    : QLabel(Caption, Page),
      Timer(new QTimer(this)),
      Slide(new QPropertyAnimation(this, "geometry", this)),
      FCaption(Caption),
      FPlacement(Placement) {
  setObjectName(QStringLiteral("OptionsSavedPanel"));
  setAlignment(Qt::AlignCenter);
  setMargin(Margin);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  setForegroundRole(QPalette::WindowText);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Active, QPalette::Highlight));
  colours.setColor(QPalette::WindowText, Qt::white);
  setPalette(colours);
  hide();
  Timer->setObjectName(QStringLiteral("OptionsSavedTimer"));
  Timer->setInterval(ShowTime);
  Timer->setSingleShot(true);
  connect(Timer, &QTimer::timeout, this, &TOptionsSavedNotice::HideNotice);
  Slide->setObjectName(QStringLiteral("OptionsSavedSlide"));
  connect(Slide, &QPropertyAnimation::finished, this, &TOptionsSavedNotice::SlideFinished);
}

void TOptionsSavedNotice::ShowNotice() {
  Timer->stop();
  Slide->stop();
  // Its full size with its caption (a slide cut short leaves it smaller and blank).
  setText(FCaption);
  QRect place(pos(), sizeHint());
  if (QWidget* page = parentWidget()) {
    // Example: on a 400×300 page, a 120×30 notice goes to (272, 8) at the top right, or to (140,
    // 135) when centred.
    if (FPlacement == TPlacement::TopRight)
      place.moveTopLeft(QPoint(page->width() - place.width() - Margin, Margin));
    else
      place.moveTopLeft(
          QPoint((page->width() - place.width()) / 2, (page->height() - place.height()) / 2));
  }
  raise();
  // The slide starts as an empty rectangle at the target's centre, set before show, so the label
  // is never drawn at full size first.
  StartSlide(QRect(place.center(), QSize(0, 0)), place, SlideInTime, true);
  show();
}

void TOptionsSavedNotice::HideNotice() {
  Timer->stop();
  // Skipped when the notice is hidden or already closing; a slide that is still opening is
  // reversed from its current, partial geometry.
  if (!isVisible() || (Slide->state() == QAbstractAnimation::Running && !FOpening)) return;
  Slide->stop();
  StartSlide(geometry(), QRect(geometry().center(), QSize(0, 0)), SlideOutTime, false);
}

void TOptionsSavedNotice::MoveToPage(QWidget* Page) {
  Slide->stop();
  hide();
  setText(FCaption);
  Timer->stop();
  // The notice stays hidden until the next ShowNotice, on whichever page is now its parent.
  if (Page != parentWidget()) setParent(Page);
}

void TOptionsSavedNotice::enterEvent(QEnterEvent* Event) {
  QLabel::enterEvent(Event);
  HideNotice();
}

void TOptionsSavedNotice::StartSlide(const QRect& From, const QRect& To, int Duration,
                                     bool Opening) {
  FOpening = Opening;
  setText(QString());
  setGeometry(From);
  Slide->setDuration(Duration);
  Slide->setStartValue(From);
  Slide->setEndValue(To);
  Slide->start();
}

void TOptionsSavedNotice::SlideFinished() {
  if (FOpening) {
    // Open for its time; then it slides closed.
    setText(FCaption);
    Timer->start();
    return;
  }
  hide();
  setText(FCaption);
}

}  // namespace Lumetra::Designer
