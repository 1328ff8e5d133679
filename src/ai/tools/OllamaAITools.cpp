/*
 * Defines the global Ollama tool instance and builds its two requests and chat history; it counts
 * as running while either request reports running.
 */
#include "ai/tools/OllamaAITools.h"

namespace Lumetra::Ai {

TOllamaAITools* OllamaAITools = nullptr;

// The chat and code docks get separate requests for one address.
TOllamaAITools::TOllamaAITools(const QString& ApiUrl)
    : ChatRequest(
          std::make_unique<Ollama::TChatRequest>(ApiUrl, std::vector<Ollama::TNameValuePair>{})),
      ChatHistory(std::make_unique<Ollama::TChatHistory>(true, ChatHistoryMaxMessages)),
      CodeRequest(
          std::make_unique<Ollama::TChatRequest>(ApiUrl, std::vector<Ollama::TNameValuePair>{})) {}

TOllamaAITools::~TOllamaAITools() = default;

bool TOllamaAITools::IsRunning() const {
  return ChatRequest->IsRunning() || CodeRequest->IsRunning();
}

}  // namespace Lumetra::Ai
