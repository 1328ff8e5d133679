// The files of the targets that write files for every input: a folder of the sandbox for one
// input, removed with all it holds when the input is done (so that a long run does not leave a
// folder behind for every input it tried), and whole files written and read there.
//
// The sandbox goes to memory (a tmpfs at /dev/shm) when the machine has one, so the writers'
// flushes to disk cost nothing and a run makes hundreds or thousands of inputs a second instead
// of tens. It takes effect when the target's file includes this header, before the sandbox is
// first made; a TMPDIR set by the caller is kept.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "FuzzSupport.h"

namespace Lumetra::Fuzz {

inline const bool SandboxInMemory = [] {
  if (!qEnvironmentVariableIsEmpty("TMPDIR")) return false;
  const QFileInfo memory(QStringLiteral("/dev/shm"));
  if (!memory.isDir() || !memory.isWritable()) return false;
  qputenv("TMPDIR", QByteArray("/dev/shm"));
  return true;
}();

class TInputFolder {
 public:
  TInputFolder() : FPath(FreshFolder()) {}
  ~TInputFolder() { QDir(FPath).removeRecursively(); }
  TInputFolder(const TInputFolder&) = delete;
  TInputFolder& operator=(const TInputFolder&) = delete;

  const QString& Path() const { return FPath; }

 private:
  QString FPath;
};

// The whole file at `Path`; a file that cannot be read ends the run.
inline QByteArray ReadFile(const QString& Path) {
  QFile file(Path);
  Check(file.open(QIODevice::ReadOnly), "a file of the sandbox cannot be read");
  return file.readAll();
}

// Writes `Bytes` as the file at `Path`, making its folder; a failure ends the run.
inline void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QDir().mkpath(QFileInfo(Path).path());
  QFile file(Path);
  Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Bytes) == Bytes.size(),
        "a file of the sandbox cannot be written");
}

}  // namespace Lumetra::Fuzz
