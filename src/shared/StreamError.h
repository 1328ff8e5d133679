// The error a file stream raises when its file cannot be opened, read or written.
#pragma once

#include <QString>
#include <stdexcept>

namespace Lumetra::Shared {

class TStreamError : public std::runtime_error {
 public:
  TStreamError(const QString& Message, const QString& FileName)
      : std::runtime_error(Message.toStdString()), FMessage(Message), FFileName(FileName) {}

  // A complete sentence naming the file and the reason.
  const QString& Message() const { return FMessage; }
  const QString& FileName() const { return FFileName; }

 private:
  QString FMessage;
  QString FFileName;
};

}  // namespace Lumetra::Shared
