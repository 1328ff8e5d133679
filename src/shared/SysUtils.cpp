#include "shared/SysUtils.h"

#include <QDir>

#include "platform/folders/SpecialFolders.h"

namespace Lumetra::Shared {

using Platform::SpecialFolders;
using Platform::TSpecialFolder;

namespace {

QString WithTrailingSlash(const QString& path) {
  return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString SpecialFolderPath(TSpecialFolder folder) {
  return WithTrailingSlash(SpecialFolders().Path(folder));
}

}  // namespace

QString TSysUtils::GetUserDocumentsDirPath() { return SpecialFolderPath(TSpecialFolder::Documents); }
QString TSysUtils::GetUserDesktopDirPath() { return SpecialFolderPath(TSpecialFolder::Desktop); }
QString TSysUtils::GetUserAppDataDirPath() { return SpecialFolderPath(TSpecialFolder::AppData); }
QString TSysUtils::GetLocalAppDataDirPath() { return SpecialFolderPath(TSpecialFolder::LocalAppData); }
QString TSysUtils::GetTempDirPath() { return SpecialFolderPath(TSpecialFolder::Temp); }

QString TSysUtils::ExpandFileNameRelBaseDir(const QString& FileName, const QString& BaseDir) {
  const QString joined =
      FileName.startsWith(QLatin1Char('/')) ? FileName : WithTrailingSlash(BaseDir) + FileName;
  const QString cleaned = QDir::cleanPath(joined);
  if (joined.endsWith(QLatin1Char('/')) && !cleaned.endsWith(QLatin1Char('/')))
    return cleaned + QLatin1Char('/');
  return cleaned;
}

QString TSysUtils::GetParentDirPath(const QString& Path) {
  const QString parent = QDir::cleanPath(QDir(Path).absoluteFilePath(QStringLiteral("..")));
  return WithTrailingSlash(parent);
}

}  // namespace Lumetra::Shared
