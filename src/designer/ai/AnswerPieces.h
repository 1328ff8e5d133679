// The pieces of a streamed answer on their way to what shows them (the chat page, the code
// editor): they are gathered and handed on together, at most once a frame, so that a service
// that streams thousands of pieces a second costs one page script or one editor change a
// frame, not one a piece. The pieces keep their order; Flush hands on what waits at once, and
// the dock calls it before anything that must come after the pieces (the answer's end, an
// error, a second answer), so the order of what the viewer is shown stays as it came.
#pragma once

#include <QString>
#include <QTimer>
#include <functional>

namespace Lumetra::Designer {

class TAnswerPieces {
 public:
  // How long a piece waits for others at most, in milliseconds: a frame at 60 frames a second.
  static constexpr int FrameMs = 16;

  // `Show` is given the text of the pieces gathered, each time they are handed on.
  explicit TAnswerPieces(std::function<void(const QString& Text)> Show);
  TAnswerPieces(const TAnswerPieces&) = delete;
  TAnswerPieces& operator=(const TAnswerPieces&) = delete;

  // Adds the next piece; it is handed on within a frame (an empty piece is nothing to show).
  void Add(const QString& Piece);
  // Hands on what waits, now (nothing when nothing waits).
  void Flush();
  // The characters waiting to be handed on.
  qsizetype Waiting() const { return FWaiting.size(); }

 private:
  std::function<void(const QString& Text)> FShow;
  QString FWaiting;
  QTimer FTimer;
};

}  // namespace Lumetra::Designer
