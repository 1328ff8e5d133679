// The error a file stream raises when its file cannot be opened, read or written.
#pragma once

#include <QString>

#include "shared/MessageError.h"

namespace Lumetra::Shared {

// Its message is a complete sentence naming the file and the reason.
class TStreamError : public TMessageError {
 public:
  TStreamError(const QString& Message, const QString& FileName)
      : TMessageError(Message), FFileName(FileName) {}

  const QString& FileName() const { return FFileName; }

 private:
  QString FFileName;
};

}  // namespace Lumetra::Shared
