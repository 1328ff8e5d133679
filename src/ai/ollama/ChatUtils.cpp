/*
 * Converts chat message roles to and from text; the reverse lookup calls the forward switch, so
 * each role's text is written once.
 */
#include "ai/ollama/ChatUtils.h"

#include "ai/ollama/OllamaError.h"

namespace Lumetra::Ai::Ollama {

QString ChatMessageRoleToString(TChatMessageRole Role) {
  switch (Role) {
    case cmrSystem:
      return QStringLiteral("system");
    case cmrUser:
      return QStringLiteral("user");
    case cmrAssistant:
      return QStringLiteral("assistant");
    case cmrTool:
      return QStringLiteral("tool");
  }
  // Reached only by a value outside the four enumerators, such as a cast integer.
  throw TOllamaError(QStringLiteral("Unknow chat message role"));
}

TChatMessageRole StringToChatMessageRole(const QString& Text) {
  // The order in which the texts are compared.
  static const TChatMessageRole Roles[] = {cmrTool, cmrUser, cmrSystem, cmrAssistant};
  // Case counts: "User" matches no role and raises.
  for (const TChatMessageRole role : Roles)
    if (Text == ChatMessageRoleToString(role)) return role;
  throw TOllamaError(QStringLiteral("Unknow chat message role: %1").arg(Text));
}

}  // namespace Lumetra::Ai::Ollama
