/*
 * Implements IRegistry over one JSON file. Each public operation first splits its key path with
 * Path, which also resets LastError. It then passes a lambda either to Read, which loads the file
 * under a shared flock, or to Change, which loads it under an exclusive flock, applies the lambda
 * and writes the whole file back atomically only when the lambda reports a change. Load decides
 * how a missing, empty, newer or damaged file is handled. The file path is resolved again at every
 * operation, and the last error text has its own mutex.
 */
#include "platform/registry/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <cerrno>
#include <cstring>

#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/folders/SpecialFolders.h"

namespace Lumetra::Platform {

namespace {

// Qt's local 8-bit encoding of a file name, as the POSIX calls need it.
QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// An flock held on a lock file for the object's lifetime.
class TLockFile {
 public:
  TLockFile(const QString& path, bool exclusive) {
    // O_CREAT with 0600 lets the first user create the lock file. Read-only access is enough for
    // flock.
    FHandle = ::open(Native(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (FHandle < 0) {
      FError = errno;
      return;
    }
    // Retried after signal interruptions. Any other failure closes the handle, so Locked() is
    // false and Error() keeps errno.
    while (::flock(FHandle, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      if (errno == EINTR) continue;
      FError = errno;
      ::close(FHandle);
      FHandle = -1;
      return;
    }
  }
  ~TLockFile() {
    // Closing the descriptor also releases the flock.
    if (FHandle >= 0) ::close(FHandle);  // releases the lock
  }
  TLockFile(const TLockFile&) = delete;
  TLockFile& operator=(const TLockFile&) = delete;

  bool Locked() const { return FHandle >= 0; }
  int Error() const { return FError; }

 private:
  int FHandle = -1;
  int FError = 0;
};

enum class TFileReadResult { Ok, Missing, Failed };

TFileReadResult ReadWholeFile(const QString& path, QByteArray& bytes, int& error) {
  bytes.clear();
  const int handle = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) {
    error = errno;
    // ENOENT is reported as Missing, separate from Failed, because Load treats an absent file as
    // an empty registry.
    return error == ENOENT ? TFileReadResult::Missing : TFileReadResult::Failed;
  }
  // Reads in 64 KiB pieces until read returns 0 at end of file.
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(handle, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = errno;
      ::close(handle);
      return TFileReadResult::Failed;
    }
    if (count == 0) break;
    bytes.append(buffer, count);
  }
  ::close(handle);
  return TFileReadResult::Ok;
}

// Creates the store's folder (private to the user) with its missing parents.
bool MakeFolder(const QString& folder, QString& error) {
  // A folder that already exists is accepted whatever its mode.
  if (QFileInfo(folder).isDir()) return true;
  const QString parent = QFileInfo(folder).absolutePath();
  // Parents get QDir's default mode; only the store's own folder is made 0700. EEXIST is accepted
  // so that a concurrent creator does not cause a failure.
  if (!QDir().mkpath(parent) ||
      (::mkdir(Native(folder).constData(), 0700) != 0 && errno != EEXIST)) {
    error = QStringLiteral("cannot create the folder %1").arg(folder);
    return false;
  }
  return true;
}

}  // namespace

TRegistryStore::TRegistryStore() = default;

TRegistryStore::TRegistryStore(const QString& FilePath) : FFilePath(FilePath) {}

QString TRegistryStore::DefaultFilePath() {
  const QString folder = SpecialFolders().Path(TSpecialFolder::AppData);
  if (folder.isEmpty()) return QString();
  return folder + QStringLiteral("/lumetra-registry/HKEY_CURRENT_USER.json");
}

QString TRegistryStore::FilePath() const {
  return FFilePath.isEmpty() ? DefaultFilePath() : FFilePath;
}

QString TRegistryStore::LastError() const {
  QMutexLocker locker(&FErrorLock);
  return FLastError;
}

void TRegistryStore::ClearError() {
  QMutexLocker locker(&FErrorLock);
  FLastError.clear();
}

void TRegistryStore::SetError(const QString& Error) {
  QMutexLocker locker(&FErrorLock);
  FLastError = Error;
}

std::optional<QStringList> TRegistryStore::Path(const QString& Key) {
  // Every public operation calls Path first, so LastError only describes the latest operation.
  ClearError();
  std::optional<QStringList> path = TRegistryTree::SplitKeyPath(Key);
  if (!path) SetError(QStringLiteral("invalid registry key path \"%1\"").arg(Key));
  return path;
}

bool TRegistryStore::Load(const QString& File, TRegistryTree& Tree, bool SetAside) {
  QByteArray bytes;
  int error = 0;
  QString problem;
  // Outcomes: a missing or zero-byte file gives an empty tree and true; an unreadable file, a
  // newer version, or a damaged file without SetAside gives false; a damaged file with SetAside is
  // renamed aside and gives an empty tree and true.
  switch (ReadWholeFile(File, bytes, error)) {
    case TFileReadResult::Missing:
      Tree = TRegistryTree();
      return true;
    case TFileReadResult::Failed:
      SetError(QStringLiteral("cannot read the registry store %1: %2").arg(File, ErrnoText(error)));
      return false;
    case TFileReadResult::Ok:
      break;
  }
  // A file of no bytes holds nothing that could be kept.
  if (bytes.isEmpty()) {
    Tree = TRegistryTree();
    return true;
  }
  switch (Tree.Decode(bytes, problem)) {
    case TRegistryTree::TDecodeResult::Ok:
      return true;
    case TRegistryTree::TDecodeResult::Newer:
      SetError(QStringLiteral("the registry store %1 cannot be used: %2").arg(File, problem));
      return false;
    case TRegistryTree::TDecodeResult::Damaged:
      break;
  }
  // Read passes false, so only a change ever renames a damaged store.
  if (!SetAside) {
    SetError(QStringLiteral("the registry store %1 is damaged (%2); the next change keeps it "
                            "aside and starts a new store")
                 .arg(File, problem));
    return false;
  }
  // Set aside under an unused "<file>.damaged-<date>-<time>[-<n>]" name.
  const QString copy = SetDamagedFileAside(
      File,
      QStringLiteral(".damaged-") +
          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
      TAsideName::Unused);
  // An empty name means the rename failed. Load returns false, so Change writes nothing and the
  // damaged file stays in place.
  if (copy.isEmpty()) {
    SetError(QStringLiteral("the registry store %1 is damaged (%2) and cannot be set aside: "
                            "nothing is changed")
                 .arg(File, problem));
    return false;
  }
  const QString report = QStringLiteral(
                             "the registry store %1 was damaged (%2); it is kept as %3 "
                             "and a new, empty store is started")
                             .arg(File, problem, copy);
  // Recorded even though the result is true, so a caller can see the replacement after a change
  // that succeeded.
  SetError(report);
  qWarning().noquote() << report;
  return true;
}

bool TRegistryStore::Read(const std::function<void(const TRegistryTree&)>& Inspect) {
  const QString file = FilePath();
  if (file.isEmpty()) {
    SetError(
        QStringLiteral("the registry store has no folder: the application data folder is "
                       "unknown"));
    return false;
  }
  TRegistryTree tree;
  // No folder means no store yet. Inspect sees an empty tree, and no lock file or folder is
  // created.
  if (!QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
    Inspect(tree);
    return true;
  }
  // Changes replace the file by a rename, so without a lock (a folder the user may not write)
  // the file read is still whole.
  TLockFile lock(file + QStringLiteral(".lock"), false);
  if (!Load(file, tree, false)) return false;
  Inspect(tree);
  return true;
}

bool TRegistryStore::Change(const std::function<bool(TRegistryTree&)>& Apply) {
  const QString file = FilePath();
  QString error;
  if (file.isEmpty()) {
    SetError(
        QStringLiteral("the registry store has no folder: the application data folder is "
                       "unknown"));
    return false;
  }
  // Without its folder the store is empty: a change that changes nothing in an empty registry
  // (deleting what is not there) leaves no trace.
  const QString folder = QFileInfo(file).absolutePath();
  // A throwaway empty tree is tried first: if Apply changes nothing, the call succeeds without
  // creating a folder, lock or file. Otherwise Apply runs a second time on the loaded tree under
  // the lock. The lambdas here set their captured results on each run, so the second run's values
  // are the ones returned.
  if (!QFileInfo(folder).isDir()) {
    TRegistryTree empty;
    if (!Apply(empty)) return true;
  }
  if (!MakeFolder(folder, error)) {
    SetError(error);
    return false;
  }
  // Exclusive, so a change reads, applies and writes without another change in between.
  TLockFile lock(file + QStringLiteral(".lock"), true);
  if (!lock.Locked()) {
    SetError(
        QStringLiteral("cannot lock the registry store %1: %2").arg(file, ErrnoText(lock.Error())));
    return false;
  }
  TRegistryTree tree;
  if (!Load(file, tree, true)) return false;
  // A lambda that changed nothing counts as success with no write.
  if (!Apply(tree)) return true;
  // The store is the user's own, whatever mode it was given, and a link in its place is
  // replaced, never written through.
  TAtomicWriteOptions options;
  options.Permissions = 0600;
  options.Links = TLinkHandling::Replace;
  options.ReplaceReadOnly = true;
  // The whole tree is encoded and replaces the file, even for a one-value change.
  if (!WriteFileAtomically(file, tree.Encode(), error, options)) {
    SetError(QStringLiteral("cannot write %1: %2").arg(file, error));
    return false;
  }
  return true;
}

bool TRegistryStore::KeyExists(const QString& Key) {
  const std::optional<QStringList> path = Path(Key);
  bool found = false;
  // False in three cases: an invalid path, an unreadable store, or a missing key. LastError is set
  // only for the first two.
  return path && Read([&](const TRegistryTree& tree) { found = tree.Find(*path) != nullptr; }) &&
         found;
}

bool TRegistryStore::CreateKey(const QString& Key) {
  const std::optional<QStringList> path = Path(Key);
  // Change's result is returned, so a key that already existed gives true without a write.
  return path && Change([&](TRegistryTree& tree) {
           bool created = false;
           tree.Create(*path, created);
           return created;
         });
}

bool TRegistryStore::DeleteKey(const QString& Key) {
  const std::optional<QStringList> path = Path(Key);
  if (!path) return false;
  // An empty split path is the root, for example from "" or a single backslash.
  if (path->isEmpty()) {
    SetError(QStringLiteral("the registry's root key cannot be deleted"));
    return false;
  }
  bool removed = false;
  // `removed` is checked as well because Change also returns true when nothing was removed.
  return Change([&](TRegistryTree& tree) { return removed = tree.Remove(*path); }) && removed;
}

bool TRegistryStore::GetKeyNames(const QString& Key, QStringList& Names) {
  return ListNames(Key, Names, TRegistryTree::SubKeyNames);
}

bool TRegistryStore::ValueExists(const QString& Key, const QString& Name) {
  const std::optional<QStringList> path = Path(Key);
  bool found = false;
  return path && Read([&](const TRegistryTree& tree) {
           const TRegistryTree::TKey* key = tree.Find(*path);
           // Values are keyed by folded name, so "Path" finds a value stored as "PATH".
           found = key && key->Values.count(TRegistryTree::Folded(Name)) != 0;
         }) &&
         found;
}

TRegistryStatus TRegistryStore::ReadValue(const QString& Key, const QString& Name,
                                          TRegistryValue& Value) {
  // Reset first, so every result other than Ok leaves a default value.
  Value = TRegistryValue();
  const std::optional<QStringList> path = Path(Key);
  TRegistryStatus status = TRegistryStatus::Failed;
  if (!path || !Read([&](const TRegistryTree& tree) {
        const TRegistryTree::TKey* key = tree.Find(*path);
        if (!key) {
          status = TRegistryStatus::KeyNotFound;
          return;
        }
        const auto it = key->Values.find(TRegistryTree::Folded(Name));
        if (it == key->Values.end()) {
          status = TRegistryStatus::ValueNotFound;
          return;
        }
        Value = it->second.Value;
        status = TRegistryStatus::Ok;
      }))
    return TRegistryStatus::Failed;
  return status;
}

bool TRegistryStore::WriteValue(const QString& Key, const QString& Name,
                                const TRegistryValue& Value) {
  const std::optional<QStringList> path = Path(Key);
  return path && Change([&](TRegistryTree& tree) {
           bool created = false;
           TRegistryTree::TKey* key = tree.Create(*path, created);
           // try_emplace keeps an existing entry along with the spelling of its name; only the
           // value is replaced.
           const auto [it, inserted] = key->Values.try_emplace(
               TRegistryTree::Folded(Name), TRegistryTree::TNamedValue{Name, Value});
           if (inserted) return true;
           // Writing a value equal to the stored one (same kind and content) reports no change, so
           // the file is not rewritten.
           if (it->second.Value == Value) return false;
           it->second.Value = Value;
           return true;
         });
}

bool TRegistryStore::DeleteValue(const QString& Key, const QString& Name) {
  const std::optional<QStringList> path = Path(Key);
  bool removed = false;
  return path && Change([&](TRegistryTree& tree) {
           TRegistryTree::TKey* key = tree.Find(*path);
           removed = key && key->Values.erase(TRegistryTree::Folded(Name)) != 0;
           return removed;
         }) &&
         removed;
}

bool TRegistryStore::GetValueNames(const QString& Key, QStringList& Names) {
  return ListNames(Key, Names, TRegistryTree::ValueNames);
}

bool TRegistryStore::ListNames(const QString& Key, QStringList& Names,
                               QStringList (*List)(const TRegistryTree::TKey&)) {
  // Cleared first, so a missing key or an unreadable store leaves an empty list.
  Names.clear();
  const std::optional<QStringList> path = Path(Key);
  bool found = false;
  return path && Read([&](const TRegistryTree& tree) {
           if (const TRegistryTree::TKey* key = tree.Find(*path)) {
             found = true;
             Names = List(*key);
           }
         }) &&
         found;
}

}  // namespace Lumetra::Platform
