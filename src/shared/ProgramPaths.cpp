/*
 * Builds every installation path by appending a fixed relative name to the program folder, and
 * every user path under the documents or local application-data folder that the system utilities
 * report. The program folder comes from a stored override, or else from the executable's own link.
 * Localised pages and help folders are first looked up in a language folder, and fall back to the
 * "en-US" one. User folders are created on each call, and their getters throw when the base folder
 * is not absolute.
 */
#include "shared/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "shared/ProgramConfig.h"
#include "shared/SysUtils.h"
#include "shared/UserFolderError.h"

namespace Lumetra::Shared {

namespace {

// The folder used when the chosen language has no page or help folder; whether it exists is never
// checked.
const QString FallbackLanguage = QStringLiteral("en-US");

// An empty text means no override is set; a set override already ends with "/", so it is returned
// as it stands.
QString& ProgramDirOverride() {
  static QString path;
  return path;
}

// For example, "/opt/lum" becomes "/opt/lum/", and "/opt/lum/" stays unchanged.
QString WithTrailingSlash(const QString& Path) {
  return Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}

// `Folder` + `Name` + "/", created with its parents when missing (silently).
QString CreatedFolder(const QString& Folder, const QString& Name) {
  const QString path = WithTrailingSlash(Folder + Name);
  // The result of mkpath is ignored, so the path comes back even when it could not be created.
  if (!QFileInfo(path).isDir()) QDir().mkpath(path);
  return path;
}

// `Folder` + `Language` + "/", or `Folder` itself for an empty language.
QString LanguageFolder(const QString& Folder, const QString& Language) {
  // For example, "/p/Help/" with "de-DE" gives "/p/Help/de-DE/".
  return Language.isEmpty() ? Folder : Folder + Language + QLatin1Char('/');
}

QString ConfiguredLanguage() {
  // Outside the program's lifetime there is no configuration: its default language holds.
  return ProgramConfig ? ProgramConfig->GUI->Language : TGUIConfig().Language;
}

QString LocalisedPage(const QString& Folder) {
  // With an empty configured language, the first candidate is `Folder` + "index.html" itself.
  const QString first = LanguageFolder(Folder, ConfiguredLanguage()) + QStringLiteral("index.html");
  if (QFileInfo(first).isFile()) return first;
  return LanguageFolder(Folder, FallbackLanguage) + QStringLiteral("index.html");
}

// `Folder` (a special folder's path from the system utilities) when it is known; a folder that
// cannot be determined stops the caller, since every path built on it would be relative.
QString KnownUserFolder(const QString& Folder, const char* What) {
  // Only an absolute path is taken; an empty or relative one reaches the throw.
  if (Folder.startsWith(QLatin1Char('/'))) return Folder;
  throw TUserFolderError(
      QStringLiteral("The user's %1 folder cannot be determined: HOME names no usable folder and "
                     "the user database has no home folder for this account. Set HOME to the "
                     "user's home folder.")
          .arg(QLatin1String(What)));
}

QString ProgramFile(const QString& RelativePath) {
  return TProgramPaths::GetProgramDirPath() + RelativePath;
}

}  // namespace

QString TProgramPaths::GetProgramDirPath() {
  if (!ProgramDirOverride().isEmpty()) return ProgramDirOverride();
  std::error_code error;
  // When the link cannot be read, the current folder stands in, and it can differ from the
  // executable's folder.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return WithTrailingSlash(QDir::currentPath());
  // The folder of the executable file: "/opt/lum/bin/lumetra" gives "/opt/lum/bin/".
  return WithTrailingSlash(QFileInfo(QFile::decodeName(exe.c_str())).absolutePath());
}

void TProgramPaths::SetProgramDirPath(const QString& Path) {
  // The trailing "/" is stored because ProgramFile appends relative names straight to this text.
  ProgramDirOverride() = Path.isEmpty() ? QString() : WithTrailingSlash(Path);
}

QString TProgramPaths::GetUserDocumentsFolder() {
  const QString documents = KnownUserFolder(TSysUtils::GetUserDocumentsDirPath(), "documents");
  // mkpath in CreatedFolder also makes this "Ostrand" parent when it is missing.
  const QString ostrand = WithTrailingSlash(documents + QStringLiteral("Ostrand"));
  return CreatedFolder(ostrand, QStringLiteral("Lumetra"));
}

QString TProgramPaths::GetUserConfigDir() {
  return CreatedFolder(GetUserDocumentsFolder(), QStringLiteral("Config"));
}

QString TProgramPaths::GetUserTempDir() {
  return CreatedFolder(GetUserDocumentsFolder(), QStringLiteral("Temp"));
}

QString TProgramPaths::GetAppDataLayoutsDir() {
  return CreatedFolder(GetUserDocumentsFolder(), QStringLiteral("Layouts"));
}

QString TProgramPaths::GetUserSamplesDirPath() {
  // This is plain concatenation, so no folder is created here, unlike its siblings.
  return GetUserDocumentsFolder() + QStringLiteral("Samples/");
}

QString TProgramPaths::GetCustomColorsIniFilePath() {
  return GetUserConfigDir() + QStringLiteral("Colors.ini");
}

QString TProgramPaths::GetLocalAppDataDirPathForEdgeWebView() {
  return KnownUserFolder(TSysUtils::GetLocalAppDataDirPath(), "local application data") +
         QStringLiteral("Ostrand/Lumetra/");
}

QString TProgramPaths::GetProgramCLIPath() { return ProgramFile(QStringLiteral("LumetraCLI.exe")); }

QString TProgramPaths::GetLumetraIconChangerExePath() {
  return ProgramFile(QStringLiteral("Binaries/Win32/LumetraIcon.exe"));
}

QString TProgramPaths::GetLumetraRuntimeDllWin32Path() {
  return ProgramFile(QStringLiteral("Binaries/Win32/LumetraRuntime.dll"));
}

QString TProgramPaths::GetLumetraRuntimeDllWin64Path() {
  return ProgramFile(QStringLiteral("Binaries/Win64/LumetraRuntime.dll"));
}

QString TProgramPaths::GetWebView2LoaderDllWin32Path() {
  return ProgramFile(QStringLiteral("Binaries/Win32/WebView2Loader.dll"));
}

QString TProgramPaths::GetWebView2LoaderDllWin64Path() {
  return ProgramFile(QStringLiteral("Binaries/Win64/WebView2Loader.dll"));
}

QString TProgramPaths::GetAppEdgeInstallerPath() {
  return ProgramFile(QStringLiteral("Binaries/Win32/WebView2Installer.exe"));
}

QString TProgramPaths::GetSSLLibrariesPath() {
  // This is a folder path and ends with "/", unlike the file paths around it.
  return ProgramFile(QStringLiteral("Binaries/Win64/"));
}

QString TProgramPaths::GetI18nDirPath() { return ProgramFile(QStringLiteral("I18n/")); }

QString TProgramPaths::GetProgramI18nFile() {
  return GetI18nDirPath() + QStringLiteral("Lumetra.i18n");
}

QString TProgramPaths::GetI18nEditorPath() {
  return ProgramFile(QStringLiteral("Binaries/I18nEditor/i18nEditor.exe"));
}

QString TProgramPaths::GetDefaultAppSamplesDirPath() {
  return ProgramFile(QStringLiteral("Samples/"));
}

QString TProgramPaths::GetProgramHistoryPath() {
  return ProgramFile(QStringLiteral("Documents/History.txt"));
}

QString TProgramPaths::GetProgramLicensePath() {
  return ProgramFile(QStringLiteral("Documents/License.txt"));
}

QString TProgramPaths::GetAppsDefaultIcoFilePath() {
  return ProgramFile(QStringLiteral("Images/Apps.ico"));
}

QString TProgramPaths::GetProjectsIconFilePath() {
  return ProgramFile(QStringLiteral("Images/Projects.ico"));
}

QString TProgramPaths::GetWelcomeIndexHtml() {
  return LocalisedPage(ProgramFile(QStringLiteral("Welcome/")));
}

QString TProgramPaths::GetAboutIndexHtml() {
  return LocalisedPage(ProgramFile(QStringLiteral("About/")));
}

QString TProgramPaths::GetAIToolsChatIndexHtml() {
  return LocalisedPage(ProgramFile(QStringLiteral("AITools/Chat/")));
}

QString TProgramPaths::GetProgramHelpFilePath(const QString& Language, const QString& Topic) {
  const QString help = ProgramFile(QStringLiteral("Help/"));
  QString folder = LanguageFolder(help, Language);
  // With an empty `Language` the folder is "Help/" itself, and a missing "fr-FR" folder gives
  // "Help/en-US/" + `Topic`.
  if (!QFileInfo(folder).isDir()) folder = LanguageFolder(help, FallbackLanguage);
  return folder + Topic;
}

}  // namespace Lumetra::Shared
