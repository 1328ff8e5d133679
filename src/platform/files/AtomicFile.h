// Replacing a file so that it is always either whole and old or whole and new. The new contents
// go to a temporary file in the target's own folder, are flushed and synced to disk, and the
// temporary file is renamed over the target (then the folder is synced). Until that rename the
// target is untouched; on any failure the temporary file is removed and the target stays byte
// for byte as it was.
//
// - Permission bits: an existing target keeps its own; a new file gets `NewFilePermissions`
//   less the umask; `Permissions`, when given, is set exactly in both cases.
// - A symbolic link at the target stays a link by default: the file it leads to (followed
//   through every link, relative or absolute) is replaced, written beside itself. With
//   `TLinkHandling::Replace` the link itself is replaced by the new file instead.
// - A folder at the target, a missing folder or one the user may not write fails; so does an
//   existing target the user may not write (as writing it in place would), unless
//   `ReplaceReadOnly` is set.
// A failure returns false with the reason in `Error` ("it is a folder", "cannot create a file
// in the folder "/x": Permission denied"); the caller names the file it wrote. Nothing throws.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Lumetra::Platform {

enum class TLinkHandling {
  WriteThrough,  // the link stays; the file it leads to gets the new contents
  Replace,       // the new file takes the link's place
};

struct TAtomicWriteOptions {
  std::optional<unsigned> Permissions;  // exact bits (07777) for the new file
  unsigned NewFilePermissions = 0666;   // a file that did not exist, less the umask
  TLinkHandling Links = TLinkHandling::WriteThrough;
  bool ReplaceReadOnly = false;
};

// Replaces (or creates) the file at `Path` with `Bytes`.
bool WriteFileAtomically(const QString& Path, const QByteArray& Bytes, QString& Error,
                         const TAtomicWriteOptions& Options = {});

// Replaces (or creates) `To` with a copy of the file `From`: its bytes, its permission bits and
// its last-write time. A link or a read-only file at `To` is replaced, not written through.
bool CopyFileAtomically(const QString& From, const QString& To, QString& Error);

// The streamed form, for contents written in pieces: Open, Write as often as needed, Commit.
// Nothing is visible at the target before Commit; a writer that is destroyed, cancelled or
// has failed without committing removes its temporary file and leaves the target as it was.
class TAtomicFile {
 public:
  explicit TAtomicFile(const QString& Path, const TAtomicWriteOptions& Options = {});
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // Creates the temporary file beside the (resolved) target.
  bool Open(QString& Error);
  // Appends to the temporary file. After a failure the writer stays failed: Commit refuses.
  bool Write(const char* Data, qsizetype Size, QString& Error);
  bool Write(const QByteArray& Bytes, QString& Error) {
    return Write(Bytes.constData(), Bytes.size(), Error);
  }
  // Overwrites `Size` bytes already written, from `Offset` on (a header completed once its
  // contents are known); the next Write still appends at the end.
  bool WriteAt(qint64 Offset, const char* Data, qsizetype Size, QString& Error);
  // The last-write time the new file will carry (nanoseconds since the epoch), set on Commit.
  void SetModificationTime(qint64 Nanoseconds) { FModified = Nanoseconds; }
  // Syncs the contents, sets the permission bits and renames the file into place.
  bool Commit(QString& Error);
  // Drops what was written; the target stays as it was.
  void Cancel();

  // The file that is replaced: the target with its links followed (or not, by the options).
  const QString& TargetPath() const { return FTarget; }

 private:
  bool Fail(const QString& Text, QString& Error);
  // Writes all of `Data`: at the end, or from `Offset` on.
  bool WriteBytes(std::optional<qint64> Offset, const char* Data, qsizetype Size, QString& Error);

  QString FPath;
  TAtomicWriteOptions FOptions;
  QString FTarget;
  QString FTemporary;
  int FHandle = -1;
  std::optional<unsigned> FMode;  // bits to set on Commit
  std::optional<qint64> FModified;
  bool FFailed = false;
};

}  // namespace Lumetra::Platform
