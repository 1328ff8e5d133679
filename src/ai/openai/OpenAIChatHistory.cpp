#include "ai/openai/OpenAIChatHistory.h"

namespace Lumetra::Ai::OpenAI {

TOpenAIChatHistory::TOpenAIChatHistory(bool AutoTrim, int MaxMessages)
    : AutoTrim(AutoTrim), MaxMessages(MaxMessages) {}

int TOpenAIChatHistory::Add(const QString& Role, const QString& Text) {
  return Add(TOpenAIChatMessage{Role, Text});
}

int TOpenAIChatHistory::Add(const TOpenAIChatMessage& Message) {
  FMessages.append(Message);
  const int trimCount = MaxMessages / 2;
  if (AutoTrim && trimCount > 0 && Count() > MaxMessages) FMessages.remove(0, trimCount);
  return Count();
}

void TOpenAIChatHistory::Clear() { FMessages.clear(); }

}  // namespace Lumetra::Ai::OpenAI
