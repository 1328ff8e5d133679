// The failure of a call to the OpenAI service: the service's own message when it sent one,
// otherwise the status or the transport's reason. The text never holds the client's key.
#pragma once

#include <QString>
#include <stdexcept>

namespace Lumetra::Ai::OpenAI {

class TOpenAIError : public std::runtime_error {
 public:
  explicit TOpenAIError(const QString& Message)
      : std::runtime_error(Message.toStdString()), FMessage(Message) {}

  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

}  // namespace Lumetra::Ai::OpenAI
