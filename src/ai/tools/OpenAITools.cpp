/*
 * Defines the global OpenAI tool instance, building two clients with one key and one chat history.
 */
#include "ai/tools/OpenAITools.h"

namespace Lumetra::Ai {

TOpenAITools* OpenAITools = nullptr;

TOpenAITools::TOpenAITools(const QString& ApiKey)
    : ChatRequest(std::make_unique<OpenAI::TOpenAIClient>(ApiKey)),
      ChatHistory(std::make_unique<OpenAI::TOpenAIChatHistory>(true)),
      CodeRequest(std::make_unique<OpenAI::TOpenAIClient>(ApiKey)) {}

TOpenAITools::~TOpenAITools() = default;

}  // namespace Lumetra::Ai
