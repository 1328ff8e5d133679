/*
 * Builds user messages and reads the first choice's new text from each streamed data object.
 */
#include "ai/openai/OpenAIChatTypes.h"

#include <QJsonArray>

namespace Lumetra::Ai::OpenAI {

TOpenAIChatMessage UserMessage(const QString& Text) { return {UserRole, Text}; }

TOpenAIChatChunk TOpenAIChatChunk::FromJson(const QJsonObject& Json) {
  TOpenAIChatChunk chunk;
  chunk.Json = Json;
  const QJsonArray choices = Json.value(QLatin1String("choices")).toArray();
  if (!choices.isEmpty()) {
    // A missing or non-object delta reads as an empty object, so Content comes out empty and
    // nothing fails.
    const QJsonObject delta = choices.first().toObject().value(QLatin1String("delta")).toObject();
    chunk.Content = delta.value(QLatin1String("content")).toString();
  }
  return chunk;
}

}  // namespace Lumetra::Ai::OpenAI
