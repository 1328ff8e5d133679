// The archive writer of the app compiler: one ZIP file whose entries are all stored (not
// compressed) and encrypted with the traditional PKWARE encryption under one password.
//
// Entries are only listed while they are added; Close writes the whole archive, reading each
// entry's content then, a file in blocks straight from disk (never a whole file in memory).
// Three hooks let the owner follow the writing: OnItemOpen when an entry's content is opened,
// OnProgress as the writing advances, and IsCancelled, asked between blocks, to stop it. An
// archive that is not completely written (cancelled, failed, or never closed) leaves no file.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

struct zip;

namespace Lumetra::Shared {

class TCompilerArchive {
 public:
  enum class TCloseResult { Written, Cancelled };

  // The archive to be written at `Path` (replacing a file there once written). Raises
  // TStreamError when it cannot be started.
  TCompilerArchive(const QString& Path, const QString& Password);
  // Discards an archive that was not written.
  ~TCompilerArchive();
  TCompilerArchive(const TCompilerArchive&) = delete;
  TCompilerArchive& operator=(const TCompilerArchive&) = delete;

  std::function<void(const QString& EntryName)> OnItemOpen;
  std::function<void()> OnProgress;
  std::function<bool()> IsCancelled;

  // Adds an entry read from the file at close time. Raises TStreamError when the file is not
  // a readable file now.
  void AddFile(const QString& EntryName, const QString& FilePath);
  // Adds an entry holding `Bytes`.
  void AddBytes(const QString& EntryName, const QByteArray& Bytes);
  // Writes the archive. Cancelled when IsCancelled asked to stop; raises TStreamError when
  // an entry cannot be read or the archive cannot be written, and rethrows whatever a hook
  // raised. In every case but Written, no archive file is left.
  TCloseResult Close();

  const QString& Path() const { return FPath; }

  struct TEntry;

 private:
  void Add(std::unique_ptr<TEntry> Entry);
  void Discard();

  QString FPath;
  QByteArray FPassword;
  zip* FZip = nullptr;
  std::vector<std::unique_ptr<TEntry>> FEntries;
  std::exception_ptr FFailure;

  friend struct TCompilerArchiveAccess;
};

}  // namespace Lumetra::Shared
