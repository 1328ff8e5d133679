// The bound on the text of one streamed answer, for both clients (beside the bound on one line,
// StreamLineLimit.h). A client counts the text of every piece it hands out with Take; the piece
// that passes the bound is handed out cut to it, and the request then fails with FailureText()
// and reads no further. So a service that never ends its answer (or sends more than anyone
// reads) cannot fill the memory of the program that shows it: what the client keeps and hands
// out of one answer is at most MaxCharacters characters.
#pragma once

#include <QString>
#include <QtGlobal>

namespace Lumetra::Ai {

class TStreamAnswerLimit {
 public:
  // The most characters (UTF-16 code units) of text one answer may hold.
  static constexpr qsizetype MaxCharacters = 1000000;

  // Counts `Piece`, the next text of the answer. Past the bound, `Piece` is cut to what is left
  // below it (never in the middle of a character) and the answer is cut: true from then on.
  bool Take(QString& Piece) {
    if (FCut) {
      Piece.clear();
      return true;
    }
    const qsizetype left = MaxCharacters - FTaken;
    if (Piece.size() <= left) {
      FTaken += Piece.size();
      return false;
    }
    qsizetype kept = left;
    if (kept > 0 && Piece.at(kept - 1).isHighSurrogate()) --kept;
    Piece.truncate(kept);
    FTaken += kept;
    FCut = true;
    return true;
  }
  // The characters counted so far.
  qsizetype Taken() const { return FTaken; }

  // "The answer was cut at 1000000 characters: the service sent more."
  static QString FailureText() {
    return QStringLiteral("The answer was cut at %1 characters: the service sent more.")
        .arg(MaxCharacters);
  }

 private:
  qsizetype FTaken = 0;
  bool FCut = false;
};

}  // namespace Lumetra::Ai
