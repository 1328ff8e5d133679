/*
 * Writes files so that readers see either the old contents or the complete new ones. TAtomicFile
 * resolves the target and creates a uniquely named temporary beside it with O_EXCL, then takes
 * writes into it. Commit sets the mode and time, syncs, renames the temporary over the target and
 * syncs the folder. Cancel, run by the destructor and by every failure, closes and unlinks the
 * temporary. The staged-copy functions copy into a hidden .partial name, rename it onto the target
 * later, or remove it with any temporaries left beside it.
 */
#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Lumetra::Platform {

namespace {

// Links followed before a chain counts as a loop, as the system itself does.
constexpr int MaxLinks = 40;
constexpr qsizetype CopyBlockSize = 1024 * 1024;

QByteArray Native(const QString& Path) { return QFile::encodeName(Path); }

QString ErrnoText(int Error) { return QString::fromLocal8Bit(std::strerror(Error)); }

QString Quoted(const QString& Path) { return QLatin1Char('"') + Path + QLatin1Char('"'); }

QString FolderOf(const QString& Path) {
  const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
  // A slash at index 0, or none at all, gives the root; callers pass absolute paths, so "/a" gives
  // "/" and "/d/a" gives "/d".
  return slash <= 0 ? QStringLiteral("/") : Path.left(slash);
}

// The file a write to `Path` replaces: with links followed, the last file of the chain, which
// need not exist yet (a link to a missing file makes that file).
bool ResolveTarget(const QString& Path, TLinkHandling Links, QString& Target, QString& Error) {
  Target = QFileInfo(Path).absoluteFilePath();
  // Replace writes over the path itself, so a link there is swapped for a regular file.
  if (Links == TLinkHandling::Replace) return true;
  for (int hops = 0;; ++hops) {
    struct stat status {};
    // A missing file, or one that is not a link, ends the chain: that path is the target.
    if (::lstat(Native(Target).constData(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    if (hops == MaxLinks) {
      Error = ErrnoText(ELOOP);
      return false;
    }
    QByteArray link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(Native(Target).constData(), link.data(), link.size());
    if (length < 0) {
      Error = QStringLiteral("cannot read the link %1: %2").arg(Quoted(Target), ErrnoText(errno));
      return false;
    }
    const QString next = QFile::decodeName(link.left(length));
    // A relative link is read against the link's own folder: "/d/l" pointing to "x/f" leads to
    // "/d/x/f".
    Target = next.startsWith(QLatin1Char('/')) ? next : FolderOf(Target) + QLatin1Char('/') + next;
  }
}

// The temporary files of a write to `Target` are named "." + its name + "." + a random
// number in base 36 + ".tmp", in its folder.
QString TemporaryStem(const QString& Target) {
  return QStringLiteral(".") + QFileInfo(Target).fileName() + QLatin1Char('.');
}
const QString TemporarySuffix = QStringLiteral(".tmp");

// Removes the temporary files that writers of `Path` left beside it when they were killed
// before their commit.
void RemoveAbandonedTemporaries(const QString& Path) {
  const QString target = QFileInfo(Path).absoluteFilePath();
  const QString stem = TemporaryStem(target);
  const QDir folder(FolderOf(target));
  // Compared by hand: the target's name may hold characters that a name filter reads as
  // wildcards.
  const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    // The size test keeps the number between stem and suffix non-empty: for "/d/a.txt" the name
    // ".a.txt.k3z9.tmp" matches with number "k3z9", while ".a.txt..tmp" does not.
    if (!name.startsWith(stem) || !name.endsWith(TemporarySuffix) ||
        name.size() <= stem.size() + TemporarySuffix.size())
      continue;
    const QString number =
        name.mid(stem.size(), name.size() - stem.size() - TemporarySuffix.size());
    // Only lowercase base-36 digits match, the form Open gives the number in, so other files
    // sharing the stem and suffix are left alone.
    const bool base36 = std::all_of(number.begin(), number.end(), [](QChar c) {
      return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
             (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    });
    if (base36) ::unlink(Native(folder.filePath(name)).constData());
  }
}

}  // namespace

TAtomicFile::TAtomicFile(const QString& Path, const TAtomicWriteOptions& Options)
    : FPath(Path), FOptions(Options) {}

// Destroying an uncommitted file removes its temporary and leaves the target untouched.
TAtomicFile::~TAtomicFile() { Cancel(); }

bool TAtomicFile::Fail(const QString& Text, QString& Error) {
  Error = Text;
  FFailed = true;
  // Every failure closes the handle and removes the temporary; FFailed then refuses writes and
  // commits until the next Open.
  Cancel();
  return false;
}

bool TAtomicFile::Open(QString& Error) {
  Cancel();
  FFailed = false;
  if (FPath.isEmpty()) return Fail(QStringLiteral("the file has no name"), Error);
  // Passing Error as the text keeps the message ResolveTarget wrote.
  if (!ResolveTarget(FPath, FOptions.Links, FTarget, Error)) return Fail(Error, Error);
  struct stat status {};
  if (::stat(Native(FTarget).constData(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return Fail(QStringLiteral("it is a folder"), Error);
    // Checked with the effective ids, so a target this process may not write is refused unless
    // ReplaceReadOnly is set.
    if (!FOptions.ReplaceReadOnly &&
        ::faccessat(AT_FDCWD, Native(FTarget).constData(), W_OK, AT_EACCESS) != 0)
      return Fail(QStringLiteral("it is read-only: %1").arg(ErrnoText(errno)), Error);
    // An existing target's permission bits are applied at commit unless Permissions overrides
    // them; a new target keeps the bits it was created with, as limited by the umask.
    FMode = status.st_mode & 07777;
  } else {
    FMode.reset();
  }
  if (FOptions.Permissions) FMode = *FOptions.Permissions & 07777;
  const QString folder = FolderOf(FTarget);
  const QString stem = folder + QLatin1Char('/') + TemporaryStem(FTarget);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name =
        stem + QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36) +
        TemporarySuffix;
    FHandle = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     FOptions.NewFilePermissions & 07777);
    if (FHandle >= 0) {
      FTemporary = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  return Fail(QStringLiteral("cannot create a file in the folder %1: %2")
                  .arg(Quoted(folder), ErrnoText(errno)),
              Error);
}

bool TAtomicFile::Write(const char* Data, qsizetype Size, QString& Error) {
  return WriteBytes(std::nullopt, Data, Size, Error);
}

bool TAtomicFile::WriteAt(qint64 Offset, const char* Data, qsizetype Size, QString& Error) {
  return WriteBytes(Offset, Data, Size, Error);
}

bool TAtomicFile::WriteBytes(std::optional<qint64> Offset, const char* Data, qsizetype Size,
                             QString& Error) {
  if (FHandle < 0 || FFailed)
    return Fail(QStringLiteral("the file is not open for writing"), Error);
  while (Size > 0) {
    const size_t length = static_cast<size_t>(Size);
    // With an offset each call writes at that position and leaves the file offset alone; without
    // one the writes follow each other.
    const ssize_t count =
        Offset ? ::pwrite(FHandle, Data, length, *Offset) : ::write(FHandle, Data, length);
    // A write interrupted by a signal before writing anything is retried.
    if (count < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so it is reported as a full disk.
    if (count <= 0)
      return Fail(QStringLiteral("cannot write its contents: %1")
                      .arg(ErrnoText(count < 0 ? errno : ENOSPC)),
                  Error);
    Data += count;
    Size -= count;
    if (Offset) *Offset += count;
  }
  return true;
}

bool TAtomicFile::Commit(QString& Error) {
  if (FHandle < 0 || FFailed)
    return Fail(QStringLiteral("the file is not open for writing"), Error);
  const auto failed = [&](const char* Step) {
    return Fail(QLatin1String(Step) + QStringLiteral(": ") + ErrnoText(errno), Error);
  };
  if (FMode && ::fchmod(FHandle, static_cast<mode_t>(*FMode)) != 0)
    return failed("cannot set its permissions");
  // Only the modification time is set; UTIME_OMIT leaves the access time. 1500000000123 ns splits
  // into 1500 s and 123 ns.
  if (FModified) {
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(*FModified / 1000000000), static_cast<long>(*FModified % 1000000000)}};
    if (::futimens(FHandle, times) != 0) return failed("cannot set its last-write time");
  }
  // The data reaches the disk before the rename publishes it, so a crash never leaves the target's
  // name on partial contents.
  if (::fsync(FHandle) != 0) return failed("cannot flush it to disk");
  const int handle = FHandle;
  // Cleared before close so that Cancel, after a failing close, does not close the handle again
  // but still unlinks the temporary.
  FHandle = -1;
  if (::close(handle) != 0) return failed("cannot flush it to disk");
  if (::rename(Native(FTemporary).constData(), Native(FTarget).constData()) != 0)
    return failed("cannot put it in place");
  // Cleared after the rename so that Cancel no longer unlinks the file now under the target's
  // name.
  FTemporary.clear();
  // Syncing the folder makes the rename itself durable.
  SyncFolder(FolderOf(FTarget));
  return true;
}

void TAtomicFile::Cancel() {
  // errno is kept so callers can still report the error that led here.
  const int saved = errno;
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
  if (!FTemporary.isEmpty()) ::unlink(Native(FTemporary).constData());
  FTemporary.clear();
  errno = saved;
}

bool WriteFileAtomically(const QString& Path, const QByteArray& Bytes, QString& Error,
                         const TAtomicWriteOptions& Options) {
  TAtomicFile file(Path, Options);
  return file.Open(Error) && file.Write(Bytes, Error) && file.Commit(Error);
}

void SyncFolder(const QString& Folder) {
  const int handle = ::open(Native(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  ::fsync(handle);
  ::close(handle);
}

bool CopyFileAtomically(const QString& From, const QString& To, QString& Error) {
  const int source = ::open(Native(From).constData(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (source < 0 || ::fstat(source, &status) != 0) {
    Error = QStringLiteral("cannot read %1: %2").arg(Quoted(From), ErrnoText(errno));
    if (source >= 0) ::close(source);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    Error = QStringLiteral("cannot read %1: it is not a file").arg(Quoted(From));
    ::close(source);
    return false;
  }
  TAtomicWriteOptions options;
  // The copy keeps the source's permission bits and, at commit, its modification time; a link at
  // To is replaced, and a read-only To is overwritten.
  options.Permissions = status.st_mode & 07777;
  options.Links = TLinkHandling::Replace;
  options.ReplaceReadOnly = true;
  TAtomicFile file(To, options);
  bool ok = file.Open(Error);
  QByteArray block(CopyBlockSize, Qt::Uninitialized);
  while (ok) {
    const ssize_t count = ::read(source, block.data(), static_cast<size_t>(block.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      Error = QStringLiteral("cannot read %1: %2").arg(Quoted(From), ErrnoText(errno));
      ok = false;
    }
    // End of file (0) or a read error ends the loop; a failed write sets ok false, which stops it
    // before the next read.
    if (count <= 0) break;
    ok = file.Write(block.constData(), count, Error);
  }
  ::close(source);
  // Returning here destroys file, whose destructor removes the temporary.
  if (!ok) return false;
  file.SetModificationTime(qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec);
  return file.Commit(Error);
}

QString StagingPathOf(const QString& Target) {
  const QFileInfo target(Target);
  const QString name = target.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // The marker goes before the last extension: "/d/app.tar.gz" stages as "/d/.app.tar.partial.gz",
  // and ".bashrc", whose only dot is first, as "/d/..bashrc.partial".
  const QString staged = dot > 0 ? name.left(dot) + QStringLiteral(".partial") + name.mid(dot)
                                 : name + QStringLiteral(".partial");
  return target.absolutePath() + QStringLiteral("/.") + staged;
}

bool StartStagedCopy(const QString& From, const QString& Target, QString& Error) {
  struct stat status {};
  if (::stat(Native(Target).constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
    Error = QStringLiteral("%1 is a folder").arg(Quoted(Target));
    return false;
  }
  // Left-overs from an earlier attempt go first, and a failed copy is cleared again.
  DiscardStagedFile(Target);
  if (CopyFileAtomically(From, StagingPathOf(Target), Error)) return true;
  DiscardStagedFile(Target);
  return false;
}

bool CommitStagedFile(const QString& Target, QString& Error) {
  const QString staged = StagingPathOf(Target);
  // The steps and programs that made the file have closed it; its contents reach the disk
  // before its name does.
  const int handle = ::open(Native(staged).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // O_NOFOLLOW makes a link under the staged name fail here, so what it points to is never synced
  // or put in place.
  const bool synced = handle >= 0 && ::fsync(handle) == 0;
  if (handle >= 0) ::close(handle);
  if (!synced) {
    Error = QStringLiteral("cannot flush %1 to disk: %2").arg(Quoted(staged), ErrnoText(errno));
  } else if (::rename(Native(staged).constData(), Native(Target).constData()) != 0) {
    Error = QStringLiteral("cannot put %1 in place: %2").arg(Quoted(staged), ErrnoText(errno));
  } else {
    SyncFolder(FolderOf(QFileInfo(Target).absoluteFilePath()));
    return true;
  }
  // Any failure removes the staged file, so the next StartStagedCopy begins clean.
  DiscardStagedFile(Target);
  return false;
}

void DiscardStagedFile(const QString& Target) {
  const int saved = errno;
  const QString staged = StagingPathOf(Target);
  // A link under the staged name is removed itself; what it leads to is never touched.
  ::unlink(Native(staged).constData());
  // Copies into the staged name leave temporaries named after it, so those are the ones removed.
  RemoveAbandonedTemporaries(staged);
  errno = saved;
}

}  // namespace Lumetra::Platform
