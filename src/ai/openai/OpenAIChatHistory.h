// The messages of one conversation with the OpenAI service, so that every new call can send the
// whole conversation (the service keeps no state between calls). Both sides are kept: the
// chat adds the user's question before a call and the assistant's complete answer after it,
// so a later question reaches the service with the earlier answers.
//
// Trimming: when AutoTrim is on and an added message takes the count past MaxMessages, the
// oldest MaxMessages div 2 messages go in one step, whatever their roles (a limit below 2
// never trims).
#pragma once

#include "ai/openai/OpenAIChatTypes.h"

namespace Lumetra::Ai::OpenAI {

class TOpenAIChatHistory {
 public:
  static constexpr int DefaultMaxMessages = 50;

  explicit TOpenAIChatHistory(bool AutoTrim = true, int MaxMessages = DefaultMaxMessages)
      : FAutoTrim(AutoTrim), FMaxMessages(MaxMessages) {}

  bool AutoTrim() const { return FAutoTrim; }
  void SetAutoTrim(bool Value) { FAutoTrim = Value; }
  int MaxMessages() const { return FMaxMessages; }
  void SetMaxMessages(int Value) { FMaxMessages = Value; }

  // Appends the message, trims, and gives the number of messages kept.
  int Add(const QString& Role, const QString& Text);
  int Add(const TOpenAIChatMessage& Message);
  // Every message kept, oldest first: the list of messages of the next call.
  const TOpenAIChatMessages& Messages() const { return FMessages; }
  int Count() const { return static_cast<int>(FMessages.size()); }
  void Clear();

 private:
  bool FAutoTrim;
  int FMaxMessages;
  TOpenAIChatMessages FMessages;
};

}  // namespace Lumetra::Ai::OpenAI
