// The streamed chat against a scripted service on 127.0.0.1.
#include "ai/ollama/ChatRequest.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <stdexcept>

#include "ai/AnswerBoundCases.h"
#include "ai/FakeHttpServer.h"
#include "ai/StreamAnswerLimit.h"
#include "ai/StreamLineLimit.h"
#include "ai/ollama/OllamaError.h"
#include "support/EventLoopWait.h"

namespace Lumetra::Ai::Ollama {
namespace {

using Tests::AnswerBoundCases;
using Tests::FakePieces;
using Tests::TFakeHttpScript;
using Tests::TFakeHttpServer;
using Tests::TFakeWrite;

// Sizes below are counted in binary mebibytes.
constexpr qsizetype MiB = 1024 * 1024;

// The exact body expected for the default parameters, compared byte for byte, so the member order
// and the 15-digit widened floats (such as 0.100000001490116) must match as written.
const QByteArray GoldenBody =
    R"({"model":"gemma3","think":false,"stream":true,"keep_alive":"5m","options":{"mirostat":0,"mirostat_eta":0.100000001490116,"mirostat_tau":5,"num_ctx":2048,"repeat_last_n":64,"repeat_penalty":1.10000002384186,"temperature":0.800000011920929,"seed":42,"tfs_z":1,"num_predict":2048,"top_k":40,"top_p":0.899999976158142,"min_p":0},"messages":[{"role":"user","content":"Hi"}]})";

// Builds one streamed chunk line with done set to false and a line end. Text goes into the JSON
// unescaped, so a test may pass JSON escapes such as "\\/".
QByteArray Partial(const QByteArray& Text) {
  return R"({"model":"gemma3","created_at":"2025-01-01T00:00:00.000000Z","message":{"role":"assistant","content":")" +
         Text + R"("},"done":false})" + "\n";
}

// The final line, with done set to true, empty content and the statistics whose values the tests
// expect to find again in the last result.
const QByteArray Final =
    R"({"model":"gemma3","created_at":"2025-01-01T00:00:01.000000Z","message":{"role":"assistant","content":""},"done":true,"done_reason":"stop","total_duration":4883583458,"load_duration":1334875,"prompt_eval_count":26,"prompt_eval_duration":342546000,"eval_count":282,"eval_duration":4535599000})"
    "\n";

TFakeHttpScript Stream(std::vector<TFakeWrite> Writes) {
  TFakeHttpScript script;
  script.Headers = {{"Content-Type", "application/x-ndjson"}};
  script.Writes = std::move(Writes);
  return script;
}

// What the callbacks saw.
struct TSeen {
  std::vector<TChatResponseResult> Results;
  std::vector<bool> StopFlags;
  QStringList Errors;
};

// Server comes before Request on purpose: members are built in declaration order, and Request
// takes its base address from Server.Url.
struct TChat {
  TFakeHttpServer Server;
  TChatRequest Request{Server.Url(QStringLiteral("/api/")), {}};
  TSeen Seen;
  // The default asks for a streamed answer to a single user message, "Hi". Tests replace the whole
  // function to change it.
  std::function<void(TChatParams&)> Params = [](TChatParams& P) {
    P.Stream = true;
    P.Messages = {{cmrUser, QStringLiteral("Hi"), {}, {}}};
  };
  std::function<void(const TChatResponseResult&, bool&)> OnResult;

  void Run() {
    Request.Run(
        Params,
        [this](const TChatResponseResult& Result, bool& Stop) {
          // Only this copy, with AsJSON cleared, is kept. OnResult still gets the result exactly
          // as it was handed in.
          TChatResponseResult copy = Result;
          copy.AsJSON = nullptr;
          Seen.Results.push_back(copy);
          // Records the Stop flag as it was handed in, before OnResult can change it.
          Seen.StopFlags.push_back(Stop);
          if (OnResult) OnResult(Result, Stop);
        },
        [this](const QString& Error) { Seen.Errors << Error; });
  }
  // Lists the text of every result in the order it arrived, the final included.
  QStringList Texts() const {
    QStringList texts;
    for (const auto& result : Seen.Results) texts << result.Message.Content;
    return texts;
  }
};

TEST(ChatRequest, StreamedChunksReachTheCallbackInOrderAndTheFinalHoldsTheWholeText) {
  TChat chat;
  chat.Server.AddScript(
      Stream({{Partial("Hel"), 0}, {Partial("lo "), 10}, {Partial("w\\/orld"), 10}, {Final, 10}}));
  chat.Run();
  // "w\\/orld" in the source is w\/orld in the JSON, which decodes to w/orld. The final's text is
  // the partial texts joined: "Hel" + "lo " + "w/orld".
  EXPECT_EQ(chat.Texts(), (QStringList{"Hel", "lo ", "w/orld", "Hello w/orld"}));
  ASSERT_EQ(chat.Seen.Results.size(), 4u);
  const TChatResponseResult& last = chat.Seen.Results.back();
  EXPECT_TRUE(last.Done);
  EXPECT_TRUE(last.Streamed);
  EXPECT_FALSE(chat.Seen.Results[0].Done);
  EXPECT_EQ(last.Model, QStringLiteral("gemma3"));
  EXPECT_EQ(last.CreatedAt, QStringLiteral("2025-01-01T00:00:01.000000Z"));
  EXPECT_EQ(last.Message.Role, QStringLiteral("assistant"));
  EXPECT_EQ(last.TotalDuration, 4883583458);
  EXPECT_EQ(last.LoadDuration, 1334875);
  EXPECT_EQ(last.PromptEvalCount, 26);
  EXPECT_EQ(last.PromptEvalDuration, 342546000);
  EXPECT_EQ(last.EvalCount, 282);
  EXPECT_EQ(last.EvalDuration, 4535599000);
  EXPECT_EQ(last.DoneReason, QStringLiteral("stop"));
  EXPECT_TRUE(chat.Seen.Errors.isEmpty());
  EXPECT_FALSE(chat.Request.IsRunning());
  ASSERT_EQ(chat.Server.Requests().size(), 1u);
  const auto& request = chat.Server.Requests()[0];
  EXPECT_EQ(request.Method, "POST");
  // The base "/api/" with "chat" appended.
  EXPECT_EQ(request.Target, "/api/chat");
  EXPECT_EQ(request.Body, GoldenBody);
  EXPECT_EQ(request.Header("Content-Type"), "application/json");
}

TEST(ChatRequest, LinesAreFramedWhereverTheReadsEnd) {
  const QByteArray one = Partial("one");
  const QByteArray two = Partial("two");
  const struct {
    const char* Name;
    std::vector<TFakeWrite> Writes;
  } cases[] = {
      {"split across two reads", {{one.left(20), 0}, {one.mid(20) + two, 50}, {Final, 10}}},
      {"two lines in one read", {{one + two, 0}, {Final, 10}}},
      {"everything in one read, blank lines between", {{one + "\n" + two + "\r\n" + Final, 0}}},
      {"one byte per read", {}},
  };
  for (const auto& c : cases) {
    TChat chat;
    std::vector<TFakeWrite> writes = c.Writes;
    // An empty write list marks the one-byte-per-read case, whose writes are built here.
    if (writes.empty())
      for (const char byte : one + two + Final) writes.push_back({QByteArray(1, byte), 0});
    chat.Server.AddScript(Stream(writes));
    chat.Run();
    EXPECT_EQ(chat.Texts(), (QStringList{"one", "two", "onetwo"})) << c.Name;
  }
}

// An answer that ends before its final chunk (the service went away mid-answer) is never taken
// for a whole one: a whole body without its final chunk is reported through the error callback,
// or raised without one; a body cut off by the close is either that or a transfer failure (the
// network layer tells a cut-off chunked body only at times).
TEST(ChatRequest, AnAnswerEndingBeforeItsFinalChunkIsAnError) {
  const QString cutShort = QStringLiteral("The service ended its answer before it was complete.");
  // Finish sends a complete body that lacks the final chunk, while CloseEarly cuts the body off by
  // closing the connection.
  for (const auto ending : {Tests::TFakeEnding::Finish, Tests::TFakeEnding::CloseEarly}) {
    TChat chat;
    TFakeHttpScript script = Stream({{Partial("Hel"), 0}, {Partial("lo"), 10}});
    script.Ending = ending;
    chat.Server.AddScript(script);
    bool failed = false;
    try {
      chat.Run();
    } catch (const TOllamaError&) {
      // An exception is accepted only for CloseEarly. With Finish, failed stays false and the
      // error must reach the error callback.
      failed = ending == Tests::TFakeEnding::CloseEarly;
    }
    if (!failed) {
      EXPECT_EQ(chat.Seen.Errors, QStringList{cutShort});
    }
    EXPECT_EQ(chat.Texts(), (QStringList{"Hel", "lo"}));
    EXPECT_FALSE(chat.Request.IsRunning());
  }
  TFakeHttpServer server;
  server.AddScript(Stream({{Partial("Hel"), 0}}));
  TChatRequest request(server.Url(QStringLiteral("/api/")), {});
  try {
    // With no callbacks at all, the cut-short answer is raised as a TOllamaError that carries the
    // same text.
    request.Run({}, {}, {});
    ADD_FAILURE() << "no error";
  } catch (const TOllamaError& error) {
    EXPECT_EQ(error.Message(), cutShort);
  }
}

TEST(ChatRequest, AnUnstreamedAnswerOverSeveralReadsWithoutItsLineEndIsOneFinal) {
  TChat chat;
  // Only Messages is set, and the recorded body shows "stream":false, so this request asks for an
  // unstreamed answer.
  chat.Params = [](TChatParams& P) { P.Messages = {{cmrUser, QStringLiteral("Hi"), {}, {}}}; };
  QByteArray whole = Final;
  whole.replace(R"("content":"")", R"("content":"all of it")");
  // Dropping the line end makes the end of the body the only thing that ends the single line,
  // which arrives over reads of 30, 40 and the remaining bytes.
  whole.chop(1);
  chat.Server.AddScript(
      Stream({{whole.left(30), 0}, {whole.mid(30, 40), 20}, {whole.mid(70), 20}}));
  chat.Run();
  ASSERT_EQ(chat.Seen.Results.size(), 1u);
  EXPECT_TRUE(chat.Seen.Results[0].Done);
  EXPECT_FALSE(chat.Seen.Results[0].Streamed);
  EXPECT_EQ(chat.Seen.Results[0].Message.Content, QStringLiteral("all of it"));
  EXPECT_FALSE(chat.Request.Streamed());
  EXPECT_TRUE(chat.Server.Requests()[0].Body.contains(R"("stream":false)"));
}

TEST(ChatRequest, ErrorAnswersReachTheErrorCallbackOnce) {
  const struct {
    const char* Name;
    TFakeHttpScript Script;
    QString Error;
  } cases[] = {
      {"unknown model",
       Tests::FakeAnswer(404, "Not Found", "application/json",
                         R"({"error":"model \"x\" not found, try pulling it first"})"),
       QStringLiteral("model \"x\" not found, try pulling it first")},
      {"wrong address", Tests::FakeAnswer(404, "Not Found", "text/plain", "404 page not found"),
       QStringLiteral("HTTP 404 Not Found")},
      {"HTML page",
       Tests::FakeAnswer(502, "Bad Gateway", "text/html", "<html><body>bad</body></html>"),
       QStringLiteral("HTTP 502 Bad Gateway")},
      {"error inside the stream",
       Stream({{Partial("a"), 0},
               {R"({"error":"boom"})"
                "\n",
                10},
               {Partial("never"), 10}}),
       QStringLiteral("boom")},
      // Only the first bytes of an error answer are kept: past the bound no message is read.
      {"an error answer past the bound",
       Tests::FakeAnswer(500, "Internal Server Error", "application/json",
                         R"({"error":")" + QByteArray(TStreamLineLimit::MaxBytes, 'x') + R"("})"),
       QStringLiteral("HTTP 500 Internal Server Error")},
  };
  for (const auto& c : cases) {
    TChat chat;
    chat.Server.AddScript(c.Script);
    chat.Run();
    EXPECT_EQ(chat.Seen.Errors, QStringList{c.Error}) << c.Name;
    // The only result any case may produce is the partial "a" that comes before the error inside
    // the stream.
    for (const auto& result : chat.Seen.Results)
      EXPECT_EQ(result.Message.Content, QStringLiteral("a")) << c.Name;
    EXPECT_FALSE(chat.Request.IsRunning());
  }
}

// The final chunk makes the answer whole: nothing the service sends after it is read, not even
// a second final chunk, so the final answer reaches the callback once.
TEST(ChatRequest, NothingAfterTheFinalChunkIsRead) {
  const QByteArray serviceError = R"({"error":"boom"})"
                                  "\n";
  const struct {
    const char* Name;
    std::vector<TFakeWrite> Writes;
  } cases[] = {
      {"a second final", {{Partial("a"), 0}, {Final, 10}, {Final, 10}}},
      {"a second final in the same read", {{Partial("a") + Final + Final, 0}}},
      {"a chunk after the final", {{Partial("a"), 0}, {Final + Partial("late"), 10}, {Final, 10}}},
      {"no JSON after the final", {{Partial("a") + Final + "not JSON\n", 0}}},
      {"the service's error after the final", {{Partial("a"), 0}, {Final, 10}, {serviceError, 10}}},
      {"an unfinished line after the final", {{Partial("a") + Final + R"({"model":)", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TChat chat;
    chat.Server.AddScript(Stream(c.Writes));
    EXPECT_NO_THROW(chat.Run());
    // Exactly two results each time: the partial "a" and the final, whose whole text is also "a".
    EXPECT_EQ(chat.Texts(), (QStringList{"a", "a"}));
    ASSERT_EQ(chat.Seen.Results.size(), 2u);
    EXPECT_TRUE(chat.Seen.Results[1].Done);
    EXPECT_TRUE(chat.Seen.Errors.isEmpty());
    EXPECT_FALSE(chat.Request.IsRunning());
  }
}

// A line may hold TStreamLineLimit::MaxBytes: one at the bound is read, one a byte longer
// fails the request, both arriving in pieces. (The line's bulk is its thinking, which no
// answer's text counts.)
TEST(ChatRequest, ALineIsReadUpToTheBound) {
  // A partial chunk with the text "b" whose line, its line end not counted, is `Size` bytes.
  const QByteArray thinking = R"("content":"b","thinking":")";
  // The partial "b" with an empty "thinking" member added after its content, giving
  // "content":"b","thinking":"".
  const QByteArray unthinking = Partial("b").replace(R"("content":"b")", thinking + '"');
  // Gives how many 'x' to put into thinking so that the line, its line end not counted, is Size
  // bytes. The 1 subtracted is the line end of unthinking.
  const auto padding = [&](qsizetype Size) { return Size - (unthinking.size() - 1); };
  const auto lineOf = [&](qsizetype Size) {
    return QByteArray(unthinking).replace(thinking, thinking + QByteArray(padding(Size), 'x'));
  };
  for (const qsizetype size : {TStreamLineLimit::MaxBytes, TStreamLineLimit::MaxBytes + 1}) {
    SCOPED_TRACE(size);
    TChat chat;
    // Pieces of 100000 bytes, so the long line reaches the client over many reads.
    chat.Server.AddScript(Stream(FakePieces(Partial("a") + lineOf(size) + Final, 100000)));
    const bool past = TStreamLineLimit::Exceeded(size);
    try {
      chat.Run();
      EXPECT_FALSE(past) << "no error";
    } catch (const TOllamaError& error) {
      EXPECT_TRUE(past) << error.what();
      EXPECT_EQ(error.Message(), TStreamLineLimit::FailureText());
    }
    // A line past the bound ends the request before "b" or a final is handed out.
    EXPECT_EQ(chat.Texts(), past ? QStringList{"a"} : (QStringList{"a", "b", "ab"}));
    if (!past) {
      EXPECT_EQ(lineOf(size).size() - 1, size);
      EXPECT_EQ(chat.Seen.Results[1].Message.Thinking.size(), padding(size));
    }
    EXPECT_FALSE(chat.Request.IsRunning());
  }
}

// A service that never ends its line: the request fails as soon as the line passes the bound
// and reads no further. Everything past 5 MiB of the 8 MiB is held back for ten minutes, so a
// client still reading then has not stopped at the bound: the server sees the connection go
// before it has sent the rest.
TEST(ChatRequest, ALineThatNeverEndsFailsOnceItPassesTheBound) {
  TChat chat;
  // A line that is opened and never closed: no closing quote, no closing brace, no line end.
  const QByteArray endless =
      R"({"model":"gemma3","message":{"role":"assistant","content":")" + QByteArray(8 * MiB, 'x');
  // The 64 KiB pieces stop at 5 MiB and the rest waits 600000 ms, past the 4 MiB bound. A client
  // that kept reading would hit the 60-second time-out instead and raise a different message.
  TFakeHttpScript script = Stream(FakePieces(Partial("a") + endless, 64 * 1024, 5 * MiB, 600000));
  script.Ending = Tests::TFakeEnding::Stall;
  chat.Server.AddScript(script);
  // The time-out is in seconds, as the "sent nothing for 1 seconds" message further down shows.
  chat.Request.SetResponseTimeout(60);
  try {
    chat.Run();
    ADD_FAILURE() << "no error";
  } catch (const TOllamaError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("The service sent a line longer than 4 MiB."));
  }
  EXPECT_EQ(chat.Texts(), QStringList{"a"});
  EXPECT_FALSE(chat.Request.IsRunning());
  EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return chat.Server.DroppedAnswers() == 1; }));
  // The server sees the connection dropped, never the answer finished.
  EXPECT_EQ(chat.Server.FinishedAnswers(), 0);
}

TEST(ChatRequest, WithoutAnErrorCallbackAnErrorStatusIsSilentAndAnInStreamErrorRaisesItsText) {
  TFakeHttpServer server;
  server.AddScript(Tests::FakeAnswer(404, "Not Found", "text/plain", "404 page not found"));
  server.AddScript(Stream({{R"({"error":"boom"})"
                            "\n",
                            0}}));
  TChatRequest request(server.Url(QStringLiteral("/api/")), {});
  // The first script answers 404. Without an error callback that passes silently, while the second
  // run's in-stream error is raised.
  EXPECT_NO_THROW(request.Run({}, {}, {}));
  try {
    request.Run({}, {}, {});
    ADD_FAILURE();
  } catch (const TOllamaError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("boom"));
  }
  EXPECT_FALSE(request.IsRunning());
}

TEST(ChatRequest, AFinalChunkWithoutStatisticsReadsThemAsZero) {
  TChat chat;
  chat.Server.AddScript(Stream(
      {{Partial("x"), 0},
       {R"({"model":"gemma3","created_at":"t","message":{"role":"assistant","content":"y"},"done":true,"total_duration":5})"
        "\n",
        0}}));
  chat.Run();
  ASSERT_EQ(chat.Seen.Results.size(), 2u);
  const TChatResponseResult& last = chat.Seen.Results[1];
  // The final's own content "y" is appended to the earlier "x", and the statistics the final lacks
  // read as 0.
  EXPECT_EQ(last.Message.Content, QStringLiteral("xy"));
  EXPECT_EQ(last.TotalDuration, 5);
  EXPECT_EQ(last.PromptEvalCount, 0);
  EXPECT_EQ(last.EvalDuration, 0);
  EXPECT_TRUE(last.DoneReason.isEmpty());
}

// Each line lacks one required member, and the error names it by its dotted path, such as
// message.role.
TEST(ChatRequest, AChunkWithoutARequiredMemberEndsTheRequestNamingIt) {
  const struct {
    QByteArray Line;
    const char* Path;
  } cases[] = {
      {R"({"model":"m","created_at":"t","message":{"role":"assistant","content":"x"}})", "done"},
      {R"({"created_at":"t","message":{"role":"assistant","content":"x"},"done":false})", "model"},
      {R"({"model":"m","created_at":"t","message":{"content":"x"},"done":false})", "message.role"},
      {R"({"model":"m","created_at":"t","message":{"role":"assistant"},"done":false})",
       "message.content"},
      {R"({"model":"m","message":{"role":"assistant","content":"x"},"done":false})", "created_at"},
  };
  for (const auto& c : cases) {
    TChat chat;
    chat.Server.AddScript(Stream({{c.Line + "\n", 0}}));
    try {
      chat.Run();
      ADD_FAILURE() << c.Path;
    } catch (const TOllamaError& error) {
      EXPECT_EQ(error.Message(),
                QStringLiteral("Value '%1' not found").arg(QString::fromLatin1(c.Path)));
    }
    EXPECT_FALSE(chat.Request.IsRunning());
  }
}

// The text of one answer is bounded: an answer of exactly TStreamAnswerLimit::MaxCharacters is
// whole; a longer one reaches the callback up to the bound (the piece that passes it cut), then
// fails naming the bound, with no final. A service that floods for ever (as fast as it is read)
// sees the client go at the bound, long before the flood's cap.
TEST(ChatRequest, AnAnswerIsCutAtItsBoundAndAFloodEndsThere) {
  constexpr qsizetype Max = TStreamAnswerLimit::MaxCharacters;
  // Each case from AnswerBoundCases has a Name, a Body built from Partial and Final, an optional
  // Flood, and whether it is expected to be Cut.
  for (const auto& c :
       AnswerBoundCases([](const QByteArray& Text) { return Partial(Text); }, Final)) {
    SCOPED_TRACE(c.Name);
    TChat chat;
    TFakeHttpScript script = Stream(FakePieces(c.Body, 64 * 1024));
    script.Flood = c.Flood;
    chat.Server.AddScript(script);
    try {
      chat.Run();
      EXPECT_FALSE(c.Cut) << "no error";
    } catch (const TOllamaError& error) {
      EXPECT_TRUE(c.Cut) << error.what();
      EXPECT_EQ(error.Message(),
                QStringLiteral("The answer was cut at 1000000 characters: the service sent more."));
    }
    qsizetype handed = 0;
    for (const TChatResponseResult& result : chat.Seen.Results)
      if (!result.Done) handed += result.Message.Content.size();
    EXPECT_EQ(handed, Max);
    ASSERT_FALSE(chat.Seen.Results.empty());
    EXPECT_EQ(chat.Seen.Results.back().Done, !c.Cut);
    if (!c.Cut) {
      EXPECT_EQ(chat.Seen.Results.back().Message.Content.size(), Max);
    }
    // Only flood cases go on to check that the server saw the client leave.
    if (c.Flood.isEmpty()) continue;
    EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return chat.Server.DroppedAnswers() == 1; }));
    EXPECT_EQ(chat.Server.FinishedAnswers(), 0);
  }
  // An unstreamed answer past the bound: nothing reaches the callback.
  TChat chat;
  // This replaces the default entirely, so there is no message and the answer is unstreamed.
  chat.Params = [](TChatParams& P) { P.Stream = false; };
  // The final's content is Max + 1 characters. Since the answer is unstreamed, the request fails
  // before any result is handed to the callback.
  const QByteArray final = QByteArray(Final).replace(
      R"("content":"")", R"("content":")" + QByteArray(Max + 1, 'x') + '"');
  chat.Server.AddScript(Stream(FakePieces(final, 64 * 1024)));
  EXPECT_THROW(chat.Run(), TOllamaError);
  EXPECT_TRUE(chat.Seen.Results.empty());
}

// A stop ends the transfer at once, also while the service has gone quiet: nothing after the
// block being handled is read, and no final piece is waited for.
TEST(ChatRequest, StopEndsTheTransferAtOnceWithoutAFinal) {
  for (const bool fromTimer : {false, true}) {
    TChat chat;
    // "b" waits 600000 ms, so any result after "a" would mean the client waited on a quiet
    // service.
    chat.Server.AddScript(Stream({{Partial("a"), 0}, {Partial("b"), 600000}, {Final, 0}}));
    if (fromTimer) {
      // OnWritten reports the index of each write as it goes out. The timer calls Stop 100 ms
      // after "a" was sent, while the client is waiting and no callback is running.
      chat.Server.OnWritten = [&](int Index) {
        if (Index == 0) QTimer::singleShot(100, [&] { chat.Request.Stop(); });
      };
    } else {
      chat.OnResult = [](const TChatResponseResult&, bool& Stop) { Stop = true; };
    }
    chat.Run();
    EXPECT_EQ(chat.Texts(), (QStringList{"a"})) << fromTimer;
    EXPECT_TRUE(chat.Request.Stopped());
    EXPECT_FALSE(chat.Request.IsRunning());
    EXPECT_TRUE(chat.Seen.Errors.isEmpty());
    EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return chat.Server.DroppedAnswers() == 1; }));
  }
}

// A stop while many chunks have come in one read: the chunk being handed out is the last one,
// whether the callback stops by its flag or an event it processes calls Stop.
TEST(ChatRequest, AStopAmongChunksThatCameTogetherHandsOutNoFurtherChunk) {
  QByteArray together;
  // 100 partials sent in one write, so after the first one is handed out, 99 more are already
  // waiting.
  for (int i = 0; i < 100; ++i) together += Partial("x");
  for (const bool byEvent : {false, true}) {
    SCOPED_TRACE(byEvent);
    TChat chat;
    chat.Server.AddScript(Stream({{together, 0}, {Final, 600000}}));
    chat.OnResult = [&](const TChatResponseResult&, bool& Stop) {
      if (!byEvent) {
        Stop = true;
        return;
      }
      // Here Stop comes through the event loop while the callback is still running, not through
      // the flag.
      QTimer::singleShot(0, [&] { chat.Request.Stop(); });
      QCoreApplication::processEvents();
    };
    chat.Run();
    EXPECT_EQ(chat.Texts(), QStringList{"x"});
    EXPECT_TRUE(chat.Request.Stopped());
    EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return chat.Server.DroppedAnswers() == 1; }));
  }
}

TEST(ChatRequest, ASecondRunOnTheSameObjectStartsAfresh) {
  TChat chat;
  chat.Server.AddScript(Stream({{Partial("first"), 0}, {Final, 0}}));
  chat.Server.AddScript(Stream({{Partial("second"), 0}, {Final, 0}}));
  // Sets Stop back to false explicitly, so only the Stop call between the two runs can carry over.
  chat.OnResult = [](const TChatResponseResult&, bool& Stop) { Stop = false; };
  chat.Run();
  chat.Request.Stop();
  chat.Run();
  // The second run hands out its own results and leaves Stopped false, so the earlier Stop does
  // not carry over.
  EXPECT_EQ(chat.Texts(), (QStringList{"first", "first", "second", "second"}));
  EXPECT_FALSE(chat.Request.Stopped());
}

TEST(ChatRequest, TheAddressIsTheBaseWithChatGluedOn) {
  TFakeHttpServer server;
  server.AddScript(Stream({{Final, 0}}));
  TChatRequest request(server.Url(QStringLiteral("/api")),
                       {{QStringLiteral("X-Token"), QStringLiteral("t1")}});
  request.Run({}, {}, {});
  ASSERT_EQ(server.Requests().size(), 1u);
  // No slash is put between the base and "chat", so a base of "/api" gives "/apichat".
  EXPECT_EQ(server.Requests()[0].Target, "/apichat");
  EXPECT_EQ(server.Requests()[0].Header("X-Token"), "t1");
}

TEST(ChatRequest, ToolCallsListEveryDeclaredArgumentOfDeclaredToolsOnly) {
  TChat chat;
  chat.Params = [](TChatParams& P) {
    P.Stream = true;
    // Declares the tool "move" with the arguments x, y and why.
    P.Tools = {{QStringLiteral("move"),
                QStringLiteral("Moves"),
                {{{{QStringLiteral("x"), {}, true, {}}}},
                 {{{QStringLiteral("y"), {}, true, {}}, {QStringLiteral("why"), {}, false, {}}}}}}};
  };
  // The call to the undeclared "jump" is dropped, as is the undeclared argument "extra".
  const QByteArray line =
      R"({"model":"m","created_at":"t","message":{"role":"assistant","content":"","tool_calls":[)"
      R"({"function":{"name":"jump","arguments":{"x":"1"}}},)"
      R"({"function":{"name":"move","arguments":{"x":12.50,"y":"up","extra":"e"}}},)"
      R"({"function":{"name":"move","arguments":{"why":true}}}]},"done":false})"
      "\n";
  chat.Server.AddScript(Stream({{line, 0}, {Final, 0}}));
  chat.Run();
  ASSERT_FALSE(chat.Seen.Results.empty());
  const auto& calls = chat.Seen.Results[0].ToolCalls;
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.Name, QStringLiteral("move"));
    ASSERT_EQ(call.Arguments.size(), 3u);
    EXPECT_EQ(call.Arguments[0].Name, QStringLiteral("x"));
    EXPECT_EQ(call.Arguments[1].Name, QStringLiteral("y"));
    EXPECT_EQ(call.Arguments[2].Name, QStringLiteral("why"));
  }
  // The number keeps the text it was sent as ("12.50", not "12.5"). Declared arguments the call
  // lacks come out empty, and true becomes "true".
  EXPECT_EQ(calls[0].Arguments[0].Value, QStringLiteral("12.50"));
  EXPECT_EQ(calls[0].Arguments[1].Value, QStringLiteral("up"));
  EXPECT_EQ(calls[0].Arguments[2].Value, QString());
  EXPECT_EQ(calls[1].Arguments[0].Value, QString());
  EXPECT_EQ(calls[1].Arguments[2].Value, QStringLiteral("true"));
}

TEST(ChatRequest, TransportFailuresAndTimeOutsRaiseTheClientsError) {
  QTcpServer closed;
  // Listening on port 0 takes a free port. Closing it straight away leaves a port where the
  // connection is refused.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  TChatRequest refused(QStringLiteral("http://127.0.0.1:%1/api/").arg(port), {});
  try {
    refused.Run({}, {}, {});
    ADD_FAILURE();
  } catch (const TOllamaError& error) {
    EXPECT_TRUE(error.Message().contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << error.what();
  }
  EXPECT_FALSE(refused.IsRunning());

  for (const bool beforeHead : {true, false}) {
    TFakeHttpServer server;
    TFakeHttpScript script = Stream({{Partial("a"), 0}});
    // The stall comes either before the head or after the first partial. Both must end in the same
    // time-out, whose message names the chat address.
    script.StallBeforeHead = beforeHead;
    script.Ending = Tests::TFakeEnding::Stall;
    server.AddScript(script);
    TChatRequest request(server.Url(QStringLiteral("/api/")), {});
    request.SetResponseTimeout(1);
    try {
      request.Run({}, {}, {});
      ADD_FAILURE();
    } catch (const TOllamaError& error) {
      EXPECT_EQ(error.Message(), QStringLiteral("The service at %1 sent nothing for 1 seconds.")
                                     .arg(server.Url(QStringLiteral("/api/chat"))));
    }
    EXPECT_FALSE(request.IsRunning());
  }

  // A body shorter than its Content-Length. (Qt takes a chunked body cut off by the server's
  // close for a whole one.)
  TFakeHttpServer early;
  TFakeHttpScript script = Stream({{Partial("a"), 0}});
  // A body shorter than its Content-Length, which the client treats as a failed transfer.
  script.Framing = Tests::TFakeFraming::ContentLength;
  script.Ending = Tests::TFakeEnding::CloseEarly;
  early.AddScript(script);
  TChatRequest request(early.Url(QStringLiteral("/api/")), {});
  EXPECT_THROW(request.Run({}, {}, {}), TOllamaError);
}

TEST(ChatRequest, ACallbackThatThrowsEndsTheRequestAndTheExceptionIsRaisedAfterCleanUp) {
  TChat chat;
  chat.Server.AddScript(Stream({{Partial("a"), 0}, {Partial("b"), 200}, {Final, 200}}));
  chat.OnResult = [](const TChatResponseResult&, bool&) {
    throw std::logic_error("from the callback");
  };
  try {
    chat.Run();
    ADD_FAILURE();
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "from the callback");
  }
  EXPECT_FALSE(chat.Request.IsRunning());
  // The exception leaves after the first partial, so "b" and the final are never handed out.
  EXPECT_EQ(chat.Texts(), QStringList{"a"});
}

TEST(ChatRequest, ACallbackThatPumpsEventsSeesEveryChunkOnceAndInOrder) {
  TChat chat;
  std::vector<TFakeWrite> writes;
  QStringList expected;
  for (int i = 0; i < 12; ++i) {
    // Twelve partials 5 ms apart. The callback pumps events for 30 ms, so later chunks arrive
    // while it is still running.
    writes.push_back({Partial(QByteArray::number(i)), 5});
    expected << QString::number(i);
  }
  writes.push_back({Final, 5});
  expected << expected.join(QString());
  chat.Server.AddScript(Stream(writes));
  int depth = 0;
  int deepest = 0;
  chat.OnResult = [&](const TChatResponseResult&, bool&) {
    deepest = qMax(deepest, ++depth);
    // Longer than the gap between writes, so more data comes in while this callback runs.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    --depth;
  };
  chat.Run();
  EXPECT_EQ(chat.Texts(), expected);
  // A depth of 1 shows that no chunk was handed out from inside a callback that was still running.
  EXPECT_EQ(deepest, 1);
}

TEST(ChatRequest, ASecondRunWhileOneIsRunningIsRefused) {
  TChat chat;
  chat.Server.AddScript(Stream({{Partial("a"), 0}, {Final, 50}}));
  QString refusal;
  chat.OnResult = [&](const TChatResponseResult& Result, bool&) {
    // Only the partial's callback tries the second run. By the time the final is handed out,
    // IsRunning may no longer hold.
    if (Result.Done) return;
    EXPECT_TRUE(chat.Request.IsRunning());
    try {
      chat.Request.Run({}, {}, {});
    } catch (const TOllamaError& error) {
      refusal = error.Message();
    }
  };
  chat.Run();
  EXPECT_EQ(refusal, QStringLiteral("A request of this object is already running."));
  EXPECT_EQ(chat.Texts(), (QStringList{"a", "a"}));
  // The refused run never reached the server.
  EXPECT_EQ(chat.Server.Requests().size(), 1u);
}

}  // namespace
}  // namespace Lumetra::Ai::Ollama
