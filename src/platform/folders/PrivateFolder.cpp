#include "platform/folders/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

namespace Lumetra::Platform {

int OpenPrivateFolder(const QString& Path, bool Create) {
  if (!Path.startsWith(QLatin1Char('/'))) return -1;
  // Without a trailing "/", which would make the lookup follow a link in the last component.
  const QByteArray name = QFile::encodeName(QDir::cleanPath(Path));
  // A folder made here gets its mode at once: it is never reachable by others in between.
  if (Create && ::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return -1;
  int folder;
  do {
    folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (folder < 0 && errno == EINTR);
  if (folder < 0) return -1;
  // Checked on the folder that was opened, so a swap after the check changes nothing.
  struct stat info {};
  if (::fstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    ::close(folder);
    return -1;
  }
  return folder;
}

bool IsPrivateFolder(const QString& Path, bool Create) {
  const int folder = OpenPrivateFolder(Path, Create);
  if (folder < 0) return false;
  ::close(folder);
  return true;
}

}  // namespace Lumetra::Platform
