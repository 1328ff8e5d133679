/*
 * Draws the bar itself while it has no position: the style paints only the groove, and a
 * highlight-coloured block is filled where BlockRect places it for the time since construction. A
 * basic timer runs only while the bar is shown and asks for a repaint every FrameInterval ms, so a
 * hidden bar does no work.
 */
#include "browser/MarqueeProgressBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTimerEvent>

namespace Lumetra::Browser {

TMarqueeProgressBar::TMarqueeProgressBar(QWidget* Parent) : QProgressBar(Parent) {
  FRunning.start();
}

QRect TMarqueeProgressBar::BlockRect(int Width, int Height, qint64 Elapsed) {
  const int block = qMax(1, Width / 4);
  const qint64 distance = Width + block;
  // For example, Width 200 gives a 50-wide block and a distance of 250; at Elapsed 750 the left
  // edge is 750 * 250 / 1500 - 50 = 75, and at 0 it is -50, just off the left end.
  const qint64 left = (Elapsed % RunDuration) * distance / RunDuration - block;
  return QRect(static_cast<int>(left), 0, block, Height);
}

void TMarqueeProgressBar::paintEvent(QPaintEvent* Event) {
  if (!IsMarquee()) {
    QProgressBar::paintEvent(Event);
    return;
  }
  QPainter painter(this);
  QStyleOptionProgressBar option;
  initStyleOption(&option);
  style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
  painter.fillRect(BlockRect(width(), height(), FRunning.elapsed()).intersected(rect()),
                   palette().brush(QPalette::Highlight));
}

void TMarqueeProgressBar::showEvent(QShowEvent* Event) {
  QProgressBar::showEvent(Event);
  FFrameTimer.start(FrameInterval, this);
}

void TMarqueeProgressBar::hideEvent(QHideEvent* Event) {
  FFrameTimer.stop();
  QProgressBar::hideEvent(Event);
}

void TMarqueeProgressBar::timerEvent(QTimerEvent* Event) {
  if (Event->timerId() != FFrameTimer.timerId()) {
    QProgressBar::timerEvent(Event);
    return;
  }
  if (IsMarquee()) update();
}

}  // namespace Lumetra::Browser
