// The browser forms' progress bar: with no position (range 0 to 0) it is a marquee, a block
// that runs along the bar, moved FrameInterval ms apart. The style's own busy animation repaints
// some 30 times a second, and in a window that holds a browser view every repaint puts the
// whole window on the screen anew (a large copy per frame where the screen is drawn in
// software), which slowed the loading of the pages the bar stands for. With a position the bar
// is the style's.
#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QProgressBar>

namespace Lumetra::Browser {

class TMarqueeProgressBar : public QProgressBar {
 public:
  // The time between two places of the running block, and the time of one run along the bar.
  static constexpr int FrameInterval = 100;
  static constexpr int RunDuration = 1500;

  explicit TMarqueeProgressBar(QWidget* Parent = nullptr);

  // True while the bar has no position.
  bool IsMarquee() const { return minimum() == maximum(); }
  // The block's place along a bar `Width` wide at `Elapsed` ms of running: from just before
  // the left edge to the right edge, then again.
  static QRect BlockRect(int Width, int Height, qint64 Elapsed);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void timerEvent(QTimerEvent* Event) override;

 private:
  QBasicTimer FFrameTimer;
  QElapsedTimer FRunning;
};

}  // namespace Lumetra::Browser
