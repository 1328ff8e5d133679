// System utilities: processes and shell, special folders, file and folder operations.
// Every function reports failure through its result and raises nothing of its own.
#pragma once

#include <QString>

namespace Lumetra::Shared {

class TSysUtils {
 public:
  TSysUtils() = delete;

  // Special folders, each with a trailing "/"; a folder that cannot be determined gives "/".
  static QString GetUserDocumentsDirPath();
  static QString GetUserDesktopDirPath();
  static QString GetUserAppDataDirPath();
  static QString GetLocalAppDataDirPath();
  static QString GetTempDirPath();

  // `FileName` made absolute against `BaseDir` when it is relative, then normalised ("." and
  // ".." removed). An empty name gives `BaseDir` with a trailing "/".
  static QString ExpandFileNameRelBaseDir(const QString& FileName, const QString& BaseDir);
  // The full path of `Path` + "/.." with a trailing "/".
  static QString GetParentDirPath(const QString& Path);
};

}  // namespace Lumetra::Shared
