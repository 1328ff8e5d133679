#include "shared/RequisitesModule.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "shared/ProgramExit.h"
#include "shared/ProgramPaths.h"
#include "shared/SysUtils.h"

namespace Lumetra::Shared {

bool TRequisitesModule::InstallationFilesExist() const {
  // In this order; the first missing one ends the test.
  const QString files[] = {
      TProgramPaths::GetProgramCLIPath(),
      TProgramPaths::GetAppsDefaultIcoFilePath(),
      TProgramPaths::GetProjectsIconFilePath(),
      TProgramPaths::GetAppEdgeInstallerPath(),
      TProgramPaths::GetWebView2LoaderDllWin32Path(),
      TProgramPaths::GetWebView2LoaderDllWin64Path(),
      TProgramPaths::GetLumetraIconChangerExePath(),
      TProgramPaths::GetLumetraRuntimeDllWin32Path(),
      TProgramPaths::GetLumetraRuntimeDllWin64Path(),
  };
  for (const QString& file : files)
    if (!QFileInfo(file).isFile()) return false;
  return true;
}

bool TRequisitesModule::UserSamplesExist() const {
  const QString target = QDir::cleanPath(TProgramPaths::GetUserSamplesDirPath());
  if (QFileInfo(target).isDir()) return true;
  // The copy is made beside the user's folder and moved into place only when complete, so a
  // failed copy never leaves a partial samples folder that a later start would accept.
  const QString parent = QFileInfo(target).absolutePath();
  if (!QDir().mkpath(parent)) return false;
  QTemporaryDir staging(parent + QStringLiteral("/.Samples-XXXXXX"));
  if (!staging.isValid()) return false;
  const QString copy = staging.path() + QStringLiteral("/Samples");
  if (!TSysUtils::CopyDirectory(TProgramPaths::GetDefaultAppSamplesDirPath(), copy)) return false;
  if (!QDir().rename(copy, target)) return false;
  return QFileInfo(target).isDir();
}

void TRequisitesModule::CheckRequisites() {
  const bool ready = InstallationFilesExist() &&
                     QFileInfo(TProgramPaths::GetProgramI18nFile()).isFile() && UserSamplesExist();
  if (ready) return;
  if (OnRequisiteError) OnRequisiteError(this);
  throw TProgramExit(1);
}

}  // namespace Lumetra::Shared
