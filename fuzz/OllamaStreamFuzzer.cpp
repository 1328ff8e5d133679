// The Ollama client's streamed chat answer, one JSON object a line, as the body of an answer
// from a scripted server on 127.0.0.1. The request must end (in an error or an end, never a
// hang). Where a plain reading of the lines can tell (every line up to the final one a chunk
// with its required members, no tool calls), the client must hand out each chunk's own text
// in order, then once the whole text put together with the final chunk's, and fail exactly
// when that reading fails (a line that is no chunk, the service's error, no final chunk),
// after the pieces before it. Sent with an error status, the same bytes must fail the request
// with nothing handed out.
//
// Input: one byte whose high bit asks for an error status (500), then the answer's body.
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "ScriptedHttpServer.h"
#include "ai/ollama/ChatRequest.h"
#include "ai/ollama/OllamaError.h"
#include "shared/JsonValue.h"

using namespace Lumetra;

namespace {

using Shared::TJsonValue;

// What the plain reading of the lines hands out: the text of each chunk before the final
// one, the final one's own, and whether it fails; none where it cannot tell.
struct TPlainAnswer {
  QStringList Pieces;
  QString FinalText;
  bool Fails = false;
};

bool IsString(const TJsonValue* Value) { return Value && Value->IsString(); }

std::optional<TPlainAnswer> PlainAnswer(const QByteArray& Body) {
  TPlainAnswer answer;
  for (const QByteArray& line : Body.split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    const QString text = QString::fromUtf8(line);
    if (text.toUtf8() != line) return std::nullopt;  // not UTF-8: no plain reading
    const std::optional<TJsonValue> chunk = TJsonValue::Parse(text);
    if (!chunk) {
      answer.Fails = true;
      return answer;
    }
    if (IsString(chunk->Member(u"error"))) {
      answer.Fails = true;
      return answer;
    }
    const TJsonValue* done = chunk->Member(u"done");
    const TJsonValue* message = chunk->Member(u"message");
    if (message && message->Member(u"tool_calls")) return std::nullopt;
    if (!done || !done->IsBoolean() || !IsString(chunk->Member(u"model")) ||
        !IsString(chunk->Member(u"created_at")) || !message ||
        !IsString(message->Member(u"role")) || !IsString(message->Member(u"content"))) {
      answer.Fails = true;
      return answer;
    }
    const QString content = message->Member(u"content")->Text();
    if (done->BooleanValue()) {
      answer.FinalText = content;
      return answer;
    }
    answer.Pieces << content;
  }
  answer.Fails = true;  // no final chunk
  return answer;
}

QByteArray Chunk(const char* Content, bool Done) {
  return QByteArrayLiteral(
             "{\"model\":\"m\",\"created_at\":\"2026-01-01T00:00:00Z\",\"message\":"
             "{\"role\":\"assistant\",\"content\":\"") +
         Content + "\"},\"done\":" + (Done ? "true,\"total_duration\":5" : "false") + "}\n";
}

void WriteSeeds(const QDir& Folder) {
  const QByteArray cases[] = {
      Chunk("Hel", false) + Chunk("lo", false) + Chunk("", true),
      Chunk("a\\n\\u00e9", false) + "\r\n\n" + Chunk("!", true).chopped(1),
      Chunk("cut", false),
      Chunk("x", false) + "{\"error\":\"model not found\"}\n",
      Chunk("x", false) + "not json\n" + Chunk("", true),
      Chunk("", true) + Chunk("after the end", false),
      "{\"model\":\"m\",\"done\":false}\n",
  };
  int n = 0;
  for (const QByteArray& body : cases) {
    Fuzz::WriteSeed(Folder, QStringLiteral("case%1").arg(n), (n % 3 == 2 ? '\x80' : '\0') + body);
    ++n;
  }
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 16 * 1024) return 0;
  const bool refused = (Data[0] & 0x80) != 0;
  const QByteArray body = Fuzz::Bytes(Data + 1, Size - 1);
  static Fuzz::TScriptedHttpServer server("application/x-ndjson");
  server.SetBody(body);
  server.SetStatus(refused ? 500 : 200);

  Ai::Ollama::TChatRequest request(server.BaseUrl() + QStringLiteral("api/"), {});
  request.SetConnectionTimeout(20);
  request.SetSendTimeout(20);
  request.SetResponseTimeout(20);
  QStringList pieces;
  std::optional<QString> finalText;
  bool failed = false;
  try {
    request.Run(
        [](Ai::Ollama::TChatParams& Params) {
          Params.Model = QStringLiteral("m");
          Params.Stream = true;
        },
        [&](const Ai::Ollama::TChatResponseResult& Result, bool&) {
          Fuzz::Check(!finalText, "the client handed out something after the end");
          if (Result.Done) {
            finalText = Result.Message.Content;
          } else {
            pieces << Result.Message.Content;
          }
        },
        [&](const QString&) { failed = true; });
  } catch (const Ai::Ollama::TOllamaError&) {
    failed = true;
  }
  Fuzz::Check(!request.IsRunning(), "the request still runs after its end");
  Fuzz::Check(failed || finalText, "the request ended neither in an error nor in an end");
  if (finalText)
    Fuzz::Check(finalText->startsWith(pieces.join(QString())),
                "the whole text does not begin with the pieces handed out");

  if (refused) {
    Fuzz::Check(failed && pieces.isEmpty() && !finalText,
                "an answer with an error status did not fail, or handed out chunks");
    return 0;
  }
  const std::optional<TPlainAnswer> expected = PlainAnswer(body);
  if (!expected) return 0;
  Fuzz::Check(failed == expected->Fails, "the client failed otherwise than the plain reading");
  Fuzz::Check(
      pieces == expected->Pieces.mid(0, pieces.size()) && (failed || pieces == expected->Pieces),
      "the client's pieces differ from the plain reading's");
  if (!failed)
    Fuzz::Check(finalText == expected->Pieces.join(QString()) + expected->FinalText,
                "the whole text differs from the plain reading's");
  return 0;
}
