/*
 * Appends messages to the conversation and trims it after each addition.
 */
#include "ai/openai/OpenAIChatHistory.h"

namespace Lumetra::Ai::OpenAI {

int TOpenAIChatHistory::Add(const QString& Role, const QString& Text) {
  return Add(TOpenAIChatMessage{Role, Text});
}

int TOpenAIChatHistory::Add(const TOpenAIChatMessage& Message) {
  FMessages.append(Message);
  const int trimCount = FMaxMessages / 2;
  // With MaxMessages 50, the 51st message removes the oldest 25, leaving 26.
  if (FAutoTrim && trimCount > 0 && Count() > FMaxMessages) FMessages.remove(0, trimCount);
  return Count();
}

void TOpenAIChatHistory::Clear() { FMessages.clear(); }

}  // namespace Lumetra::Ai::OpenAI
