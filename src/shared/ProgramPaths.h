// Every file and folder of the installation tree and of the user's working folders. Each path
// is built afresh at every call; folder paths end with "/", file paths never do. The names of
// the installation tree are kept as the installation spells them, endings included.
#pragma once

#include <QString>

namespace Lumetra::Shared {

class TProgramPaths {
 public:
  TProgramPaths() = delete;

  // The folder of the running program's executable (read from /proc/self/exe, so it is known
  // before the application object exists), unless set by SetProgramDirPath.
  static QString GetProgramDirPath();
  // Makes `Path` the program folder (for tests); an empty text restores the executable's folder.
  static void SetProgramDirPath(const QString& Path);

  // User folders: the documents folder + "Ostrand/Lumetra/" and folders in it. The ones marked
  // "created" are created with all missing parents at every call; a failure is silent and the
  // path is returned all the same. When the documents folder (for the engine's folder: the local
  // application-data folder) cannot be determined they raise TUserFolderError: a user folder is
  // never a path relative to the current folder.
  static QString GetUserDocumentsFolder();  // created
  static QString GetUserConfigDir();        // created
  static QString GetUserTempDir();          // created
  static QString GetAppDataLayoutsDir();    // created
  static QString GetUserSamplesDirPath();   // never created
  static QString GetCustomColorsIniFilePath();
  // The local application-data folder + "Ostrand/Lumetra/" (not created).
  static QString GetLocalAppDataDirPathForEdgeWebView();

  // Installation tree.
  static QString GetProgramCLIPath();
  static QString GetLumetraIconChangerExePath();
  static QString GetLumetraRuntimeDllWin32Path();
  static QString GetLumetraRuntimeDllWin64Path();
  static QString GetWebView2LoaderDllWin32Path();
  static QString GetWebView2LoaderDllWin64Path();
  static QString GetAppEdgeInstallerPath();
  static QString GetSSLLibrariesPath();
  static QString GetI18nDirPath();
  static QString GetProgramI18nFile();
  static QString GetI18nEditorPath();
  static QString GetDefaultAppSamplesDirPath();
  static QString GetProgramHistoryPath();
  static QString GetProgramLicensePath();
  static QString GetAppsDefaultIcoFilePath();
  static QString GetProjectsIconFilePath();

  // Localised pages in the configured interface language (read at the call), or the "en-US"
  // page (not tested) when the language's index.html does not exist.
  static QString GetWelcomeIndexHtml();
  static QString GetAboutIndexHtml();
  static QString GetAIToolsChatIndexHtml();

  // The program folder + "Help/" + `Language` + "/" when that folder exists, else the "en-US"
  // help folder (not tested); then `Topic` unchanged.
  static QString GetProgramHelpFilePath(const QString& Language, const QString& Topic);
};

}  // namespace Lumetra::Shared
