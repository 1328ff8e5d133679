// The error of a release check that could not be made: the server was not reached, refused the
// connection's checks, answered with an error status, or sent a text without a readable date.
// Its sentence names neither the server's address nor the download's access value.
#pragma once

#include "shared/MessageError.h"

namespace Lumetra::Designer {

class TReleaseCheckError : public Shared::TMessageError {
 public:
  using TMessageError::TMessageError;
};

}  // namespace Lumetra::Designer
