#include "browser/bridge/functions/FoldersFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeReply.h"
#include "shared/FileMask.h"
#include "shared/SysUtils.h"

namespace Lumetra::Browser {

namespace {

using Shared::TSysUtils;

QString WithSlash(const QString& Path) {
  return Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}

// Appends to `Files` the paths of the files in the folder `DirPath` (ending with "/") whose
// names match `Mask`, in the folder's own order; with `AllDirs`, a sub-folder's files where it
// is met. Paths are `DirPath` followed by the names, as given, not normalised.
void CollectFiles(const QString& DirPath, const Shared::TFileMask& Mask, bool AllDirs,
                  QStringList& Files) {
  QDirIterator entries(DirPath,
                       QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (entries.hasNext()) {
    entries.next();
    const QFileInfo entry = entries.fileInfo();
    const QString path = DirPath + entry.fileName();
    if (entry.isDir()) {
      // A link is not entered: one that leads to a folder above would never end the walk.
      if (AllDirs && !entry.isSymLink())
        CollectFiles(path + QLatin1Char('/'), Mask, AllDirs, Files);
    } else if (Mask.Matches(entry.fileName())) {
      Files << path;
    }
  }
}

// A standard folder; "" when it is not known, rather than the file system's root.
TBridgeAnswer FolderAnswer(TBridgeCall& Call, const QString& Path) {
  return Call.Succeed(Path.isEmpty() ? TBridgeReply::TextResult(QString())
                                     : TBridgeReply::FolderResult(Path));
}

}  // namespace

TBridgeAnswer TFoldersFunctions::DirExists(TBridgeCall& Call) {
  const QString dirPath = Call.Text(u"dirPath");
  if (dirPath.isEmpty()) return Call.Fail(QStringLiteral("Missing dirPath"));
  return Call.Succeed(TBridgeReply::BooleanResult(QFileInfo(Call.ResolvePath(dirPath)).isDir()));
}

TBridgeAnswer TFoldersFunctions::CreateDir(TBridgeCall& Call) {
  const QString dirPath = Call.Text(u"dirPath");
  if (dirPath.isEmpty()) return Call.Fail(QStringLiteral("Missing dirPath"));
  const QString path = Call.ResolvePath(dirPath);
  return Call.Succeed(TBridgeReply::BooleanResult(QFileInfo(path).isDir() || QDir().mkdir(path)));
}

TBridgeAnswer TFoldersFunctions::DeleteDir(TBridgeCall& Call) {
  const QString dirPath = Call.Text(u"dirPath");
  if (dirPath.isEmpty()) return Call.Fail(QStringLiteral("Missing dirPath"));
  return Call.Succeed(
      TBridgeReply::BooleanResult(TSysUtils::DeleteDirectory(Call.ResolvePath(dirPath))));
}

TBridgeAnswer TFoldersFunctions::ListFiles(TBridgeCall& Call) {
  const QString dirPath = Call.Text(u"dirPath");
  if (dirPath.isEmpty()) return Call.Fail(QStringLiteral("Missing dirPath"));
  const QString fileMask = Call.Text(u"fileMask");
  if (fileMask.isEmpty()) return Call.Fail(QStringLiteral("Missing fileMask"));
  const QString allDirs = Call.Text(u"allDirs");
  if (allDirs.isEmpty()) return Call.Fail(QStringLiteral("Missing allDirs"));

  const QString path = Call.ResolvePath(dirPath);
  if (!QFileInfo(path).isDir())
    return Call.Fail(QStringLiteral("The specified folder does not exist."));
  // A mask that cannot be read raises: the call ends without a reply.
  const Shared::TFileMask mask(fileMask);
  QStringList files;
  CollectFiles(WithSlash(path), mask, allDirs.toLower() == QLatin1String("true"), files);
  return Call.Succeed(TBridgeReply::ListResult(files, u", "));
}

TBridgeAnswer TFoldersFunctions::GetTempDir(TBridgeCall& Call) {
  return FolderAnswer(Call, TSysUtils::GetTempDirPath());
}

TBridgeAnswer TFoldersFunctions::GetUserDocumentsDir(TBridgeCall& Call) {
  return FolderAnswer(Call, TSysUtils::GetUserDocumentsDirPath());
}

TBridgeAnswer TFoldersFunctions::GetUserDesktopDir(TBridgeCall& Call) {
  return FolderAnswer(Call, TSysUtils::GetUserDesktopDirPath());
}

TBridgeAnswer TFoldersFunctions::GetAppExecutableDir(TBridgeCall& Call) {
  return FolderAnswer(Call, QCoreApplication::applicationDirPath());
}

TBridgeAnswer TFoldersFunctions::GetAppDataDir(TBridgeCall& Call) {
  return FolderAnswer(Call, TSysUtils::GetUserAppDataDirPath());
}

}  // namespace Lumetra::Browser
