// What a compiled app's start reads from its program file while the toolkit starts up: the
// engine loader its archive carries, the one entry of any size that every start reads (it is
// decrypted and inflated whole to be compared with the copy on disk), and the extension table
// that the first served file looks up. Both are read on a thread of their own, begun before
// the application object, so that neither waits on the start's own way.
//
// The start-up takes the loader when it reaches it and reads the entry itself when the early
// read was of another file, failed, or was not made.
#pragma once

#include <QByteArray>
#include <QString>
#include <future>
#include <optional>

#include "runtime/RuntimeBuild.h"

namespace Lumetra::Runtime {

class TAppPreload {
 public:
  // Begins reading the loader entry of `Build` from the archive attached to `ProgramPath`
  // (empty: the running program's own file).
  explicit TAppPreload(const TRuntimeBuild& Build, const QString& ProgramPath = QString());
  // Waits for the read to end.
  ~TAppPreload();
  TAppPreload(const TAppPreload&) = delete;
  TAppPreload& operator=(const TAppPreload&) = delete;

  // The loader entry's bytes, when the read was of the program file `ProgramPath` and of the
  // entry `EntryName` and found it; waits for the read to end. Given once: a second call
  // answers nothing.
  std::optional<QByteArray> TakeLoader(const QString& ProgramPath, const QString& EntryName);

 private:
  QString FProgramPath;
  QString FEntryName;
  std::future<std::optional<QByteArray>> FLoader;
};

}  // namespace Lumetra::Runtime
