#include "designer/ai/AnswerPieces.h"

#include <utility>

namespace Lumetra::Designer {

TAnswerPieces::TAnswerPieces(std::function<void(const QString& Text)> Show)
    : FShow(std::move(Show)) {
  FTimer.setSingleShot(true);
  FTimer.setTimerType(Qt::PreciseTimer);
  FTimer.setInterval(FrameMs);
  QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { Flush(); });
}

void TAnswerPieces::Add(const QString& Piece) {
  if (Piece.isEmpty()) return;
  FWaiting += Piece;
  if (!FTimer.isActive()) FTimer.start();
}

void TAnswerPieces::Flush() {
  FTimer.stop();
  // What comes while the text is shown (the viewer may process events) waits for the next time.
  const QString text = std::exchange(FWaiting, {});
  if (!text.isEmpty()) FShow(text);
}

}  // namespace Lumetra::Designer
