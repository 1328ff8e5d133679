// The cases both streaming clients' tests use to show that one answer's text is bounded: an
// answer of exactly TStreamAnswerLimit::MaxCharacters, one a character longer, and a service
// that floods for ever. Each body is built from the client's own wire pieces.
#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

#include "ai/StreamAnswerLimit.h"

namespace Lumetra::Ai::Tests {

struct TAnswerBoundCase {
  const char* Name;
  // Sent first, then `Flood` again and again while the client reads.
  QByteArray Body;
  QByteArray Flood;
  // Whether the client must cut the answer and fail.
  bool Cut;
};

// `PieceOf` makes one wire piece carrying the given text; `End` is what ends an answer.
inline std::vector<TAnswerBoundCase> AnswerBoundCases(
    const std::function<QByteArray(const QByteArray&)>& PieceOf, const QByteArray& End) {
  const QByteArray thousand(1000, 'x');
  QByteArray whole;
  for (qsizetype i = 0; i < TStreamAnswerLimit::MaxCharacters / 1000; ++i)
    whole += PieceOf(thousand);
  return {
      {"exactly the bound, then the end", whole + End, {}, false},
      {"a character more", whole + PieceOf("yz") + End, {}, true},
      {"an endless flood", {}, PieceOf(thousand), true},
  };
}

}  // namespace Lumetra::Ai::Tests
