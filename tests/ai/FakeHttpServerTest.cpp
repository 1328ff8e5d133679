// The fake server both AI clients are tested against: each framing reaches a real HTTP client
// whole, and the request is recorded as sent.
#include "ai/FakeHttpServer.h"

#include <gtest/gtest.h>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "support/EventLoopWait.h"

namespace Lumetra::Ai::Tests {
namespace {

// Holds what one POST produced: the HTTP status, the network error, the body joined from every
// read, and how many readyRead hand-overs there were.
struct TFetched {
  int Status = 0;
  QNetworkReply::NetworkError Error = QNetworkReply::NoError;
  QByteArray Body;
  int Reads = 0;
};

// Posts Body with a JSON content type and an extra header, runs the event loop through WaitUntil
// until finished fires, then reads the status and error from the reply.
TFetched Post(const QString& Url, const QByteArray& Body) {
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(Url)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  request.setRawHeader("X-Custom", "v");
  QNetworkReply* reply = manager.post(request, Body);
  TFetched fetched;
  // Appending on each readyRead rebuilds a body that arrives over several reads.
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
    ++fetched.Reads;
    fetched.Body += reply->readAll();
  });
  bool done = false;
  QObject::connect(reply, &QNetworkReply::finished, reply, [&] { done = true; });
  // EXPECT rather than ASSERT, so a wait that runs out still returns whatever arrived and the
  // caller's checks report it.
  EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return done; }));
  // Collects any bytes still buffered in the reply when finished fires.
  fetched.Body += reply->readAll();
  fetched.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  fetched.Error = reply->error();
  reply->deleteLater();
  return fetched;
}

// Each framing gets its own server. The body is split as "one\n", "tw" and "o\n", the last two 30
// ms apart, so it reaches the client in several pieces and the test checks that they join back to
// "one\ntwo\n".
TEST(FakeHttpServer, EachFramingDeliversTheWholeBodyAndTheRequestIsRecorded) {
  for (const TFakeFraming framing :
       {TFakeFraming::Chunked, TFakeFraming::ContentLength, TFakeFraming::CloseDelimited}) {
    TFakeHttpServer server;
    ASSERT_TRUE(server.IsListening());
    TFakeHttpScript script;
    script.Framing = framing;
    script.Headers = {{"Content-Type", "application/x-ndjson"}};
    // Each write pairs its bytes with a delay in milliseconds before it is sent.
    script.Writes = {{"one\n", 0}, {"tw", 30}, {"o\n", 30}};
    server.AddScript(script);
    const TFetched fetched = Post(server.Url("/api/chat?x=1"), "{\"a\":1}");
    EXPECT_EQ(fetched.Status, 200);
    EXPECT_EQ(fetched.Error, QNetworkReply::NoError);
    EXPECT_EQ(fetched.Body, "one\ntwo\n");
    ASSERT_EQ(server.Requests().size(), 1u);
    const TFakeHttpRequest& request = server.Requests()[0];
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Target, "/api/chat?x=1");
    EXPECT_EQ(request.Body, "{\"a\":1}");
    // The client sent "X-Custom", so this lowercase lookup shows that Header matches names
    // whatever their case.
    EXPECT_EQ(request.Header("x-custom"), "v");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
  }
}

// Scripts are served in the order they were added, one per request, and the last one is reused
// once the list runs out. Here that gives 404 first, then "{}" for the second and third requests.
TEST(FakeHttpServer, ScriptsServeOnePerRequestAndTheLastRepeats) {
  TFakeHttpServer server;
  server.AddScript(FakeAnswer(404, "Not Found", "text/plain", "404 page not found"));
  server.AddScript(FakeAnswer(200, "OK", "application/json", "{}"));
  EXPECT_EQ(Post(server.Url(), "").Status, 404);
  EXPECT_EQ(Post(server.Url(), "").Body, "{}");
  EXPECT_EQ(Post(server.Url(), "").Body, "{}");
  EXPECT_EQ(server.Requests().size(), 3u);
}

// Only with Content-Length: Qt does not always tell a chunked body cut off by the server's
// close from a whole one.
TEST(FakeHttpServer, AnEarlyCloseIsAFailedTransfer) {
  TFakeHttpServer server;
  TFakeHttpScript script;
  // With Content-Length framing, closing after "part" leaves the body shorter than declared, and
  // the client reports that as an error.
  script.Framing = TFakeFraming::ContentLength;
  script.Writes = {{"part", 0}};
  script.Ending = TFakeEnding::CloseEarly;
  server.AddScript(script);
  const TFetched fetched = Post(server.Url(), "");
  EXPECT_NE(fetched.Error, QNetworkReply::NoError);
}

// A client that goes while writes of its answer are still to come is counted; one that reads
// its answer to the end is not.
TEST(FakeHttpServer, AClientThatGoesMidAnswerIsCounted) {
  TFakeHttpServer server;
  TFakeHttpScript script;
  // The second write waits 600000 ms, so the client's abort on its first read always comes while a
  // write is still pending.
  script.Writes = {{"one\n", 0}, {"two\n", 600000}};
  server.AddScript(script);
  // Served to the follow-up Post, to show that an answer read to the end counts as finished, not
  // as dropped.
  server.AddScript(FakeAnswer(200, "OK", "text/plain", "whole"));
  {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(QNetworkRequest(QUrl(server.Url())), QByteArray());
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->abort(); });
    // The server notices the abort only through the event loop, so the test waits for the count
    // instead of checking it at once.
    EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return server.DroppedAnswers() == 1; }));
    reply->deleteLater();
  }
  EXPECT_EQ(server.FinishedAnswers(), 0);
  EXPECT_EQ(Post(server.Url(), "").Body, "whole");
  EXPECT_EQ(server.FinishedAnswers(), 1);
  EXPECT_EQ(server.DroppedAnswers(), 1);
}

TEST(FakeHttpServer, PiecesHoldBackTheFirstWriteFromTheirMark) {
  // Worked case: "abcdefg" in pieces of 3 gives abc, def and g. Only the piece that starts at the
  // mark, offset 3, carries the 99 ms delay; every other piece has none.
  const std::vector<TFakeWrite> writes = FakePieces("abcdefg", 3, 3, 99);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].Bytes, "abc");
  EXPECT_EQ(writes[0].DelayMs, 0);
  EXPECT_EQ(writes[1].Bytes, "def");
  EXPECT_EQ(writes[1].DelayMs, 99);
  EXPECT_EQ(writes[2].Bytes, "g");
  EXPECT_EQ(writes[2].DelayMs, 0);
}

}  // namespace
}  // namespace Lumetra::Ai::Tests
