// The reader of server-sent events: each stream gives the same events however it is cut.
#include "ai/openai/SseParser.h"

#include <gtest/gtest.h>

#include "ai/StreamLineLimit.h"

namespace Lumetra::Ai::OpenAI {
namespace {

// A stream's bytes, and the data of each event it must give, in order.
struct TSseCase {
  const char* Name;
  QByteArray Stream;
  QList<QByteArray> Events;
};

// The cases cover CRLF, CR and LF line ends and skipped comments. Several data lines are joined
// with "\n", where one space after the colon is dropped but a second one stays (" three"). A bare
// "data" line adds an empty line of data, and an event with no blank line after it at the end
// gives nothing.
const TSseCase SseCases[] = {
    {"one event", "data: a\n\n", {"a"}},
    {"CRLF line ends", "data: a\r\n\r\ndata: b\r\n\r\n", {"a", "b"}},
    {"CR line ends", "data: a\r\rdata: b\r\r", {"a", "b"}},
    {"comments are skipped", ": keep-alive\n\ndata: x\n: between\n\n", {"x"}},
    {"data lines joined, space optional",
     "data: one\ndata:two\ndata:  three\n\n",
     {"one\ntwo\n three"}},
    {"other fields ignored", "event: message\nid: 7\ndata: x\nretry: 5\n\n", {"x"}},
    {"a data line without a colon is an empty line of data", "data\n\n", {""}},
    {"blank lines without data make no event", "\n\n\r\n", {}},
    {"an unfinished event at the end is dropped", "data: a\n\ndata: b\n", {"a"}},
    {"a colon inside the value stays", "data: {\"a\":\"b:c\"}\n\n", {"{\"a\":\"b:c\"}"}},
};

// Cuts are rising offsets into Stream. Each slice from the previous cut up to the next is fed in
// turn, then the rest, and the events of every Feed are joined. Cuts {3} on "data: a\n\n" feed
// "dat", then "a: a\n\n".
QList<QByteArray> FeedInPieces(const QByteArray& Stream, const QList<qsizetype>& Cuts) {
  TSseParser parser;
  QList<QByteArray> events;
  qsizetype from = 0;
  for (const qsizetype cut : Cuts) {
    events += parser.Feed(Stream.mid(from, cut - from));
    from = cut;
  }
  events += parser.Feed(Stream.mid(from));
  return events;
}

TEST(SseParser, EachStreamGivesItsEventsWhereverItIsCut) {
  for (const TSseCase& sseCase : SseCases) {
    SCOPED_TRACE(sseCase.Name);
    EXPECT_EQ(FeedInPieces(sseCase.Stream, {}), sseCase.Events);
    // Each stream is fed whole, cut once at every offset, and cut at every byte. All three must
    // give the same events, so a cut between \r and \n, or inside a field name, changes nothing.
    for (qsizetype cut = 1; cut < sseCase.Stream.size(); ++cut)
      EXPECT_EQ(FeedInPieces(sseCase.Stream, {cut}), sseCase.Events) << "cut at " << cut;
    QList<qsizetype> everyByte;
    for (qsizetype cut = 1; cut < sseCase.Stream.size(); ++cut) everyByte.append(cut);
    EXPECT_EQ(FeedInPieces(sseCase.Stream, everyByte), sseCase.Events);
  }
}

// An event may hold TStreamLineLimit::MaxBytes (the data it has gathered and the line being
// read). Past that the parser hands out the events completed before and reads nothing more,
// whether the stream comes at once or in pieces.
TEST(SseParser, AnEventIsBoundedAndNothingIsReadPastTheBound) {
  constexpr qsizetype Max = TStreamLineLimit::MaxBytes;
  // "data: " is six bytes, so x(Max - 6) makes a line of exactly Max bytes and x(Max - 5) makes
  // one a byte longer.
  const auto x = [](qsizetype Size) { return QByteArray(Size, 'x'); };
  const struct {
    const char* Name;
    QByteArray Stream;
    QList<qsizetype> EventSizes;
    // Whether the parser must report Overflowed once the whole stream has been fed.
    bool Overflowed;
  } cases[] = {
      {"a line at the bound", "data: a\n\ndata: " + x(Max - 6) + "\n\n", {1, Max - 6}, false},
      {"a line a byte past the bound",
       "data: a\n\ndata: " + x(Max - 5) + "\n\ndata: b\n\n",
       {1},
       true},
      {"an unfinished line past the bound", "data: a\n\ndata: " + x(Max), {1}, true},
      {"a comment past the bound", ": " + x(Max) + "\n\ndata: b\n\n", {}, true},
      {"data lines passing it together",
       "data: " + x(Max / 2) + "\ndata: " + x(Max / 2) + "\n\ndata: b\n\n",
       {},
       true},
      {"events each within the bound",
       "data: " + x(Max - 6) + "\n\ndata: " + x(Max - 6) + "\n\ndata: " + x(Max - 6) + "\n\n",
       {Max - 6, Max - 6, Max - 6},
       false},
  };
  for (const auto& c : cases) {
    // Each stream is fed whole and then in 65536-byte slices. After the overflow, later input such
    // as the event "b" gives nothing.
    for (const qsizetype piece : {c.Stream.size(), qsizetype(65536)}) {
      SCOPED_TRACE(std::string(c.Name) + (piece == c.Stream.size() ? ", at once" : ", in pieces"));
      TSseParser parser;
      QList<qsizetype> sizes;
      for (qsizetype from = 0; from < c.Stream.size(); from += piece)
        for (const QByteArray& event : parser.Feed(c.Stream.mid(from, piece)))
          sizes.append(event.size());
      EXPECT_EQ(sizes, c.EventSizes);
      EXPECT_EQ(parser.Overflowed(), c.Overflowed);
    }
  }
}

}  // namespace
}  // namespace Lumetra::Ai::OpenAI
