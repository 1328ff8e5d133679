// The failure of a call to the OpenAI service: the service's own message when it sent one,
// otherwise the status or the transport's reason. The text never holds the client's key.
#pragma once

#include "shared/MessageError.h"

namespace Lumetra::Ai::OpenAI {

class TOpenAIError : public Shared::TMessageError {
 public:
  using TMessageError::TMessageError;
};

}  // namespace Lumetra::Ai::OpenAI
