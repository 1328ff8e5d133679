/*
 * Creates, frees and reconfigures the two global tool objects; CreateAITools frees any earlier
 * pair first, so calling it again leaves no older object behind.
 */
#include "ai/tools/AITools.h"

#include <utility>

#include "shared/StrUtils.h"

namespace Lumetra::Ai {

void CreateAITools(const Shared::TProgramConfig& Config) {
  FreeAITools();
  OpenAITools = new TOpenAITools(Config.OpenAIToolConfig->ApiKey);
  OllamaAITools = new TOllamaAITools(Config.OllamaAIToolConfig->ApiUrl);
}

void FreeAITools() {
  // Each pointer is null before its object is deleted, so AIToolsRunning sees no half-freed
  // object.
  delete std::exchange(OpenAITools, nullptr);
  delete std::exchange(OllamaAITools, nullptr);
}

bool AIToolsRunning() {
  return (OpenAITools && OpenAITools->IsRunning()) || (OllamaAITools && OllamaAITools->IsRunning());
}

void ApplyAIToolsConfig(const Shared::TProgramConfig& Config) {
  if (OllamaAITools) {
    // Both Ollama requests get the same slash-ended address; the OpenAI clients take only the key.
    const QString apiUrl =
        Shared::TStrUtils::AddTrailingUrlSlash(Config.OllamaAIToolConfig->ApiUrl);
    OllamaAITools->ChatRequest->SetApiUrl(apiUrl);
    OllamaAITools->CodeRequest->SetApiUrl(apiUrl);
  }
  if (OpenAITools) {
    OpenAITools->ChatRequest->SetToken(Config.OpenAIToolConfig->ApiKey);
    OpenAITools->CodeRequest->SetToken(Config.OpenAIToolConfig->ApiKey);
  }
}

}  // namespace Lumetra::Ai
