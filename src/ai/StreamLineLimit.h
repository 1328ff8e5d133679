// The bound on one line of a streamed answer, for both clients: a line of the Ollama service's
// stream of JSON lines, an event of the OpenAI service's server-sent events. A client holds
// what the service has not finished yet until its end comes; past this bound it fails the
// request with FailureText() and reads no further, so a service that never ends its line (or
// anything else answering at its address) cannot fill the memory.
#pragma once

#include <QString>
#include <QtGlobal>

namespace Lumetra::Ai {

class TStreamLineLimit {
 public:
  TStreamLineLimit() = delete;

  // The most bytes a line (an event) may hold, its line end not counted.
  static constexpr qsizetype MaxBytes = qsizetype(4) * 1024 * 1024;

  // Whether a line of `Bytes`, finished or still arriving, is past the bound.
  static constexpr bool Exceeded(qsizetype Bytes) { return Bytes > MaxBytes; }

  // "The service sent a line longer than 4 MiB."
  static QString FailureText() {
    return QStringLiteral("The service sent a line longer than %1 MiB.")
        .arg(MaxBytes / (1024 * 1024));
  }
};

}  // namespace Lumetra::Ai
