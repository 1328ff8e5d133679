/*
 * Holds a conversation's messages: AddMessage appends and trims the oldest when AutoTrim is on,
 * and GetMessages builds the copy that a request sends.
 */
#include "ai/ollama/ChatHistory.h"

namespace Lumetra::Ai::Ollama {

int TChatHistory::AddMessage(const TChatMessage& ChatMessage) {
  FMessages.push_back(ChatMessage);
  if (FAutoTrim && qsizetype(FMessages.size()) > FMaxMessages) {
    // A limit below 2 removes nothing, so such a list keeps growing.
    const qsizetype removed = qMax(0, FMaxMessages / 2);
    // Example: a limit of 10 passed by an 11th message drops 5 and leaves 6.
    FMessages.erase(FMessages.begin(), FMessages.begin() + removed);
  }
  return int(FMessages.size());
}

std::vector<TChatMessage> TChatHistory::GetMessages() const {
  std::vector<TChatMessage> messages;
  messages.reserve(FMessages.size());
  for (const TChatMessage& stored : FMessages) {
    TChatMessage message;
    message.Role = stored.Role;
    message.Content = stored.Content;
    messages.push_back(message);
  }
  // Fresh copies carry role and content only; the last one gets its images back, so only its files
  // are read when the request is written.
  if (!messages.empty()) messages.back().Images = FMessages.back().Images;
  return messages;
}

}  // namespace Lumetra::Ai::Ollama
