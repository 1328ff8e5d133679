#include "platform/folders/XdgSpecialFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/folders/PrivateFolder.h"

namespace Lumetra::Platform {

namespace {

// A home folder that can hold the user's files: an absolute path other than the file system's
// root (a container started with a user id of its own often has HOME "/").
QString UsableHome(const QString& Path) {
  const QString home = QDir::cleanPath(Path);
  return home.startsWith(QLatin1Char('/')) && home != QLatin1String("/") ? home : QString();
}

QString EnvironmentHome() { return UsableHome(qEnvironmentVariable("HOME")); }

// HOME, or the account's home folder from the user database when HOME is unset or unusable;
// empty when neither names a usable folder.
QString Home() {
  if (const QString home = EnvironmentHome(); !home.isEmpty()) return home;
  if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
    return UsableHome(QFile::decodeName(account->pw_dir));
  return QString();
}

// A user folder from the XDG user directories when HOME is usable (Qt reads them relative to
// it), else `name` below the account's home.
QString UserDir(QStandardPaths::StandardLocation location, const char* name) {
  QString path;
  if (!EnvironmentHome().isEmpty()) path = QStandardPaths::writableLocation(location);
  if (path.isEmpty() && !Home().isEmpty()) path = Home() + QLatin1Char('/') + QLatin1String(name);
  return path;
}

// An XDG variable holding an absolute path, else `fallback` below HOME.
QString XdgOr(const char* variable, const QString& fallback) {
  const QString value = qEnvironmentVariable(variable);
  if (value.startsWith(QLatin1Char('/'))) return QDir::cleanPath(value);
  const QString home = Home();
  return home.isEmpty() ? QString() : QDir::cleanPath(home + QLatin1Char('/') + fallback);
}

// XDG_RUNTIME_DIR when it is a private folder of the user, as the session gives it. Otherwise
// a private folder of the user's own in the temporary folder, made when missing; never the
// shared temporary folder itself, where another user could take a lock's or socket's name
// first or put a link in its place. When that name is taken by something that is not such a
// folder (another user's folder, a link, a file, a folder open to others), a private folder
// below the user's own cache folder, which no other user can plant anything in. Empty when
// none of them can be had.
QString RuntimeDir() {
  const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (value.startsWith(QLatin1Char('/')) && IsPrivateFolder(value, false))
    return QDir::cleanPath(value);
  QString temp = QDir::tempPath();
  if (!temp.startsWith(QLatin1Char('/'))) temp = QStringLiteral("/tmp");
  const QString own =
      QDir::cleanPath(temp + QStringLiteral("/lumetra-runtime-") + QString::number(::geteuid()));
  if (IsPrivateFolder(own, true)) return own;
  const QString cache = XdgOr("XDG_CACHE_HOME", QStringLiteral(".cache"));
  if (cache.isEmpty() || cache == QLatin1String("/") || !QDir().mkpath(cache)) return QString();
  const QString inCache = cache + QStringLiteral("/lumetra-runtime");
  return IsPrivateFolder(inCache, true) ? inCache : QString();
}

}  // namespace

QString TXdgSpecialFolders::Path(TSpecialFolder folder) const {
  QString path;
  switch (folder) {
    case TSpecialFolder::Documents:
      path = UserDir(QStandardPaths::DocumentsLocation, "Documents");
      break;
    case TSpecialFolder::Desktop:
      path = UserDir(QStandardPaths::DesktopLocation, "Desktop");
      break;
    case TSpecialFolder::AppData:
      path = XdgOr("XDG_CONFIG_HOME", QStringLiteral(".config"));
      break;
    case TSpecialFolder::LocalAppData:
      path = XdgOr("XDG_DATA_HOME", QStringLiteral(".local/share"));
      break;
    case TSpecialFolder::Temp:
      path = QDir::tempPath();
      break;
    case TSpecialFolder::Runtime:
      path = RuntimeDir();
      break;
  }
  // A relative or root result would place user files at the file system's root.
  if (!path.startsWith(QLatin1Char('/')) || path == QLatin1String("/")) return QString();
  return QDir::cleanPath(path);
}

}  // namespace Lumetra::Platform
