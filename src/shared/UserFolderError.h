// The error raised when a folder of the user's cannot be determined (no usable HOME and no home
// folder in the user database). The program's own user folders are then unknown: they are never
// replaced by a folder relative to the current one, where configuration, samples and temporary
// archives would land in whatever folder the program was started from.
#pragma once

#include "shared/MessageError.h"

namespace Lumetra::Shared {

// Its message is a complete sentence naming the folder and what to do.
class TUserFolderError : public TMessageError {
 public:
  using TMessageError::TMessageError;
};

}  // namespace Lumetra::Shared
