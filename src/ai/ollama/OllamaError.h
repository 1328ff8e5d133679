// The error the Ollama client raises: a sentence for the user, kept as QString as well.
#pragma once

#include "shared/MessageError.h"

namespace Lumetra::Ai::Ollama {

class TOllamaError : public Shared::TMessageError {
 public:
  using TMessageError::TMessageError;
};

}  // namespace Lumetra::Ai::Ollama
