// For targets that write and rewrite files for every input: the sandbox goes to memory (a tmpfs
// at /dev/shm) when the machine has one, so the writers' flushes to disk cost nothing and a
// run makes thousands of inputs a second instead of tens. Include it in the target's file; it
// takes effect before the sandbox is first made. A TMPDIR set by the caller is kept.
#pragma once

#include <QByteArray>
#include <QFileInfo>

namespace Lumetra::Fuzz {

inline const bool SandboxInMemory = [] {
  if (!qEnvironmentVariableIsEmpty("TMPDIR")) return false;
  const QFileInfo memory(QStringLiteral("/dev/shm"));
  if (!memory.isDir() || !memory.isWritable()) return false;
  qputenv("TMPDIR", QByteArray("/dev/shm"));
  return true;
}();

}  // namespace Lumetra::Fuzz
