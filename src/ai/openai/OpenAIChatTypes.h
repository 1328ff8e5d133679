// What a streamed chat with the OpenAI service is made of: the messages of a conversation, the
// parameters of one call and the pieces the service streams back.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace Lumetra::Ai::OpenAI {

// The roles the service knows for the messages of a conversation.
inline const QString UserRole = QStringLiteral("user");
inline const QString AssistantRole = QStringLiteral("assistant");
inline const QString SystemRole = QStringLiteral("system");

struct TOpenAIChatMessage {
  QString Role;
  QString Content;

  bool operator==(const TOpenAIChatMessage&) const = default;
};
using TOpenAIChatMessages = QList<TOpenAIChatMessage>;

// A message of role user carrying `Text`.
TOpenAIChatMessage UserMessage(const QString& Text);

// The parameters of one streamed call; the caller's parameters callback fills them before the
// request is sent. The body carries these three and nothing else (the service's newer models
// refuse parameters such as a token limit or a temperature).
struct TOpenAIChatParams {
  bool Stream = true;  // the streamed call refuses false: it reads the answer as a stream only
  QString Model;
  TOpenAIChatMessages Messages;
};

// One piece of the streamed answer: one data object of the stream.
struct TOpenAIChatChunk {
  QJsonObject Json;  // the whole object as received
  // The first choice's new text (choices[0].delta.content); empty when the member is absent or
  // null, or when the piece has no choices (the closing piece that carries only the usage).
  QString Content;

  static TOpenAIChatChunk FromJson(const QJsonObject& Json);
};

}  // namespace Lumetra::Ai::OpenAI
