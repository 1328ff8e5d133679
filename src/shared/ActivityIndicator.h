// A small animation that shows the program is busy: dots running round a circle, a rotating
// sector or a ring of sectors, drawn in black or white.
#pragma once

#include <QTimer>
#include <QWidget>

namespace Lumetra::Shared {

enum class TActivityIndicatorColor { Black = 0, White = 1 };
enum class TActivityIndicatorType { MomentumDots = 0, RotatingSector = 1, SectorRing = 2 };
// Edge lengths 24, 32, 48 and 64 pixels.
enum class TActivityIndicatorSize { Small, Medium, Large, XLarge };

class TActivityIndicator : public QWidget {
  Q_OBJECT

 public:
  // Frames of one full turn, and the time a frame is shown.
  static constexpr int FrameCount = 36;
  static constexpr int FrameDelayMs = 50;

  explicit TActivityIndicator(QWidget* Parent = nullptr);

  bool Animate() const { return FAnimate; }
  void SetAnimate(bool Value);
  TActivityIndicatorColor IndicatorColor() const { return FIndicatorColor; }
  void SetIndicatorColor(TActivityIndicatorColor Value);
  TActivityIndicatorType IndicatorType() const { return FIndicatorType; }
  void SetIndicatorType(TActivityIndicatorType Value);
  TActivityIndicatorSize IndicatorSize() const { return FIndicatorSize; }
  void SetIndicatorSize(TActivityIndicatorSize Value);

  // The frame shown now (0 to FrameCount - 1); it advances while the indicator animates and
  // is visible.
  int Frame() const { return FFrame; }
  static int EdgeLength(TActivityIndicatorSize Size);

  // The colour and the type as app settings store them: 0 black, 1 white; 0 moving dots,
  // 1 rotating sector, 2 sector ring. Another number gives white, or moving dots.
  void SetStoredColor(int Value);
  void SetStoredType(int Value);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void UpdateTimer();
  void NextFrame();

  bool FAnimate = false;
  TActivityIndicatorColor FIndicatorColor = TActivityIndicatorColor::Black;
  TActivityIndicatorType FIndicatorType = TActivityIndicatorType::MomentumDots;
  TActivityIndicatorSize FIndicatorSize = TActivityIndicatorSize::Medium;
  int FFrame = 0;
  QTimer FTimer;
};

}  // namespace Lumetra::Shared
