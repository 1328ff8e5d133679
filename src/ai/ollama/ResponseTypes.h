// The error callback of an Ollama request.
#pragma once

#include <QString>
#include <functional>

namespace Lumetra::Ai::Ollama {

// Receives the error text the service returned.
using TResponseErrorProc = std::function<void(const QString& Error)>;

}  // namespace Lumetra::Ai::Ollama
