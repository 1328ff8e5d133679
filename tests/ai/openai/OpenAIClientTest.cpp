// The OpenAI client against a scripted fake of the service on 127.0.0.1: the request as sent,
// the streamed answer however it is cut, cancelling, the service's errors, and the key kept out
// of every text.
#include "ai/openai/OpenAIClient.h"

#include <gtest/gtest.h>
#include <QTcpServer>
#include <QTimer>

#include "ai/AnswerBoundCases.h"
#include "ai/FakeHttpServer.h"
#include "ai/StreamAnswerLimit.h"
#include "ai/StreamLineLimit.h"
#include "ai/openai/OpenAIError.h"
#include "support/EventLoopWait.h"

namespace Lumetra::Ai::OpenAI {
namespace {

using Lumetra::Ai::Tests::AnswerBoundCases;
using Lumetra::Ai::Tests::TFakeEnding;
using Lumetra::Ai::Tests::TFakeFraming;
using Lumetra::Ai::Tests::TFakeHttpScript;
using Lumetra::Ai::Tests::TFakeHttpServer;
using Lumetra::Ai::Tests::TFakeWrite;

// The key the fixture's client is made with; the tests expect it in the Authorization header as
// "Bearer sk-test-123" and nowhere in any failure text.
const QString Key = QStringLiteral("sk-test-123");
// Sizes in the never-ending event test are given in this unit, so 5 * MiB is 5,242,880 bytes.
constexpr qsizetype MiB = 1024 * 1024;

// A data line of the stream carrying `Content` as the first choice's new text.
QByteArray Piece(const QByteArray& Content, const QByteArray& Eol = "\n") {
  // The line ends with Eol twice, so the blank line that follows closes the event, and with "\r\n"
  // the whole piece uses CRLF. The id value "chatcmpl-1" is what the line-bound test pads to
  // lengthen the line without changing its text.
  return "data: "
         "{\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"model\":\"gpt-5-nano\","
         "\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" +
         Content + "\"},\"finish_reason\":null}]}" + Eol + Eol;
}

// Answers with an event-stream content type and the given writes, chunked unless told otherwise.
// The second number of each write is a wait in milliseconds before it goes out: 0 sends at once,
// and 600000 is the ten-minute hold used for quiet streams.
TFakeHttpScript SseScript(std::vector<TFakeWrite> Writes,
                          TFakeFraming Framing = TFakeFraming::Chunked) {
  TFakeHttpScript script;
  script.Headers = {{"Content-Type", "text/event-stream; charset=utf-8"}};
  script.Framing = Framing;
  script.Writes = std::move(Writes);
  return script;
}

// What one call gave: the pieces' texts in order, the final callbacks, the failure's text.
struct TStreamRun {
  // The content of every piece in callback order, including the empty ones from events that carry
  // no text.
  QStringList Pieces;
  // Counts callbacks with Done set: 1 for a stream that ended, 0 after a failure or a cancel.
  int Dones = 0;
  // Set only when the call throws TOpenAIError; any other exception passes out of RunChat.
  bool Failed = false;
  QString Error;
  int Requests = 0;  // what the server received, for runs on a server of their own
};

// Fills the params with streaming on, the model and Messages, and records each callback into a
// TStreamRun. A thrown TOpenAIError becomes Failed and Error instead of passing through.
// CancelWhen, when given, is asked after the piece is recorded, so a predicate like "any piece
// yet" cancels on the very callback that brought the first piece.
TStreamRun RunChat(TOpenAIClient& Client, const TOpenAIChatMessages& Messages = {UserMessage("Hi")},
                   const std::function<bool(const TStreamRun&)>& CancelWhen = {}) {
  TStreamRun run;
  try {
    Client.CreateChatStream(
        [&](TOpenAIChatParams& Params) {
          Params.Stream = true;
          Params.Model = QStringLiteral("gpt-5-nano");
          Params.Messages = Messages;
        },
        [&](const TOpenAIChatChunk* Piece, bool Done, bool& Cancel) {
          if (Piece) run.Pieces.append(Piece->Content);
          if (Done) ++run.Dones;
          if (CancelWhen) Cancel = CancelWhen(run);
        });
  } catch (const TOpenAIError& error) {
    run.Failed = true;
    run.Error = error.Message();
  }
  // Whether the call ended, failed or was cancelled, the client must be free for another call when
  // it returns.
  EXPECT_FALSE(Client.IsRunning());
  return run;
}

// One call to a server of its own that answers with `Script`.
TStreamRun RunOnFreshServer(TOpenAIClient& Client, const TFakeHttpScript& Script) {
  // The server lives only for this run, so its request count is read before it is destroyed. The
  // client keeps the server's address after the server is gone, so a later call on the client
  // needs a new address.
  TFakeHttpServer server;
  server.AddScript(Script);
  Client.SetBaseUrl(QUrl(server.Url("/v1/")));
  TStreamRun run = RunChat(Client);
  run.Requests = int(server.Requests().size());
  return run;
}

class OpenAIClientTest : public testing::Test {
 protected:
  // Server is declared before Client, so it is already listening when the constructor body reads
  // its URL, and it is destroyed only after the client.
  OpenAIClientTest() : Client(Key) { Client.SetBaseUrl(QUrl(Server.Url("/v1/"))); }

  TFakeHttpServer Server;
  TOpenAIClient Client;
};

TEST_F(OpenAIClientTest, SendsTheBodyAndHeadersOfAStreamedChat) {
  // One write carries both pieces and [DONE], so the client must split them itself.
  Server.AddScript(SseScript({{Piece("Hel") + Piece("lo") + "data: [DONE]\n\n", 0}}));
  // The messages hold a quote, a slash, a line break and non-ASCII text. The body below expects
  // the first three escaped as \", \/ and \n, the non-ASCII text sent as raw UTF-8, and the
  // assistant turn kept in its place between the two user messages.
  const TStreamRun run = RunChat(Client, {UserMessage(QStringLiteral("Say \"hi\" in a/b\n")),
                                          {AssistantRole, "Hi"},
                                          UserMessage(QStringLiteral("Grüße, 你好 €"))});
  EXPECT_FALSE(run.Failed) << run.Error.toStdString();
  EXPECT_EQ(run.Pieces, QStringList({"Hel", "lo"}));
  EXPECT_EQ(run.Dones, 1);
  // Stops the test before indexing an empty request list.
  ASSERT_EQ(Server.Requests().size(), 1u);
  const auto& request = Server.Requests()[0];
  EXPECT_EQ(request.Method, "POST");
  // The path is the base URL's "/v1/" with "chat/completions" appended.
  EXPECT_EQ(request.Target, "/v1/chat/completions");
  EXPECT_EQ(request.Header("Authorization"), "Bearer sk-test-123");
  EXPECT_EQ(request.Header("Content-Type"), "application/json");
  EXPECT_EQ(request.Header("Accept"), "text/event-stream");
  EXPECT_EQ(request.Body,
            QStringLiteral("{\"model\":\"gpt-5-nano\",\"messages\":["
                           "{\"role\":\"user\",\"content\":\"Say \\\"hi\\\" in a\\/b\\n\"},"
                           "{\"role\":\"assistant\",\"content\":\"Hi\"},"
                           "{\"role\":\"user\",\"content\":\"Grüße, 你好 €\"}],"
                           "\"stream\":true}")
                .toUtf8());
}

TEST_F(OpenAIClientTest, TheAddressIsTheServicesOwnUntilATestChangesIt) {
  // A fresh client is built because the fixture's client already points at the fake server.
  EXPECT_EQ(TOpenAIClient(Key).BaseUrl(), QUrl("https://api.openai.com/v1/"));
}

TEST_F(OpenAIClientTest, ReadsEveryShapeOfStreamToTheSamePieces) {
  const QByteArray roleChunk =
      "data: {\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\",\"content\":\"\"}}]}\n\n";
  const QByteArray stopChunk =
      "data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n";
  const QByteArray nullChunk = "data: {\"choices\":[{\"delta\":{\"content\":null}}]}\n\n";
  const QByteArray usageChunk =
      "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":8,\"completion_tokens\":2}}\n\n";
  // Every data event reaches the callback as a piece, even one with no text. The role chunk, the
  // stop chunk and the usage chunk with no choices each give an empty string, which is why the
  // first case expects five pieces.
  const QByteArray whole = roleChunk + Piece("Hel") + Piece("lo") + stopChunk + usageChunk;
  struct {
    const char* Name;
    TFakeHttpScript Script;
    QStringList Pieces;
  } const cases[] = {
      {"the service's own shape",
       SseScript({{whole + "data: [DONE]\n\n", 0}}),
       {"", "Hel", "lo", "", ""}},
      {"cut inside a field name, a JSON text and a line end",
       SseScript({{"da", 0},
                  {"ta: {\"choices\":[{\"delta\":{\"content\":\"A", 20},
                  {"B\"}}]}\r", 20},
                  {"\n\r\ndata: [DO", 20},
                  {"NE]\r\n\r\n", 20}}),
       {"AB"}},
      {"CRLF line ends", SseScript({{Piece("x", "\r\n") + "data: [DONE]\r\n\r\n", 0}}), {"x"}},
      {"comments and other fields",
       SseScript({{": OPENROUTER PROCESSING\n\nevent: message\nid: 1\n" + Piece("x") +
                       ": tail\n\ndata: [DONE]\n\n",
                   0}}),
       {"x"}},
      {"one object over several data lines",
       SseScript({{"data: {\"choices\":[{\"delta\":\ndata:{\"content\":\"x\"}}]}\n\n"
                   "data: [DONE]\n\n",
                   0}}),
       {"x"}},
      {"null content and no choices", SseScript({{nullChunk + usageChunk, 0}}), {"", ""}},
      {"the end of a chunked stream without [DONE]",
       SseScript({{Piece("a") + Piece("b"), 0}}),
       {"a", "b"}},
      {"the end of a close-delimited stream without [DONE]",
       SseScript({{Piece("a"), 0}, {Piece("b"), 20}}, TFakeFraming::CloseDelimited),
       {"a", "b"}},
      {"nothing after [DONE] is read",
       SseScript({{Piece("a") + "data: [DONE]\n\n" + Piece("late"), 0}}),
       {"a"}},
  };
  // Each case gets a server of its own. Dones must be 1 in every case, so the end of the body
  // counts as the stream's end even without [DONE], and nothing after [DONE] reaches the callback.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TStreamRun run = RunOnFreshServer(Client, c.Script);
    EXPECT_FALSE(run.Failed) << run.Error.toStdString();
    EXPECT_EQ(run.Pieces, c.Pieces);
    EXPECT_EQ(run.Dones, 1);
  }
}

// An event may hold TStreamLineLimit::MaxBytes: one at the bound is read, one a byte longer
// fails the call, both arriving in pieces. (The event's bulk is its id, which no answer's text
// counts.)
TEST_F(OpenAIClientTest, AnEventIsReadUpToTheBound) {
  // A piece with the text "x" whose data line, its line end not counted, is `Size` bytes long.
  const auto pieceOf = [](qsizetype Size) {
    // The line without its two line ends is Piece("x").size() - 2 bytes long, so padding the id by
    // Size minus that length makes the line exactly Size bytes. If that base line were 150 bytes,
    // Size 1000 would add 850 'x's.
    return Piece("x").replace("chatcmpl-1",
                              "chatcmpl-1" + QByteArray(Size - (Piece("x").size() - 2), 'x'));
  };
  // One size sits at the bound and one is a byte past it; Exceeded decides which of the two must
  // fail.
  for (const qsizetype size : {TStreamLineLimit::MaxBytes, TStreamLineLimit::MaxBytes + 1}) {
    SCOPED_TRACE(size);
    const bool past = TStreamLineLimit::Exceeded(size);
    const TStreamRun run = RunOnFreshServer(
        Client,
        SseScript(Tests::FakePieces(Piece("a") + pieceOf(size) + "data: [DONE]\n\n", 100000)));
    EXPECT_EQ(run.Failed, past);
    EXPECT_EQ(run.Error, past ? TStreamLineLimit::FailureText() : QString());
    // Past the bound only "a" reached the callback; within it, the long line's "x" came too.
    ASSERT_EQ(run.Pieces.size(), past ? 1 : 2);
    // A failed call gives no Done callback.
    EXPECT_EQ(run.Dones, past ? 0 : 1);
  }
}

// The text of one answer is bounded: an answer of exactly TStreamAnswerLimit::MaxCharacters is
// whole; a longer one reaches the callback up to the bound (the piece that passes it cut), then
// fails naming the bound, with no end. A service that floods for ever sees the client go at the
// bound, long before the flood's cap.
TEST_F(OpenAIClientTest, AnAnswerIsCutAtItsBoundAndAFloodEndsThere) {
  // Each case from AnswerBoundCases has a Body built from Piece lines and the [DONE] ending, a
  // Flood for the server to keep sending (empty when there is none), and whether the answer must
  // be Cut.
  constexpr qsizetype Max = TStreamAnswerLimit::MaxCharacters;
  for (const auto& c :
       AnswerBoundCases([](const QByteArray& Text) { return Piece(Text); }, "data: [DONE]\n\n")) {
    SCOPED_TRACE(c.Name);
    TFakeHttpServer server;
    TFakeHttpScript script = SseScript(Tests::FakePieces(c.Body, 64 * 1024));
    script.Flood = c.Flood;
    server.AddScript(script);
    Client.SetBaseUrl(QUrl(server.Url("/v1/")));
    const TStreamRun run = RunChat(Client);
    EXPECT_EQ(run.Failed, c.Cut);
    EXPECT_EQ(run.Error, c.Cut ? QStringLiteral("The answer was cut at 1000000 characters: the "
                                                "service sent more.")
                               : QString());
    // Whole or cut, the text handed out adds up to exactly Max characters, so the piece that
    // crosses the bound is shortened rather than dropped.
    EXPECT_EQ(run.Pieces.join(QString()).size(), Max);
    EXPECT_EQ(run.Dones, c.Cut ? 0 : 1);
    if (c.Flood.isEmpty()) continue;
    // The server sees the client close the connection once, and it never finishes sending the
    // flood.
    EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return server.DroppedAnswers() == 1; }));
    EXPECT_EQ(server.FinishedAnswers(), 0);
  }
}

// A service that never ends its event: the call fails as soon as the event passes the bound
// and reads no further. Everything past 5 MiB of the 8 MiB is held back for ten minutes, so a
// client still reading then has not stopped at the bound: the server sees the connection go
// before it has sent the rest.
TEST_F(OpenAIClientTest, AnEventThatNeverEndsFailsOnceItPassesTheBound) {
  // A data line whose JSON string opens and then runs for 8 MiB of 'x' with no line end, so the
  // event never closes.
  const QByteArray endless =
      "data: {\"choices\":[{\"delta\":{\"content\":\"" + QByteArray(8 * MiB, 'x');
  TFakeHttpScript script =
      SseScript(Tests::FakePieces(Piece("a") + endless, 64 * 1024, 5 * MiB, 600000));
  // After its writes the server keeps the connection open instead of closing it.
  script.Ending = TFakeEnding::Stall;
  Server.AddScript(script);
  // Sixty seconds keeps the response time-out far from firing, so the failure must come from the
  // line bound.
  Client.SetResponseTimeout(60);
  const TStreamRun run = RunChat(Client);
  EXPECT_TRUE(run.Failed);
  EXPECT_EQ(run.Error, QStringLiteral("The service sent a line longer than 4 MiB."));
  EXPECT_EQ(run.Pieces, QStringList{"a"});
  EXPECT_EQ(run.Dones, 0);
  // The client drops the connection; the server never finishes the answer.
  EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return Server.DroppedAnswers() == 1; }));
  EXPECT_EQ(Server.FinishedAnswers(), 0);
}

TEST_F(OpenAIClientTest, CancelFromTheEventCallbackStopsTheTransferAndReturnsNormally) {
  // Without the cancel the call would wait on the stalled stream for its whole time-out.
  TFakeHttpScript script = SseScript({{Piece("one"), 0}, {Piece("two"), 50}});
  script.Ending = TFakeEnding::Stall;
  Server.AddScript(script);
  // Cancels as soon as one piece has been recorded, that is, on the callback for "one".
  const TStreamRun run = RunChat(Client, {UserMessage("Hi")},
                                 [](const TStreamRun& Run) { return !Run.Pieces.isEmpty(); });
  // Cancelling is not a failure: no TOpenAIError is thrown and no Done callback comes.
  EXPECT_FALSE(run.Failed) << run.Error.toStdString();
  EXPECT_EQ(run.Pieces, QStringList({"one"}));
  EXPECT_EQ(run.Dones, 0);
}

// Cancel from outside the callback (a button pressed while the call waits) ends the call at
// once on a stream that has gone quiet: it returns normally, with no further callback.
TEST_F(OpenAIClientTest, CancelWhileTheStreamIsQuietEndsTheCallAtOnce) {
  // The second piece would wait ten minutes, so the stream goes quiet after "one".
  Server.AddScript(SseScript({{Piece("one"), 0}, {Piece("two"), 600000}}));
  // OnWritten gets the index of each write as it is sent. 100 ms after the first write, a timer
  // calls Cancel from the event loop while CreateChatStream is still waiting.
  Server.OnWritten = [&](int Index) {
    if (Index == 0) QTimer::singleShot(100, [&] { Client.Cancel(); });
  };
  const TStreamRun run = RunChat(Client);
  EXPECT_FALSE(run.Failed) << run.Error.toStdString();
  EXPECT_EQ(run.Pieces, QStringList({"one"}));
  EXPECT_EQ(run.Dones, 0);
  // The client closes the connection rather than waiting for the second write.
  EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return Server.DroppedAnswers() == 1; }));
  // With no call running there is nothing to end.
  Client.Cancel();
  EXPECT_FALSE(Client.IsRunning());
}

TEST_F(OpenAIClientTest, TheEventCallbackMayProcessEventsWhileTheStreamGoesOn) {
  // Pieces arrive while the callback runs a loop of its own; the handler is not entered again,
  // so each piece comes once, in order, one callback at a time.
  Server.AddScript(SseScript(
      {{Piece("a"), 0}, {Piece("b"), 5}, {Piece("c"), 5}, {Piece("d") + "data: [DONE]\n\n", 5}}));
  QStringList pieces;
  // depth counts the callbacks running at once, and deepest keeps its highest value, which must
  // stay 1.
  int depth = 0;
  int deepest = 0;
  Client.CreateChatStream([](TOpenAIChatParams& Params) { Params.Model = "m"; },
                          [&](const TOpenAIChatChunk* Piece, bool, bool&) {
                            deepest = std::max(deepest, ++depth);
                            if (Piece) pieces.append(Piece->Content);
                            QElapsedTimer elapsed;
                            elapsed.start();
                            // Spins the event loop for over 40 ms, longer than the 5 ms gaps
                            // between writes, so later pieces arrive while this callback is still
                            // running.
                            Lumetra::Tests::WaitUntil([&] { return elapsed.elapsed() > 40; });
                            --depth;
                          });
  // Each piece arrives once and in order, even though three of them arrived during earlier
  // callbacks.
  EXPECT_EQ(pieces, QStringList({"a", "b", "c", "d"}));
  EXPECT_EQ(deepest, 1);
}

TEST_F(OpenAIClientTest, TheServicesErrorsRaiseTheirMessages) {
  struct {
    const char* Name;
    TFakeHttpScript Script;
    QString Message;
  } const cases[] = {
      {"a wrong key",
       Tests::FakeAnswer(
           401, "Unauthorized", "application/json",
           R"({"error":{"message":"Incorrect API key provided: sk-test-123. You can )"
           R"(find your API key at https://platform.openai.com/account/api-keys.",)"
           R"("type":"invalid_request_error","param":null,"code":"invalid_api_key"}})"),
       "Incorrect API key provided: ***. You can find your API key at "
       "https://platform.openai.com/account/api-keys."},
      {"streaming refused for the organisation",
       Tests::FakeAnswer(
           400, "Bad Request", "application/json",
           R"({"error":{"message":"Your organization must be verified to stream )"
           R"(this model. Please go to: https://platform.openai.com/settings/)"
           R"(organization/general and click on Verify Organization.",)"
           R"("type":"invalid_request_error","param":"stream","code":"unsupported_value"}})"),
       "Your organization must be verified to stream this model. Please go to: "
       "https://platform.openai.com/settings/organization/general and click on Verify "
       "Organization."},
      {"an error status without an error object",
       Tests::FakeAnswer(502, "Bad Gateway", "text/html", "<html>bad gateway</html>"),
       "HTTP 502 Bad Gateway"},
      {"a redirection is not followed",
       [] {
         // A redirect that points at port 1. The test expects its status as the failure and only
         // one request, so the Location is not followed.
         TFakeHttpScript script = Tests::FakeAnswer(307, "Temporary Redirect", "text/plain", "");
         script.Headers.emplace_back("Location", "http://127.0.0.1:1/elsewhere");
         return script;
       }(),
       "HTTP 307 Temporary Redirect"},
      {"an error object in the middle of the stream",
       SseScript({{Piece("Hel"), 0},
                  {"data: {\"error\":{\"message\":\"The server had an error while processing your "
                   "request.\",\"type\":\"server_error\"}}\n\n",
                   20},
                  {Piece("never"), 20}}),
       "The server had an error while processing your request."},
      {"a piece that is not JSON", SseScript({{"data: {\"choices\n\n", 0}}),
       "The service sent a piece that is not a JSON object."},
  };
  // Every case is one request that fails with the service's message or the HTTP status and reason.
  // The key quoted in the first case comes back as ***, and "never", sent after the stream's
  // error, must not reach the callback.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TStreamRun run = RunOnFreshServer(Client, c.Script);
    EXPECT_TRUE(run.Failed);
    EXPECT_EQ(run.Error, c.Message);
    EXPECT_EQ(run.Dones, 0);
    EXPECT_FALSE(run.Pieces.contains("never"));
    EXPECT_EQ(run.Requests, 1);
  }
}

// Gets a free port by listening on port 0 and then closes it, so a connection to that port on
// localhost is refused.
quint16 ClosedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  const quint16 port = server.serverPort();
  server.close();
  return port;
}

TEST_F(OpenAIClientTest, NoFailureTextHoldsTheKey) {
  const QByteArray key = Key.toUtf8();
  // The server sends one piece and then holds the connection open without sending more.
  TFakeHttpScript stall = SseScript({{Piece("a"), 0}});
  stall.Ending = TFakeEnding::Stall;
  TFakeHttpScript silent = SseScript({});
  // The server never sends the status line and headers.
  silent.StallBeforeHead = true;
  struct {
    const char* Name;
    std::optional<TFakeHttpScript> Script;  // none: nothing listens
  } const cases[] = {
      {"an error object quoting the key",
       Tests::FakeAnswer(401, "Unauthorized", "application/json",
                         R"({"error":{"message":"Incorrect API key provided: )" + key + R"("}})")},
      {"an error string quoting the key",
       Tests::FakeAnswer(403, "Forbidden", "application/json", R"({"error":")" + key + R"("}})")},
      {"a reason phrase quoting the key", Tests::FakeAnswer(418, "Key " + key, "text/plain", key)},
      {"an error in the stream quoting the key",
       SseScript({{"data: {\"error\":{\"message\":\"bad key " + key + "\"}}\n\n", 0}})},
      // A body shorter than its Content-Length (Qt takes a chunked body cut off by the close
      // for a whole one at times).
      {"an early close",
       [&] {
         TFakeHttpScript script = SseScript({{Piece("a"), 0}});
         script.Framing = Tests::TFakeFraming::ContentLength;
         script.Ending = TFakeEnding::CloseEarly;
         return script;
       }()},
      {"a stall in the stream", stall},
      {"a stall before the answer", silent},
      {"a refused connection", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeHttpServer server;
    if (c.Script) server.AddScript(*c.Script);
    // A case without a script goes to a closed port, so its connection is refused.
    Client.SetBaseUrl(QUrl(c.Script ? server.Url("/v1/")
                                    : QStringLiteral("http://127.0.0.1:%1/v1/").arg(ClosedPort())));
    // One second, so the two stalling cases fail quickly by time-out.
    Client.SetResponseTimeout(1);
    const TStreamRun run = RunChat(Client);
    EXPECT_TRUE(run.Failed);
    EXPECT_FALSE(run.Error.isEmpty());
    // Whichever path produced the failure, its text must hold neither the key nor the header's
    // "Bearer" prefix.
    EXPECT_FALSE(run.Error.contains(Key)) << run.Error.toStdString();
    EXPECT_FALSE(run.Error.contains(QStringLiteral("Bearer"))) << run.Error.toStdString();
  }
}

TEST_F(OpenAIClientTest, TransportFailuresAndStallsRaiseTheirReasons) {
  {
    SCOPED_TRACE("refused");
    // Nothing listens on that port, so the connection is refused and the reason becomes the
    // failure text.
    Client.SetBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/").arg(ClosedPort())));
    const TStreamRun run = RunChat(Client);
    EXPECT_TRUE(run.Failed);
    EXPECT_EQ(run.Error, QStringLiteral("Connection refused"));
  }
  {
    SCOPED_TRACE("stalled after a piece");
    TFakeHttpScript script = SseScript({{Piece("a"), 0}});
    script.Ending = TFakeEnding::Stall;
    Server.AddScript(script);
    // Points the client back at the fixture server, since the refused block moved it to the closed
    // port.
    Client.SetBaseUrl(QUrl(Server.Url("/v1/")));
    Client.SetResponseTimeout(1);
    const TStreamRun run = RunChat(Client);
    EXPECT_TRUE(run.Failed);
    // The time-out appears in the text in seconds, and the piece sent before the stall was still
    // handed out.
    EXPECT_EQ(run.Error, QStringLiteral("The service sent nothing in the time allowed (1 s)."));
    EXPECT_EQ(run.Pieces, QStringList({"a"}));
    EXPECT_EQ(run.Dones, 0);
  }
}

TEST_F(OpenAIClientTest, ACallWhileOneRunsOnTheSameClientFailsAndSendsNothing) {
  Server.AddScript(SseScript({{Piece("a"), 0}, {"data: [DONE]\n\n", 30}}));
  QString innerError;
  int pieces = 0;
  Client.CreateChatStream([](TOpenAIChatParams& Params) { Params.Model = "m"; },
                          [&](const TOpenAIChatChunk* Piece, bool, bool&) {
                            // Calls without a piece are skipped, so the inner call is tried once,
                            // for the single piece "a".
                            if (!Piece) return;
                            ++pieces;
                            try {
                              // Both callbacks are empty. The expected TOpenAIError shows that the
                              // call is refused before the params callback is used, and the server
                              // gets only one request.
                              Client.CreateChatStream({}, {});
                            } catch (const TOpenAIError& error) {
                              innerError = error.Message();
                            }
                          });
  EXPECT_EQ(innerError, QStringLiteral("A chat stream is already running on this client."));
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(Server.Requests().size(), 1u);
  EXPECT_FALSE(Client.IsRunning());
}

TEST_F(OpenAIClientTest, AnExceptionOfACallbackReachesTheCallerAfterTheCleanUp) {
  TFakeHttpScript script = SseScript({{Piece("a"), 0}});
  script.Ending = TFakeEnding::Stall;
  Server.AddScript(script);
  // The exception leaves CreateChatStream as the std::logic_error that was thrown, not wrapped in
  // TOpenAIError.
  EXPECT_THROW(Client.CreateChatStream([](TOpenAIChatParams& Params) { Params.Model = "m"; },
                                       [](const TOpenAIChatChunk*, bool, bool&) {
                                         throw std::logic_error("from the dock");
                                       }),
               std::logic_error);
  // The client is free again after the exception.
  EXPECT_FALSE(Client.IsRunning());
  // A throwing params callback ends the call before anything is sent, so the server still has only
  // one request.
  EXPECT_THROW(Client.CreateChatStream([](TOpenAIChatParams&) { throw std::logic_error("p"); }, {}),
               std::logic_error);
  EXPECT_FALSE(Client.IsRunning());
  EXPECT_EQ(Server.Requests().size(), 1u);
}

TEST_F(OpenAIClientTest, TheNextCallCarriesTheNewToken) {
  // One script serves both calls; only the headers of the two requests are checked, not what the
  // second call received.
  Server.AddScript(SseScript({{"data: [DONE]\n\n", 0}}));
  RunChat(Client);
  // The new token is used from the next request on.
  Client.SetToken(QStringLiteral("sk-new-456"));
  RunChat(Client);
  ASSERT_EQ(Server.Requests().size(), 2u);
  EXPECT_EQ(Server.Requests()[0].Header("Authorization"), "Bearer sk-test-123");
  EXPECT_EQ(Server.Requests()[1].Header("Authorization"), "Bearer sk-new-456");
}

}  // namespace
}  // namespace Lumetra::Ai::OpenAI
