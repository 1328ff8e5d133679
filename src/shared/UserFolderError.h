// The error raised when a folder of the user's cannot be determined (no usable HOME and no home
// folder in the user database). The program's own user folders are then unknown: they are never
// replaced by a folder relative to the current one, where configuration, samples and temporary
// archives would land in whatever folder the program was started from.
#pragma once

#include <QString>
#include <stdexcept>

namespace Lumetra::Shared {

class TUserFolderError : public std::runtime_error {
 public:
  explicit TUserFolderError(const QString& Message)
      : std::runtime_error(Message.toStdString()), FMessage(Message) {}

  // A complete sentence naming the folder and what to do.
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

}  // namespace Lumetra::Shared
