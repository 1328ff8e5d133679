// What the designer's two AI docks share for the Ollama tool: one request for the code
// generation dock, one for the chat dock (so a code request and a chat can run side by side)
// and the chat's conversation. The requests keep their own running and stop flags.
#pragma once

#include <QString>
#include <memory>

#include "ai/ollama/ChatHistory.h"
#include "ai/ollama/ChatRequest.h"

namespace Lumetra::Ai {

class TOllamaAITools {
 public:
  static constexpr qint32 ChatHistoryMaxMessages = 50;

  // Both requests for `ApiUrl` as given (no slash is added), without custom headers; the
  // history trims itself at 50 messages.
  explicit TOllamaAITools(const QString& ApiUrl);
  ~TOllamaAITools();
  TOllamaAITools(const TOllamaAITools&) = delete;
  TOllamaAITools& operator=(const TOllamaAITools&) = delete;

  // A request of either dock is running.
  bool IsRunning() const;

  const std::unique_ptr<Ollama::TChatRequest> ChatRequest;
  const std::unique_ptr<Ollama::TChatHistory> ChatHistory;
  const std::unique_ptr<Ollama::TChatRequest> CodeRequest;
};

// The designer's instance; null outside the main window's life (see AITools.h).
extern TOllamaAITools* OllamaAITools;

}  // namespace Lumetra::Ai
