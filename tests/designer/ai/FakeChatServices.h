// What the AI docks' tests have the scripted services (ai/FakeHttpServer.h) send: the lines of
// a streamed Ollama chat and the events of a streamed OpenAI chat, and answers that never end.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLatin1String>
#include <QString>
#include <utility>
#include <vector>

#include "ai/FakeHttpServer.h"
#include "designer/ai/AIDockSupport.h"

namespace Lumetra::Designer::Tests {

// `Text` as a JSON string literal.
inline QByteArray JsonText(const QString& Text) {
  const QByteArray array = QJsonDocument(QJsonArray{Text}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

// A line of an Ollama answer carrying `JsonText` (a JSON string literal) as its piece.
inline QByteArray OllamaPiece(const QByteArray& JsonText) {
  return R"({"model":"gemma3","created_at":"2025-01-01T00:00:00.000000Z","message":{"role":"assistant","content":)" +
         JsonText + R"(},"done":false})" + "\n";
}
// The final line of an Ollama answer.
inline const QByteArray OllamaFinal =
    R"({"model":"gemma3","created_at":"2025-01-01T00:00:01.000000Z","message":{"role":"assistant","content":""},"done":true,"done_reason":"stop","total_duration":1,"load_duration":1,"prompt_eval_count":1,"prompt_eval_duration":1,"eval_count":1,"eval_duration":1})"
    "\n";

// A streamed Ollama answer of `Writes`.
inline Ai::Tests::TFakeHttpScript OllamaStream(std::vector<Ai::Tests::TFakeWrite> Writes) {
  Ai::Tests::TFakeHttpScript script;
  script.Headers = {{"Content-Type", "application/x-ndjson"}};
  script.Writes = std::move(Writes);
  return script;
}

// An event of an OpenAI stream carrying `JsonText` as the first choice's new text.
inline QByteArray OpenAIPiece(const QByteArray& JsonText) {
  return R"(data: {"id":"c","object":"chat.completion.chunk","choices":[{"index":0,"delta":{"content":)" +
         JsonText + "}}]}\n\n";
}

// A streamed OpenAI answer of `Writes`, ended by its [DONE] event.
inline Ai::Tests::TFakeHttpScript OpenAIStream(std::vector<Ai::Tests::TFakeWrite> Writes) {
  Ai::Tests::TFakeHttpScript script;
  script.Headers = {{"Content-Type", "text/event-stream"}};
  Writes.push_back({"data: [DONE]\n\n", 0});
  script.Writes = std::move(Writes);
  return script;
}

// The tools the docks speak to, each with the warning (a format with one %s) its failures show.
struct TToolFailure {
  const char* Tool;
  const char* Failure;
};
inline constexpr TToolFailure ToolFailures[] = {{OllamaToolName, OllamaFailureText},
                                                {OpenAIToolName, OpenAIFailureText}};

// A streamed answer of `Tool` (OllamaToolName or OpenAIToolName) that never ends: a piece
// carrying `Text` again and again, as fast as it is read.
inline Ai::Tests::TFakeHttpScript FloodOf(const char* Tool, const QString& Text) {
  const bool ollama = QLatin1String(Tool) == QLatin1String(OllamaToolName);
  Ai::Tests::TFakeHttpScript script;
  script.Headers = {{"Content-Type", ollama ? "application/x-ndjson" : "text/event-stream"}};
  script.Flood = ollama ? OllamaPiece(JsonText(Text)) : OpenAIPiece(JsonText(Text));
  return script;
}

}  // namespace Lumetra::Designer::Tests
