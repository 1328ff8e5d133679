// The messages of one conversation, sent whole with every request since the service keeps no
// state between requests. It trims itself when it grows past its limit.
#pragma once

#include <vector>

#include "ai/ollama/ChatTypes.h"

namespace Lumetra::Ai::Ollama {

class TChatHistory {
 public:
  TChatHistory(bool AutoTrim, qint32 MaxMessages)
      : FAutoTrim(AutoTrim), FMaxMessages(MaxMessages) {}

  bool AutoTrim() const { return FAutoTrim; }
  void SetAutoTrim(bool Value) { FAutoTrim = Value; }
  qint32 MaxMessages() const { return FMaxMessages; }
  void SetMaxMessages(qint32 Value) { FMaxMessages = Value; }

  // Appends a copy; with AutoTrim, a list longer than MaxMessages loses its MaxMessages div 2
  // oldest messages in one step (roles are not looked at). The number of messages afterwards.
  int AddMessage(const TChatMessage& ChatMessage);
  // The list prepared for sending: role and content of each message, the images on the last
  // message only, no tool names. The history is unchanged.
  std::vector<TChatMessage> GetMessages() const;
  // Replaces the whole list, without trimming.
  void SetMessages(const std::vector<TChatMessage>& Messages) { FMessages = Messages; }
  void ClearMessages() { FMessages.clear(); }

 private:
  bool FAutoTrim;
  qint32 FMaxMessages;
  std::vector<TChatMessage> FMessages;
};

}  // namespace Lumetra::Ai::Ollama
