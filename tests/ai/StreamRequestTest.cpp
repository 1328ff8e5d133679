// The streaming core both AI clients stand on, against a scripted service on 127.0.0.1: what
// a subclass is handed and when, how a stop or an exception from it ends the transfer, and the
// response time-out as a bound on the wait between reads, not on the whole answer.
#include "ai/StreamRequest.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "ai/FakeHttpServer.h"
#include "support/EventLoopWait.h"

namespace Lumetra::Ai {
namespace {

using Tests::TFakeEnding;
using Tests::TFakeHttpScript;
using Tests::TFakeHttpServer;
using Tests::TFakeWrite;

// A subclass that records what it is handed and runs a test's step on each hand-over.
class TRecordingStream final : public TStreamRequest {
 public:
  using TStreamRequest::TStreamRequest;

  QStringList Seen;  // "head", then the bytes of each read
  std::function<void(TRecordingStream&)> OnHead;
  std::function<void(TRecordingStream&)> OnReceive;
  int Depth = 0;
  int Deepest = 0;

 protected:
  void HeadReceived() override {
    Seen << QStringLiteral("head");
    if (OnHead) OnHead(*this);
  }
  void Receive(const QByteArray& Bytes) override {
    Deepest = qMax(Deepest, ++Depth);
    Seen << QString::fromUtf8(Bytes);
    if (OnReceive) OnReceive(*this);
    --Depth;
  }
};

// One request to a server of its own, posted and ready to run.
struct TStreamCall {
  explicit TStreamCall(const TFakeHttpScript& Script,
                       std::optional<int> ResponseTimeoutMs = std::nullopt) {
    Server.AddScript(Script);
    Reply.reset(Manager.post(QNetworkRequest(QUrl(Server.Url())), QByteArray("{}")));
    Stream = std::make_unique<TRecordingStream>(*Reply, 60000, ResponseTimeoutMs);
  }

  TFakeHttpServer Server;
  QNetworkAccessManager Manager;
  std::unique_ptr<QNetworkReply> Reply;
  std::unique_ptr<TRecordingStream> Stream;
};

TFakeHttpScript Script(std::vector<TFakeWrite> Writes, TFakeEnding Ending = TFakeEnding::Finish) {
  TFakeHttpScript script;
  script.Headers = {{"Content-Type", "text/plain"}};
  script.Writes = std::move(Writes);
  script.Ending = Ending;
  return script;
}

TEST(StreamRequest, WhatArrivesWhileTheSubclassRunsComesAfterItInOrderAndNeverNested) {
  std::vector<TFakeWrite> writes;
  QString expected;
  for (int i = 0; i < 8; ++i) {
    writes.push_back({QByteArray::number(i), 5});
    expected += QString::number(i);
  }
  TStreamCall call(Script(writes));
  // Longer than the gap between writes, so more data comes in while it runs.
  call.Stream->OnReceive = [](TRecordingStream&) {
    QElapsedTimer elapsed;
    elapsed.start();
    Lumetra::Tests::WaitUntil([&] { return elapsed.elapsed() > 30; });
  };
  call.Stream->Run();
  ASSERT_FALSE(call.Stream->Seen.isEmpty());
  EXPECT_EQ(call.Stream->Seen.first(), QStringLiteral("head"));
  EXPECT_EQ(call.Stream->Seen.mid(1).join(QString()), expected);
  EXPECT_EQ(call.Stream->Deepest, 1);
  EXPECT_FALSE(call.Stream->Stopped());
  EXPECT_EQ(call.Stream->Status(), 200);
  EXPECT_EQ(call.Stream->StatusText(), QStringLiteral("HTTP 200 OK"));
}

// A stop or an exception, from the head or from a read, ends the transfer at once: nothing more
// is handed over, the service sees the connection go, and an exception leaves Run as it is.
TEST(StreamRequest, AStopOrAnExceptionOfTheSubclassEndsTheTransfer) {
  const auto stop = [](TRecordingStream& Stream) { Stream.Stop(); };
  const auto raise = [](TRecordingStream&) { throw std::logic_error("from the subclass"); };
  const struct {
    const char* Name;
    bool FromHead;
    bool Throws;
    QStringList Seen;
  } cases[] = {
      {"a stop at the head", true, false, {"head"}},
      {"an exception at the head", true, true, {"head"}},
      {"a stop at the first read", false, false, {"head", "one"}},
      {"an exception at the first read", false, true, {"head", "one"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TStreamCall call(Script({{"one", 0}, {"two", 1000}}, TFakeEnding::Stall));
    (c.FromHead ? call.Stream->OnHead : call.Stream->OnReceive) =
        c.Throws ? std::function<void(TRecordingStream&)>(raise) : stop;
    if (c.Throws) {
      EXPECT_THROW(call.Stream->Run(), std::logic_error);
    } else {
      EXPECT_NO_THROW(call.Stream->Run());
    }
    EXPECT_EQ(call.Stream->Seen, c.Seen);
    EXPECT_TRUE(call.Stream->Stopped());
    EXPECT_FALSE(call.Stream->SendTimedOut());
    EXPECT_FALSE(call.Stream->ResponseTimedOut());
    EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return call.Server.DroppedAnswers() == 1; }));
  }
}

// The response time-out bounds each wait for the next data: an answer whose gaps all stay
// below it may take longer in all, and a stall past it ends the transfer.
TEST(StreamRequest, TheResponseTimeOutBoundsTheWaitBetweenReads) {
  TStreamCall slow(Script({{"a", 0}, {"b", 1500}, {"c", 1500}, {"d", 1500}}), 4000);
  slow.Stream->Run();
  EXPECT_FALSE(slow.Stream->ResponseTimedOut());
  EXPECT_EQ(slow.Stream->Seen.mid(1).join(QString()), QStringLiteral("abcd"));

  TStreamCall stalled(Script({{"a", 0}}, TFakeEnding::Stall), 500);
  stalled.Stream->Run();
  EXPECT_TRUE(stalled.Stream->ResponseTimedOut());
  EXPECT_TRUE(stalled.Stream->Stopped());
  EXPECT_EQ(stalled.Stream->Seen, (QStringList{"head", "a"}));
}

// A service that sends faster than its reader takes: what waits in the reply stays near
// MaxReadBytes, and the transport reads no further from the connection meanwhile, so that what
// the service got rid of is about what was handed over (the rest sits in the system's socket
// buffers, a few MiB at most). Without that bound the reply keeps all that comes while the reader
// is busy, hundreds of MiB in a few seconds.
TEST(StreamRequest, AServiceFasterThanItsReaderFillsNoMemory) {
  constexpr qsizetype MiB = 1024 * 1024;
  TFakeHttpScript script = Script({});
  script.Flood = QByteArray(4096, 'f');
  TStreamCall call(script);
  qsizetype handed = 0;
  qsizetype most = 0;
  call.Stream->OnReceive = [&](TRecordingStream& Stream) {
    handed += Stream.Seen.last().size();
    most = qMax(most, Stream.Seen.last().size());
    // A reader slower than the service.
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 2) {
    }
    if (handed > 64 * MiB) Stream.Stop();
  };
  call.Stream->Run();
  EXPECT_GT(handed, 64 * MiB);
  EXPECT_LE(most, 4 * TStreamRequest::MaxReadBytes);
  EXPECT_LT(call.Server.FloodedBytes() - handed, 32 * MiB);
}

}  // namespace
}  // namespace Lumetra::Ai
