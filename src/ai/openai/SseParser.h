// Reads a stream of server-sent events as it arrives, in pieces cut anywhere.
//
// Lines end in LF, CRLF or CR (a CRLF cut between two reads is one line end). A line starting
// with ":" is a comment. "data:" lines (the space after the colon is optional) add to the event
// being read, several of them joined with "\n"; a blank line ends the event, and an event with
// at least one data line is handed out. Other fields ("event:", "id:", "retry:") are read and
// ignored. An event the stream leaves unfinished (no blank line before its end) is dropped.
//
// An event is bounded (TStreamLineLimit): once the lines of the event being read hold more
// than TStreamLineLimit::MaxBytes, the parser stops. Feed hands out the events completed before
// that byte and, from then on, reads nothing; Overflowed() tells the caller to fail.
#pragma once

#include <QByteArray>
#include <QList>

namespace Lumetra::Ai::OpenAI {

class TSseParser {
 public:
  // Reads `Bytes`; the data of every event they complete, in order.
  QList<QByteArray> Feed(const QByteArray& Bytes);
  // The event being read went past the bound; nothing more is read.
  bool Overflowed() const { return FOverflowed; }

 private:
  void EndLine(QList<QByteArray>& Events);

  QByteArray FLine;  // the line read so far
  QByteArray FData;  // the data lines of the event read so far, each followed by "\n"
  bool FHasData = false;
  bool FAfterCR = false;  // the last byte read was a CR: an LF right after it ends nothing
  bool FOverflowed = false;
};

}  // namespace Lumetra::Ai::OpenAI
