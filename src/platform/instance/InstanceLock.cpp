#include "platform/instance/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/folders/PrivateFolder.h"
#include "platform/folders/SpecialFolders.h"

namespace Lumetra::Platform {

namespace {

QString LockFileName(const QString& Name) {
  return QStringLiteral("lumetra-") + Name + QStringLiteral(".lock");
}

int FlockRetrying(int Handle, int Operation) {
  int result;
  do {
    result = ::flock(Handle, Operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// The lock file of `Name` opened in the user's private runtime folder: a regular file of the
// user's, never reached through a link. -1 when it cannot be had.
int OpenLockFile(const QString& Name) {
  const QString folderPath = SpecialFolders().Path(TSpecialFolder::Runtime);
  if (folderPath.isEmpty()) return -1;
  const int folder = OpenPrivateFolder(folderPath, false);
  if (folder < 0) return -1;
  const QByteArray name = QFile::encodeName(LockFileName(Name));
  int handle;
  do {
    handle = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (handle < 0 && errno == EINTR);
  ::close(folder);
  if (handle < 0) return -1;
  struct stat info {};
  if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(handle);
    return -1;
  }
  return handle;
}

}  // namespace

TInstanceLock::~TInstanceLock() { Release(); }

void TInstanceLock::Release() {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
  FExclusive = false;
}

QString TInstanceLock::LockFilePath(const QString& Name) {
  const QString folder = SpecialFolders().Path(TSpecialFolder::Runtime);
  if (folder.isEmpty()) return QString();
  return folder + QLatin1Char('/') + LockFileName(Name);
}

bool TInstanceLock::Acquire(const QString& Name) {
  if (FHandle >= 0) return false;  // taken by this object already
  const int handle = OpenLockFile(Name);
  // A mark that cannot be taken cannot say that the app is alone.
  if (handle < 0) return true;
  const bool existed = FlockRetrying(handle, LOCK_EX | LOCK_NB) != 0;
  // Every holder keeps the shared lock; a first holder turns its exclusive lock into it.
  if (FlockRetrying(handle, LOCK_SH) != 0) {
    ::close(handle);
    return true;
  }
  FHandle = handle;
  return existed;
}

TInstanceLock::TExclusive TInstanceLock::AcquireExclusive(const QString& Name) {
  if (FHandle >= 0) return FExclusive ? TExclusive::Taken : TExclusive::HeldElsewhere;
  const int handle = OpenLockFile(Name);
  if (handle < 0) return TExclusive::Unavailable;
  if (FlockRetrying(handle, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(handle);
    return held ? TExclusive::HeldElsewhere : TExclusive::Unavailable;
  }
  FHandle = handle;
  FExclusive = true;
  return TExclusive::Taken;
}

}  // namespace Lumetra::Platform
