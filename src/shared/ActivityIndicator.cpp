/*
 * Draws an animated busy indicator in one of three styles on a square, translucent widget. A timer
 * advances FFrame through FrameCount frames and repaints. paintEvent turns the frame into a
 * fraction of one turn and draws either trailing dots on an eased circle or twelve sectors that
 * fade behind a leading one. The timer runs only while animation is on and the widget is visible;
 * UpdateTimer re-checks this on every change of either. Stored integer settings map onto the enums
 * through SetStoredColor and SetStoredType.
 */
#include "shared/ActivityIndicator.h"

#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <cmath>
#include <numbers>

namespace Lumetra::Shared {

namespace {

constexpr int DotCount = 5;
constexpr int SectorCount = 12;

// Angle on the circle at `Phase` (in turns): the dots run fast at the bottom and slowly at
// the top, so that they bunch and spread as they go round.
double MomentumAngle(double Phase) {
  // Only the fraction of a turn counts, so the negative phases of trailing dots wrap: -0.06 acts
  // as 0.94.
  const double t = Phase - std::floor(Phase);
  // The sine term, scaled by 0.8 so the angle keeps rising, bends the speed: t = 0.25 gives
  // 2π·0.25 − 0.8 ≈ 0.77 rad instead of 1.57.
  return 2 * std::numbers::pi *
         (t - std::sin(2 * std::numbers::pi * t) / (2 * std::numbers::pi) * 0.8);
}

}  // namespace

TActivityIndicator::TActivityIndicator(QWidget* Parent) : QWidget(Parent) {
  FTimer.setInterval(FrameDelayMs);
  connect(&FTimer, &QTimer::timeout, this, &TActivityIndicator::NextFrame);
  setAttribute(Qt::WA_TranslucentBackground);
  // Applies the default size's fixed edge at construction.
  SetIndicatorSize(FIndicatorSize);
}

int TActivityIndicator::EdgeLength(TActivityIndicatorSize Size) {
  switch (Size) {
    case TActivityIndicatorSize::Small:
      return 24;
    case TActivityIndicatorSize::Medium:
      return 32;
    case TActivityIndicatorSize::Large:
      return 48;
    case TActivityIndicatorSize::XLarge:
      // XLarge and any value outside the enum both get 64.
      break;
  }
  return 64;
}

void TActivityIndicator::SetAnimate(bool Value) {
  FAnimate = Value;
  UpdateTimer();
}

void TActivityIndicator::SetIndicatorColor(TActivityIndicatorColor Value) {
  FIndicatorColor = Value;
  update();
}

void TActivityIndicator::SetIndicatorType(TActivityIndicatorType Value) {
  FIndicatorType = Value;
  update();
}

void TActivityIndicator::SetIndicatorSize(TActivityIndicatorSize Value) {
  FIndicatorSize = Value;
  const int edge = EdgeLength(Value);
  setFixedSize(edge, edge);
  update();
}

void TActivityIndicator::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  UpdateTimer();
}

void TActivityIndicator::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  UpdateTimer();
}

void TActivityIndicator::UpdateTimer() {
  if (FAnimate && isVisible()) {
    // Restarting an active timer would delay the next frame, so the timer starts only when idle.
    if (!FTimer.isActive()) FTimer.start();
  } else {
    FTimer.stop();
  }
}

void TActivityIndicator::NextFrame() {
  // Wraps back to frame 0 after FrameCount − 1.
  FFrame = (FFrame + 1) % FrameCount;
  update();
}

void TActivityIndicator::paintEvent(QPaintEvent* /*Event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink =
      FIndicatorColor == TActivityIndicatorColor::White ? QColor(Qt::white) : QColor(Qt::black);
  const double edge = std::min(width(), height());
  const QPointF centre(width() / 2.0, height() / 2.0);
  const double progress = double(FFrame) / FrameCount;  // of one turn
  painter.setPen(Qt::NoPen);

  switch (FIndicatorType) {
    case TActivityIndicatorType::MomentumDots: {
      const double radius = edge * 0.38;
      const double dot = edge * 0.055;
      for (int i = 0; i < DotCount; ++i) {
        // Each dot trails the one before by 0.06 turn. The −π/2 moves phase 0 to the top, since y
        // grows downwards.
        const double angle = MomentumAngle(progress - i * 0.06) - std::numbers::pi / 2;
        QColor colour = ink;
        // Dot i fades by 0.12 and shrinks by 8% per step, so the fifth dot has alpha 0.52 and 68%
        // of the full size.
        colour.setAlphaF(1.0 - i * 0.12);
        painter.setBrush(colour);
        painter.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)),
                            dot * (1.0 - i * 0.08), dot * (1.0 - i * 0.08));
      }
      break;
    }
    case TActivityIndicatorType::RotatingSector:
    case TActivityIndicatorType::SectorRing: {
      // Twelve sectors; the leading one is full ink and those behind it fade.
      const bool ring = FIndicatorType == TActivityIndicatorType::SectorRing;
      const double outer = edge * 0.45;
      const double inner = ring ? edge * 0.30 : 0.0;
      // The leading sector is the frame's twelfth of a turn: progress 0.3 gives sector 3.
      const int lead = int(progress * SectorCount) % SectorCount;
      const QRectF outerRect(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
      const QRectF innerRect(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
      const double span = 360.0 / SectorCount;
      const double gap = ring ? 4.0 : 3.0;
      for (int i = 0; i < SectorCount; ++i) {
        // Counts steps behind the lead, wrapping: with lead 3, sector 5 is 10 behind and falls to
        // the 0.12 floor.
        const int age = (lead - i + SectorCount) % SectorCount;
        QColor colour = ink;
        colour.setAlphaF(std::max(0.12, 1.0 - age * (ring ? 0.09 : 0.15)));
        // Clockwise from the top.
        const double start = 90.0 - i * span - gap / 2;
        QPainterPath path;
        path.arcMoveTo(outerRect, start);
        // Qt angles run counter-clockwise from three o'clock, so a negative sweep goes clockwise.
        // Each sector covers its 30 degrees less the gap; ring sector 0 runs from 88 to 62
        // degrees.
        path.arcTo(outerRect, start, -(span - gap));
        if (ring) {
          // The inner arc runs back the other way and is joined to the outer arc by a straight
          // edge, which leaves a ring segment.
          path.arcTo(innerRect, start - (span - gap), span - gap);
        } else {
          path.lineTo(centre);
        }
        path.closeSubpath();
        painter.setBrush(colour);
        painter.drawPath(path);
      }
      break;
    }
  }
}

void TActivityIndicator::SetStoredColor(int Value) {
  // 0 gives black; any other value gives white.
  SetIndicatorColor(Value == 0 ? TActivityIndicatorColor::Black : TActivityIndicatorColor::White);
}

void TActivityIndicator::SetStoredType(int Value) {
  switch (Value) {
    case 1:
      SetIndicatorType(TActivityIndicatorType::RotatingSector);
      break;
    case 2:
      SetIndicatorType(TActivityIndicatorType::SectorRing);
      break;
    // Any value other than 1 or 2 falls back to the dots.
    default:
      SetIndicatorType(TActivityIndicatorType::MomentumDots);
      break;
  }
}

}  // namespace Lumetra::Shared
