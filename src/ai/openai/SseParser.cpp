/*
 * Splits the bytes of a server-sent event stream into lines and lines into event data: Feed walks
 * the bytes, carrying a pending CR across calls, and hands each line end to EndLine, which
 * collects data values or, on a blank line, emits the event.
 */
#include "ai/openai/SseParser.h"

#include "ai/StreamLineLimit.h"

namespace Lumetra::Ai::OpenAI {

QList<QByteArray> TSseParser::Feed(const QByteArray& Bytes) {
  QList<QByteArray> events;
  if (FOverflowed) return events;
  for (const char c : Bytes) {
    if (c == '\n' && FAfterCR) {
      FAfterCR = false;
      continue;
    }
    FAfterCR = c == '\r';
    if (c == '\r' || c == '\n') {
      EndLine(events);
    } else {
      FLine.append(c);
      // The bound counts the event's data so far plus the current line, so many short data lines
      // overflow just as one long line does.
      if (TStreamLineLimit::Exceeded(FData.size() + FLine.size())) {
        FOverflowed = true;
        break;
      }
    }
  }
  return events;
}

void TSseParser::EndLine(QList<QByteArray>& Events) {
  const QByteArray line = std::exchange(FLine, {});
  if (line.isEmpty()) {
    if (FHasData) {
      // Drops the "\n" after the last data line, so "data: a" then "data: b" yields "a\nb".
      FData.chop(1);
      Events.append(std::exchange(FData, {}));
      FHasData = false;
    }
    return;
  }
  if (line.startsWith(':')) return;
  const qsizetype colon = line.indexOf(':');
  const QByteArray field = colon < 0 ? line : line.left(colon);
  if (field != "data") return;
  QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1);
  if (value.startsWith(' ')) value.remove(0, 1);
  FData.append(value).append('\n');
  FHasData = true;
}

}  // namespace Lumetra::Ai::OpenAI
