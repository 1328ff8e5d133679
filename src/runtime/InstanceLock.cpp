/*
 * Implements the lock file mark with a POSIX file descriptor and flock. Acquire opens the file,
 * tests for other holders with a non-waiting exclusive lock, then settles on a shared lock, and
 * the destructor's close releases whatever lock the descriptor held.
 */
#include "runtime/InstanceLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/folders/SpecialFolders.h"

namespace Lumetra::Runtime {

TInstanceLock::~TInstanceLock() {
  if (FHandle >= 0) ::close(FHandle);
}

QString TInstanceLock::LockFilePath(const QString& AppID) {
  const QString folder = Platform::SpecialFolders().Path(Platform::TSpecialFolder::Runtime);
  if (folder.isEmpty()) return QString();
  return folder + QStringLiteral("/lumetra-app-") + AppID + QStringLiteral(".lock");
}

bool TInstanceLock::Acquire(const QString& AppID) {
  const QString path = LockFilePath(AppID);
  if (path.isEmpty() || FHandle >= 0) return false;
  const QByteArray name = QFile::encodeName(path);
  // O_NOFOLLOW makes the open fail when a link stands at the lock file's place, mode 0600 keeps a
  // new file to its owner, and O_CLOEXEC keeps the descriptor out of programs this process starts.
  const int handle = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (handle < 0) return false;
  int result;
  do {
    result = ::flock(handle, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  // The exclusive request is refused only while another descriptor holds a lock on the file, so a
  // refusal means the mark existed.
  const bool existed = result != 0;
  // Every holder keeps the shared lock; a first holder turns its exclusive lock into it.
  do {
    // Without LOCK_NB this waits while another process is between its own exclusive test and its
    // downgrade.
    result = ::flock(handle, LOCK_SH);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    ::close(handle);
    return existed;
  }
  FHandle = handle;
  return existed;
}

}  // namespace Lumetra::Runtime
