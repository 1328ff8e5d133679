// The base of the errors that carry a sentence ready to be shown: the text is kept as it was
// given (Message()) and, in UTF-8, as the standard exception's what(). Each kind of failure
// keeps a class of its own, so callers still catch exactly the errors they handle.
#pragma once

#include <QString>
#include <stdexcept>

namespace Lumetra::Shared {

class TMessageError : public std::runtime_error {
 public:
  explicit TMessageError(const QString& Message)
      : std::runtime_error(Message.toStdString()), FMessage(Message) {}

  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

}  // namespace Lumetra::Shared
