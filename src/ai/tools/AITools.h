// The designer's two AI tool objects over the main window's life: made from the program
// configuration when the window is first shown, before the AI docks; told the new settings
// after each save of the options; freed when the window closes, which it refuses while either
// tool is running. The model names are not held here: the docks read them from the
// configuration at the start of every request.
#pragma once

#include "ai/tools/OllamaAITools.h"
#include "ai/tools/OpenAITools.h"
#include "shared/ProgramConfig.h"

namespace Lumetra::Ai {

// OpenAITools with the configured key, then OllamaAITools with the configured address as
// stored (a missing final "/" is added only by the next options save).
void CreateAITools(const Shared::TProgramConfig& Config);
// Frees OpenAITools, then OllamaAITools; both null afterwards.
void FreeAITools();
// Either tool object has a request or stream running.
bool AIToolsRunning();
// After the options are saved: the saved Ollama address, ending in "/", becomes the address of
// both Ollama requests (a running one keeps the address it started with), and the saved key the
// token of both OpenAI clients. Tool objects not made are skipped.
void ApplyAIToolsConfig(const Shared::TProgramConfig& Config);

}  // namespace Lumetra::Ai
