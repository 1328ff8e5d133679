// The error the Ollama client raises: a sentence for the user, kept as QString as well.
#pragma once

#include <QString>
#include <stdexcept>

namespace Lumetra::Ai::Ollama {

class TOllamaError : public std::runtime_error {
 public:
  explicit TOllamaError(const QString& Message)
      : std::runtime_error(Message.toStdString()), FMessage(Message) {}

  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

}  // namespace Lumetra::Ai::Ollama
