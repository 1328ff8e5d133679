#include "platform/folders/XdgSpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace Lumetra::Platform {

namespace {

QString Home() { return qEnvironmentVariable("HOME"); }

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
      path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      if (path.isEmpty() && !Home().isEmpty()) path = Home() + QStringLiteral("/Documents");
      break;
    case TSpecialFolder::Desktop:
      path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
      if (path.isEmpty() && !Home().isEmpty()) path = Home() + QStringLiteral("/Desktop");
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
