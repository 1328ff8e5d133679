/*
 * Checks containment twice: once by the cleaned path as written, and once by the path its links
 * lead to. Both must fall below the same folder. A file: address is turned into a local path
 * first.
 */
#include "platform/files/LocalFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace Lumetra::Platform {

namespace {

QString AsFolder(const QString& Path) {
  // The trailing "/" stops "/data" from matching "/database/x", and it means a folder is never
  // inside itself.
  return Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}

}  // namespace

bool TLocalFolders::Contains(const QStringList& Folders, const QString& FilePath) {
  if (!QDir::isAbsolutePath(FilePath)) return false;
  const QFileInfo file(FilePath);
  const QString path = QDir::cleanPath(FilePath);
  // A missing file has no canonical path, so its cleaned path is used for both checks.
  const QString real = file.exists() ? file.canonicalFilePath() : path;
  for (const QString& folder : Folders) {
    if (!QDir::isAbsolutePath(folder)) continue;
    const QString root = AsFolder(QDir::cleanPath(folder));
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString realRoot = canonical.isEmpty() ? root : AsFolder(canonical);
    if (path.startsWith(root) && real.startsWith(realRoot)) return true;
  }
  return false;
}

bool TLocalFolders::ContainsAddress(const QStringList& Folders, const QUrl& Address) {
  if (!Address.isValid() || Address.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive))
    return false;
  // A file address with a host names a file of another machine.
  if (!Address.host().isEmpty()) return false;
  return Contains(Folders, Address.toLocalFile());
}

}  // namespace Lumetra::Platform
