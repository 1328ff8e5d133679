// Files of one input: a folder of the sandbox for it, removed with all it holds when the input
// is done (so that a long run does not leave a folder behind for every input it tried), and the
// input written to and read from files there.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "FuzzSupport.h"

namespace Lumetra::Fuzz {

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

// Writes `Bytes` as the whole file `Path`; a failure ends the run.
inline void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QFile file(Path);
  Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Bytes) == Bytes.size(),
        "cannot write a file of the input");
}

// The bytes of the file `Path`; none when it cannot be read.
inline QByteArray ReadFile(const QString& Path) {
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace Lumetra::Fuzz
