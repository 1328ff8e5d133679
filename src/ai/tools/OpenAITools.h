// What the designer's two AI docks share for the OpenAI tool: one client for the code
// generation dock, one for the chat dock, and the chat's conversation. The client keeps no
// flags of its own, so the docks keep theirs here: a dock sets its Cancel flag to end its
// running stream (its event callback hands the flag to the client) and its IsRunning flag
// while a stream runs.
#pragma once

#include <QString>
#include <memory>

#include "ai/openai/OpenAIChatHistory.h"
#include "ai/openai/OpenAIClient.h"

namespace Lumetra::Ai {

class TOpenAITools {
 public:
  // Both clients with `ApiKey` as their token; an empty history that trims itself.
  explicit TOpenAITools(const QString& ApiKey);
  ~TOpenAITools();
  TOpenAITools(const TOpenAITools&) = delete;
  TOpenAITools& operator=(const TOpenAITools&) = delete;

  // A stream of either dock is running.
  bool IsRunning() const { return ChatIsRunning || CodeIsRunning; }

  const std::unique_ptr<OpenAI::TOpenAIClient> ChatRequest;
  bool CancelChat = false;
  bool ChatIsRunning = false;
  const std::unique_ptr<OpenAI::TOpenAIChatHistory> ChatHistory;
  const std::unique_ptr<OpenAI::TOpenAIClient> CodeRequest;
  bool CancelCode = false;
  bool CodeIsRunning = false;
};

// The designer's instance; null outside the main window's life (see AITools.h).
extern TOpenAITools* OpenAITools;

}  // namespace Lumetra::Ai
