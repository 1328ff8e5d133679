#include "platform/folders/XdgSpecialFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>

namespace Lumetra::Platform {

namespace {

// HOME, or the account's home folder from the user database when HOME is unset or unusable.
QString Home() {
  const QString home = qEnvironmentVariable("HOME");
  if (home.startsWith(QLatin1Char('/')) && home != QLatin1String("/")) return home;
  if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
    return QString::fromLocal8Bit(account->pw_dir);
  return QString();
}

// A user folder from the XDG user directories when HOME is usable (Qt reads them relative to
// it), else `name` below the account's home.
QString UserDir(QStandardPaths::StandardLocation location, const char* name) {
  const QString home = qEnvironmentVariable("HOME");
  QString path;
  if (home.startsWith(QLatin1Char('/')) && home != QLatin1String("/"))
    path = QStandardPaths::writableLocation(location);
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
    case TSpecialFolder::Runtime: {
      const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
      path = value.startsWith(QLatin1Char('/')) ? value : QDir::tempPath();
      break;
    }
  }
  // A relative or root result would place user files at the file system's root.
  if (!path.startsWith(QLatin1Char('/')) || path == QLatin1String("/")) return QString();
  return QDir::cleanPath(path);
}

}  // namespace Lumetra::Platform
