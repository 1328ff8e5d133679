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

// Syncs the entries of `Folder` to disk, so that a rename or a new file in it survives a power
// cut; nothing when the folder cannot be opened.
void SyncFolder(const QString& Folder);

// Files made in several steps, by this program and by the programs it runs on them (an editor
// of their resources, a signing tool), before they replace their target. Such a file is built
// under a fixed name beside its target, where every step and every program reaches it by its
// path, and renamed over the target only once it is whole. Until then the target stays byte
// for byte as it was, whatever stops the work: a failure, a cancel, a kill or a power cut.
// What a killed run left under the fixed name (and the temporary files of its atomic rewrites)
// goes when the next run for the same target starts. Only one run at a time may build a
// target's staged file.
//
// The fixed name is the target's with a "." in front and ".partial" before its last suffix:
// "App_Win64.exe" is built as ".App_Win64.partial.exe", so a tool that looks at the suffix
// sees the one it expects, and folder listings hide it.

// The path under which a file that replaces `Target` is built.
QString StagingPathOf(const QString& Target);
// Starts the staged file of `Target` as a copy of the file `From` (as CopyFileAtomically
// copies), in place of whatever an earlier run left under its name. A folder at `Target` is
// refused. On failure nothing is left under the staged name.
bool StartStagedCopy(const QString& From, const QString& Target, QString& Error);
// Flushes the staged file of `Target` to disk and renames it over `Target` (a link there is
// replaced, not written through). On failure the staged file is removed.
bool CommitStagedFile(const QString& Target, QString& Error);
// Removes the staged file of `Target`; the target stays as it was.
void DiscardStagedFile(const QString& Target);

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
