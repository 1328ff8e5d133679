#include "browser/bridge/BridgeFunctions.h"

#include <algorithm>

#include "browser/bridge/functions/AppFunctions.h"
#include "browser/bridge/functions/Base64Functions.h"
#include "browser/bridge/functions/DialogsFunctions.h"
#include "browser/bridge/functions/FilesFunctions.h"
#include "browser/bridge/functions/FoldersFunctions.h"
#include "browser/bridge/functions/KvoFunctions.h"
#include "browser/bridge/functions/MainMenuFunctions.h"
#include "browser/bridge/functions/RegistryFunctions.h"
#include "browser/bridge/functions/ShellFunctions.h"
#include "browser/bridge/functions/SystemFunctions.h"
#include "browser/bridge/functions/ThemesFunctions.h"
#include "browser/bridge/functions/TrayMenuFunctions.h"
#include "browser/bridge/functions/WindowFunctions.h"

namespace Lumetra::Browser {

namespace {

using Id = TBridgeFunctionId;
constexpr bool RT = true;
constexpr bool Any = false;

constexpr TBridgeFunction Functions[] = {
    {Id::Hello, "", "hello", Any, {}, &TKvoFunctions::Hello},
    {Id::IsRuntime, "", "isRuntime", Any, {}, &TKvoFunctions::IsRuntime},
    {Id::SystemLogoff, "system", "logoff", RT, {}, &TSystemFunctions::Logoff},
    {Id::SystemReboot, "system", "reboot", RT, {}, &TSystemFunctions::Reboot},
    {Id::SystemShutdown, "system", "shutdown", RT, {}, &TSystemFunctions::Shutdown},
    {Id::SystemMacAddresses, "system", "macAddresses", Any, {}, &TSystemFunctions::MacAddresses},
    {Id::SystemNotification,
     "system",
     "notification",
     Any,
     {"name", "title", "body"},
     &TSystemFunctions::Notification},
    {Id::MainMenuSetItems, "mainMenu", "setItems", RT, {"items"}, &TMainMenuFunctions::SetItems},
    {Id::MainMenuUpdateItem,
     "mainMenu",
     "updateItem",
     RT,
     {"id", "caption", "enabled", "image"},
     &TMainMenuFunctions::UpdateItem},
    {Id::RegistryWriteValue,
     "registry",
     "writeValue",
     Any,
     {"key", "name", "value"},
     &TRegistryFunctions::WriteValue},
    {Id::RegistryReadValue,
     "registry",
     "readValue",
     Any,
     {"key", "name"},
     &TRegistryFunctions::ReadValue},
    {Id::RegistryValueExist,
     "registry",
     "valueExist",
     Any,
     {"key", "name"},
     &TRegistryFunctions::ValueExist},
    {Id::RegistryDeleteValue,
     "registry",
     "deleteValue",
     Any,
     {"key", "name"},
     &TRegistryFunctions::DeleteValue},
    {Id::RegistryKeyExist, "registry", "keyExist", Any, {"key"}, &TRegistryFunctions::KeyExist},
    {Id::RegistryDeleteKey, "registry", "deleteKey", Any, {"key"}, &TRegistryFunctions::DeleteKey},
    {Id::TrayMenuShowIcon, "trayMenu", "showIcon", RT, {}, &TTrayMenuFunctions::ShowIcon},
    {Id::TrayMenuHideIcon, "trayMenu", "hideIcon", RT, {}, &TTrayMenuFunctions::HideIcon},
    {Id::TrayMenuSetItems, "trayMenu", "setItems", RT, {"items"}, &TTrayMenuFunctions::SetItems},
    {Id::TrayMenuUpdateItem,
     "trayMenu",
     "updateItem",
     RT,
     {"id", "caption", "enabled", "image"},
     &TTrayMenuFunctions::UpdateItem},
    {Id::DialogsOpenFile,
     "dialogs",
     "openFile",
     Any,
     {"fileName", "title", "fileTypes"},
     &TDialogsFunctions::OpenFile},
    {Id::DialogsSaveFile,
     "dialogs",
     "saveFile",
     Any,
     {"fileName", "title", "fileTypes", "overwritePrompt"},
     &TDialogsFunctions::SaveFile},
    {Id::DialogsSelFolder, "dialogs", "selFolder", Any, {"title"}, &TDialogsFunctions::SelFolder},
    {Id::FilesFileExists, "files", "fileExists", Any, {"filePath"}, &TFilesFunctions::FileExists},
    {Id::FilesDeleteFile, "files", "deleteFile", Any, {"filePath"}, &TFilesFunctions::DeleteFile},
    {Id::FilesWriteTextFile,
     "files",
     "writeTextFile",
     Any,
     {"filePath", "contents"},
     &TFilesFunctions::WriteTextFile},
    {Id::FilesExtractFile,
     "files",
     "extractFile",
     RT,
     {"sourceFile", "targetFile"},
     &TFilesFunctions::ExtractFile},
    {Id::FoldersDirExists, "folders", "dirExists", Any, {"dirPath"}, &TFoldersFunctions::DirExists},
    {Id::FoldersCreateDir, "folders", "createDir", Any, {"dirPath"}, &TFoldersFunctions::CreateDir},
    {Id::FoldersDeleteDir, "folders", "deleteDir", Any, {"dirPath"}, &TFoldersFunctions::DeleteDir},
    {Id::FoldersListFiles,
     "folders",
     "listFiles",
     Any,
     {"dirPath", "fileMask", "allDirs"},
     &TFoldersFunctions::ListFiles},
    {Id::FoldersGetTempDir, "folders", "getTempDir", Any, {}, &TFoldersFunctions::GetTempDir},
    {Id::FoldersGetUserDocumentsDir,
     "folders",
     "getUserDocumentsDir",
     Any,
     {},
     &TFoldersFunctions::GetUserDocumentsDir},
    {Id::FoldersGetUserDesktopDir,
     "folders",
     "getUserDesktopDir",
     Any,
     {},
     &TFoldersFunctions::GetUserDesktopDir},
    {Id::FoldersGetAppExecutableDir,
     "folders",
     "getAppExecutableDir",
     Any,
     {},
     &TFoldersFunctions::GetAppExecutableDir},
    {Id::FoldersGetAppDataDir,
     "folders",
     "getAppDataDir",
     Any,
     {},
     &TFoldersFunctions::GetAppDataDir},
    // The host decides what closing does; in the designer preview its own handler answers.
    {Id::AppClose, "app", "close", Any, {}, &TAppFunctions::Close},
    {Id::AppInFullscreen, "app", "inFullscreen", Any, {}, &TAppFunctions::InFullscreen},
    {Id::AppEnterFullscreen, "app", "enterFullscreen", RT, {}, &TAppFunctions::EnterFullscreen},
    {Id::AppExitFullscreen, "app", "exitFullscreen", RT, {}, &TAppFunctions::ExitFullscreen},
    {Id::AppGetArgs, "app", "getArgs", RT, {}, &TAppFunctions::GetArgs},
    {Id::AppNavigate, "app", "navigate", Any, {"url"}, &TAppFunctions::Navigate},
    {Id::WindowGetStyle, "window", "getStyle", Any, {}, &TWindowFunctions::GetStyle},
    {Id::WindowSetStyle, "window", "setStyle", RT, {"style"}, &TWindowFunctions::SetStyle},
    {Id::WindowGetState, "window", "getState", RT, {}, &TWindowFunctions::GetState},
    {Id::WindowSetState, "window", "setState", RT, {"state"}, &TWindowFunctions::SetState},
    {Id::WindowGetTitle, "window", "getTitle", Any, {}, &TWindowFunctions::GetTitle},
    {Id::WindowSetTitle, "window", "setTitle", RT, {"title"}, &TWindowFunctions::SetTitle},
    {Id::WindowGetZoom, "window", "getZoom", Any, {}, &TWindowFunctions::GetZoom},
    {Id::WindowSetZoom, "window", "setZoom", Any, {"factor"}, &TWindowFunctions::SetZoom},
    {Id::WindowGetSize, "window", "getSize", RT, {}, &TWindowFunctions::GetSize},
    {Id::WindowSetSize,
     "window",
     "setSize",
     RT,
     {"top", "left", "width", "height"},
     &TWindowFunctions::SetSize},
    {Id::WindowGetBorder, "window", "getBorder", RT, {}, &TWindowFunctions::GetBorder},
    {Id::WindowSetBorder, "window", "setBorder", RT, {"border"}, &TWindowFunctions::SetBorder},
    {Id::ShellExecute,
     "shell",
     "execute",
     Any,
     {"filePath", "arguments"},
     &TShellFunctions::Execute},
    {Id::ShellExplore, "shell", "explore", Any, {"filePath"}, &TShellFunctions::Explore},
    {Id::ShellCommand,
     "shell",
     "command",
     Any,
     {"command", "workingDir", "showWindow"},
     &TShellFunctions::Command},
    {Id::ShellWindows, "shell", "windows", Any, {}, &TShellFunctions::Windows},
    {Id::ThemesGetTheme, "themes", "getTheme", RT, {}, &TThemesFunctions::GetTheme},
    {Id::ThemesGetThemes, "themes", "getThemes", RT, {}, &TThemesFunctions::GetThemes},
    {Id::ThemesSetTheme, "themes", "setTheme", RT, {"name"}, &TThemesFunctions::SetTheme},
    {Id::Base64DecodeToFile,
     "base64",
     "decodeToFile",
     Any,
     {"filePath", "contents"},
     &TBase64Functions::DecodeToFile},
};

// Ascending identifiers make the lookup a binary search and rule out duplicates.
constexpr bool IdsAscend() {
  for (std::size_t i = 1; i < std::size(Functions); ++i) {
    if (Functions[i - 1].IdNumber() >= Functions[i].IdNumber()) return false;
  }
  return true;
}
static_assert(IdsAscend(), "bridge function identifiers must be unique and ascending");

// Every function of the table is served: a row without its handler does not build.
constexpr bool EveryFunctionHasAHandler() {
  for (const TBridgeFunction& function : Functions) {
    if (!function.Handler) return false;
  }
  return true;
}
static_assert(EveryFunctionHasAHandler(), "every bridge function needs its handler");

// The page-side object's groups, in the order it holds them.
constexpr std::string_view Groups[] = {"dialogs", "files",    "folders",  "app",
                                       "window",  "shell",    "themes",   "base64",
                                       "system",  "mainMenu", "registry", "trayMenu"};

QString ToQString(std::string_view Text) {
  return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

bool HasMembers(const TBridgeFunction& Function) { return !Function.Members[0].empty(); }

// One wrapper: "name: function () { return <target>.call(<id>, {}); }".
QString Wrapper(const TBridgeFunction& Function, const QString& Target) {
  const bool withArgs = HasMembers(Function);
  return ToQString(Function.Name) + QStringLiteral(": function (") +
         (withArgs ? QStringLiteral("args") : QString()) + QStringLiteral(") { return ") + Target +
         QStringLiteral(".call(") + QString::number(Function.IdNumber()) + QStringLiteral(", ") +
         (withArgs ? QStringLiteral("args") : QStringLiteral("{}")) + QStringLiteral("); }");
}

}  // namespace

std::span<const TBridgeFunction> TBridgeFunctions::All() { return Functions; }

const TBridgeFunction* TBridgeFunctions::Find(int Id) {
  const auto found = std::lower_bound(
      std::begin(Functions), std::end(Functions), Id,
      [](const TBridgeFunction& Function, int Value) { return Function.IdNumber() < Value; });
  if (found == std::end(Functions) || found->IdNumber() != Id) return nullptr;
  return found;
}

QString TBridgeFunctions::Path(const TBridgeFunction& Function) {
  if (Function.Group.empty()) return ToQString(Function.Name);
  return ToQString(Function.Group) + QLatin1Char('.') + ToQString(Function.Name);
}

QStringList TBridgeFunctions::MemberNames(const TBridgeFunction& Function) {
  QStringList names;
  for (const std::string_view member : Function.Members) {
    if (!member.empty()) names << ToQString(member);
  }
  return names;
}

QString TBridgeFunctions::RuntimeOnlyNotice(const TBridgeFunction& Function) {
  return QStringLiteral("Calls to kvo.%1() works only at runtime.").arg(Path(Function));
}

QStringList TBridgeFunctions::ScriptGroups() {
  QStringList groups;
  for (const std::string_view group : Groups) groups << ToQString(group);
  return groups;
}

QString TBridgeFunctions::WrapperScript() {
  const QString lineEnd = QStringLiteral("\r\n");
  QString script;
  for (const TBridgeFunction& function : Functions) {
    if (function.Group.empty())
      script += QStringLiteral("  ") + Wrapper(function, QStringLiteral("this")) +
                QLatin1Char(',') + lineEnd;
  }
  for (const std::string_view group : Groups) {
    script += QStringLiteral("  ") + ToQString(group) + QStringLiteral(": {") + lineEnd;
    QStringList wrappers;
    for (const TBridgeFunction& function : Functions) {
      if (function.Group == group)
        wrappers << QStringLiteral("    ") + Wrapper(function, QStringLiteral("window.kvo"));
    }
    script += wrappers.join(QLatin1Char(',') + lineEnd) + lineEnd;
    script += QStringLiteral("  },") + lineEnd;
  }
  return script;
}

}  // namespace Lumetra::Browser
