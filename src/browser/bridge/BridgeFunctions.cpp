/*
 * Holds the one constant table of every bridge function and serves it to the rest of the bridge.
 * Each row gives a function's identifier, group, name, runtime flag, data members with their
 * rules, handler and reference text. Static asserts check the table while it builds: identifiers
 * ascend, every row has a handler and every row and group is documented. Find looks a row up by
 * identifier through a binary search that depends on that ascending order. WrapperScript turns the
 * rows and the group table into the page-side script, whose wrappers send each call with its
 * identifier.
 */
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
// RT and Any fill the flag that follows each row's name. RT is given to the functions that act
// only in a compiled app and Any to those served in both modes. Named constants keep the rows
// readable where a bare true or false would not be.
constexpr bool RT = true;
constexpr bool Any = false;

// A member that reads as `Default` (the empty text unless given) when it is absent or null.
constexpr TBridgeMember Member(std::string_view Name, std::string_view Default = {}) {
  // When `Default` is omitted it is the empty view, so the member reads as the empty text. For
  // example, Member("title", "Open file") reads "Open file" when the page leaves `title` out,
  // while a given empty text still comes through as it is.
  return {Name, TBridgeMemberRule::Optional, Default};
}
// A member without which the call fails with its "Missing ..." answer.
constexpr TBridgeMember Required(std::string_view Name) {
  // No default is given, since a required member never falls back to one. When it is absent, the
  // handler answers the "Missing <name>" failure that the reference texts below list.
  return {Name, TBridgeMemberRule::Required};
}
// A member that keeps the current value when it is absent or null.
constexpr TBridgeMember Current(std::string_view Name) {
  // Used by window.setSize, so that a call with only `width` moves no edge the page did not name.
  // Like Required, it carries no default.
  return {Name, TBridgeMemberRule::Current};
}

// Texts several rows share.
constexpr std::string_view True = "`true`";
constexpr std::string_view MissingFilePath = "`\"Missing filePath\"`";
constexpr std::string_view MissingDirPath = "`\"Missing dirPath\"`";
constexpr std::string_view MissingKey = "`\"Missing registry key.\"`";
// The single-member registry rows (keyExist, deleteKey) can only fail on `key`. The two-member
// rows use MissingKeyOrName, because the group checks `key` before `name`.
constexpr std::string_view MissingKeyOrName =
    "`\"Missing registry key.\"`, then `\"Missing value name.\"`";
// Shared by mainMenu.setItems and trayMenu.setItems, since both build a menu from the same item
// descriptions. Both failures leave the menu empty, not half built.
constexpr std::string_view SetItemsFailures =
    "`\"Missing menu items\"`; `\"Wrong menu items JSON\"` when `items` is not the text of one "
    "array, `\"Wrong menu item JSON\"` for a description that is no object, whose `caption` or "
    "`id` is missing, `null`, an array or an object, or whose `items` is no array: both leave the "
    "menu empty";
constexpr std::string_view UpdateItemFailures =
    "`\"Missing item ID\"`; `\"Wrong item ID\"` for an `id` that is not a whole number or is "
    "`-1`; `\"No menu items\"` while the menu is empty";
// These are the cases where the menu functions end the call without any reply. What they built or
// changed before the failing item stays, so the page must not wait on such a call.
constexpr std::string_view MenuItemUnanswered =
    "an `enabled` that is neither a Boolean nor a number, an `image` that is no text, an image "
    "file that cannot be read, or bytes that are no image (what was built or changed before "
    "stays)";
constexpr std::string_view EndSessionFailures = "the session manager's reason when it refuses";
constexpr std::string_view ChosenFile =
    "a text: the chosen file's full path; `\"\"` when cancelled";

// Rows must stay in ascending identifier order, which IdsAscend enforces and Find relies on. The
// fields are: identifier, group ("" for a function on the page object itself), name, runtime flag,
// members, handler and reference text. Members are packed from the first slot, because HasMembers
// looks only at that one. A row with `.NoReply = true` has no `.Returns`, and every other row must
// have one.
constexpr TBridgeFunction Functions[] = {
    {Id::Hello,
     "",
     "hello",
     Any,
     {},
     &TKvoFunctions::Hello,
     {.Summary = "The version of the program that hosts the page.",
      .Returns = "a text: the product version (`\"2026.10\"`), in both modes"}},
    {Id::IsRuntime,
     "",
     "isRuntime",
     Any,
     {},
     &TKvoFunctions::IsRuntime,
     {.Summary = "Whether the page runs in a compiled app.",
      .Returns = "`true` in a compiled app, `false` in the designer's preview"}},
    {Id::SystemLogoff,
     "system",
     "logoff",
     RT,
     {},
     &TSystemFunctions::Logoff,
     {.Summary = "Ends the user's desktop session through the session manager (systemd-logind), "
                 "which asks every program of the session to stop; none is forced closed.",
      .Returns = "`true` when the session manager took the request",
      .Fails = EndSessionFailures}},
    {Id::SystemReboot,
     "system",
     "reboot",
     RT,
     {},
     &TSystemFunctions::Reboot,
     {.Summary = "Asks the session manager (systemd-logind) to restart the machine; no program "
                 "is forced closed.",
      .Returns = "`true` when the session manager took the request",
      .Fails = EndSessionFailures}},
    {Id::SystemShutdown,
     "system",
     "shutdown",
     RT,
     {},
     &TSystemFunctions::Shutdown,
     {.Summary = "Asks the session manager (systemd-logind) to shut the machine down; no program "
                 "is forced closed.",
      .Returns = "`true` when the session manager took the request",
      .Fails = EndSessionFailures}},
    {Id::SystemMacAddresses,
     "system",
     "macAddresses",
     Any,
     {},
     &TSystemFunctions::MacAddresses,
     {.Summary = "The hardware addresses of the network adapters.",
      .Returns = "an array of texts, one per adapter with an address (all-zero ones left out), in "
                 "the system's order: a kind letter (`E` Ethernet, `W` wireless, `U` any other), "
                 "a comma and six lower-case hexadecimal bytes joined by colons "
                 "(`\"E,00:1a:2b:3c:4d:5e\"`)"}},
    {Id::SystemNotification,
     "system",
     "notification",
     Any,
     {Member("name"), Member("title"), Member("body")},
     &TSystemFunctions::Notification,
     {.Summary = "Shows a desktop notification with the program's name and icon; `body` is shown "
                 "as plain text. A click on it calls `kvo.events.onNotificationClick(name)`.",
      .Returns = "`true` when it was shown; `false` when the desktop has no notification service "
                 "(org.freedesktop.Notifications) or it refused"}},
    {Id::MainMenuSetItems,
     "mainMenu",
     "setItems",
     RT,
     {Required("items")},
     &TMainMenuFunctions::SetItems,
     {.Summary = "Gives the window a menu bar built from `items`, the JSON text "
                 "(`JSON.stringify`) of an array of [menu items](#menu-items). Once `items` is "
                 "given, the window shows the page's menu bar, whatever becomes of the items. A "
                 "menu that has items keeps them when a non-empty array comes: to replace it, "
                 "send `\"[]\"` first.",
      .Returns = True,
      .Fails = SetItemsFailures,
      .Unanswered = MenuItemUnanswered}},
    {Id::MainMenuUpdateItem,
     "mainMenu",
     "updateItem",
     RT,
     {Required("id"), Member("caption"), Member("enabled"), Member("image")},
     &TMainMenuFunctions::UpdateItem,
     {.Summary = "Changes one item of the menu bar: the first item with that `id` (each top-level "
                 "item, then its sub-items, depth first) takes each of `caption`, `enabled` and "
                 "`image` that is not empty.",
      .Returns = "`true`, also when no item has that `id`",
      .Fails = UpdateItemFailures,
      .Unanswered = MenuItemUnanswered}},
    {Id::RegistryWriteValue,
     "registry",
     "writeValue",
     Any,
     {Required("key"), Required("name"), Member("value")},
     &TRegistryFunctions::WriteValue,
     {.Summary = "Writes `value` as the text value `name` of `key`, making the key and the keys "
                 "above it, and replacing a value of that name of any kind.",
      .Returns = "`true`; `false` when the key cannot be opened or made",
      .Fails = MissingKeyOrName,
      .Unanswered = "a write the store refuses after the key was opened"}},
    {Id::RegistryReadValue,
     "registry",
     "readValue",
     Any,
     {Required("key"), Required("name")},
     &TRegistryFunctions::ReadValue,
     {.Summary = "Reads the text value `name` of `key`.",
      .Returns = "a text: the value as stored; `\"\"` for a missing value or a key that cannot be "
                 "opened",
      .Fails = MissingKeyOrName,
      .Unanswered = "a value that is not a text (a number, bytes, a list of texts)"}},
    {Id::RegistryValueExist,
     "registry",
     "valueExist",
     Any,
     {Required("key"), Required("name")},
     &TRegistryFunctions::ValueExist,
     {.Summary = "Whether `key` holds a value `name`.",
      .Returns = "`true` or `false`",
      .Fails = MissingKeyOrName}},
    {Id::RegistryDeleteValue,
     "registry",
     "deleteValue",
     Any,
     {Required("key"), Required("name")},
     &TRegistryFunctions::DeleteValue,
     {.Summary = "Deletes the value `name` of `key`.",
      .Returns = "`true` or `false`: whether the value was there and is gone",
      .Fails = MissingKeyOrName}},
    {Id::RegistryKeyExist,
     "registry",
     "keyExist",
     Any,
     {Required("key")},
     &TRegistryFunctions::KeyExist,
     {.Summary = "Whether `key` exists.", .Returns = "`true` or `false`", .Fails = MissingKey}},
    {Id::RegistryDeleteKey,
     "registry",
     "deleteKey",
     Any,
     {Required("key")},
     &TRegistryFunctions::DeleteKey,
     {.Summary = "Deletes `key` with all its keys and values.",
      .Returns = "`true` or `false`: whether the key was there and is gone (the root key is never "
                 "deleted)",
      .Fails = MissingKey}},
    {Id::TrayMenuShowIcon,
     "trayMenu",
     "showIcon",
     RT,
     {},
     &TTrayMenuFunctions::ShowIcon,
     {.Summary = "Shows the window's icon in the desktop's tray, with the menu of "
                 "`trayMenu.setItems`: a left click on it calls `kvo.events.onTrayIconClick()`, a "
                 "right click opens the menu. While it is shown, `window.setState(\"minimized\")` "
                 "hides the window into the tray. A desktop without a tray shows nothing, and the "
                 "window then never hides.",
      .Returns = "`true`, also where no tray shows the icon"}},
    {Id::TrayMenuHideIcon,
     "trayMenu",
     "hideIcon",
     RT,
     {},
     &TTrayMenuFunctions::HideIcon,
     {.Summary = "Hides the tray icon.", .Returns = True}},
    {Id::TrayMenuSetItems,
     "trayMenu",
     "setItems",
     RT,
     {Required("items")},
     &TTrayMenuFunctions::SetItems,
     {.Summary = "Builds the tray icon's menu from `items`, as `mainMenu.setItems` builds the menu "
                 "bar.",
      .Returns = True,
      .Fails = SetItemsFailures,
      .Unanswered = MenuItemUnanswered}},
    {Id::TrayMenuUpdateItem,
     "trayMenu",
     "updateItem",
     RT,
     {Required("id"), Member("caption"), Member("enabled"), Member("image")},
     &TTrayMenuFunctions::UpdateItem,
     {.Summary = "Changes one item of the tray icon's menu, as `mainMenu.updateItem` changes one "
                 "of the menu bar.",
      .Returns = "`true`, also when no item has that `id`",
      .Fails = UpdateItemFailures,
      .Unanswered = MenuItemUnanswered}},
    {Id::DialogsOpenFile,
     "dialogs",
     "openFile",
     Any,
     {Member("fileName"), Member("title", "Open file"), Member("fileTypes")},
     &TDialogsFunctions::OpenFile,
     {.Summary = "Shows the dialog for opening a file, with `fileName` filled in. `fileTypes` "
                 "filters the list: pairs of a display name and a mask joined by `|`, separated "
                 "by `;` (`\"Text files|*.txt;All files|*.*\"`); a piece without exactly one `|` "
                 "is left out. The dialog is modal: the page's other calls are answered while it "
                 "is open.",
      .Returns = ChosenFile}},
    {Id::DialogsSaveFile,
     "dialogs",
     "saveFile",
     Any,
     {Member("fileName"), Member("title", "Save file"), Member("fileTypes"),
      Member("overwritePrompt", "false")},
     &TDialogsFunctions::SaveFile,
     {.Summary = "Shows the dialog for saving a file, as `dialogs.openFile` shows its own; with "
                 "`overwritePrompt` `true` it asks before an existing file is taken.",
      .Returns = ChosenFile,
      .Unanswered = "an `overwritePrompt` other than `true` and `false` (Booleans or texts)"}},
    {Id::DialogsSelFolder,
     "dialogs",
     "selFolder",
     Any,
     {Member("title", "Save file")},
     &TDialogsFunctions::SelFolder,
     {.Summary = "Shows the folder dialog. It is modal; the page's other calls are answered while "
                 "it is open.",
      .Returns = "a text: the chosen folder's path, ending with `/`; `\"\"` when cancelled"}},
    {Id::FilesFileExists,
     "files",
     "fileExists",
     Any,
     {Required("filePath")},
     &TFilesFunctions::FileExists,
     {.Summary = "Whether a file (not a folder) is there; a link is followed.",
      .Returns = "`true` or `false`",
      .Fails = MissingFilePath}},
    {Id::FilesDeleteFile,
     "files",
     "deleteFile",
     Any,
     {Required("filePath")},
     &TFilesFunctions::DeleteFile,
     {.Summary = "Deletes a file for good. A link is deleted itself, never what it leads to; a "
                 "file without its owner's write right is kept; a file in use is deleted.",
      .Returns = "`true` or `false`: whether it was deleted (`false` for a missing path and a "
                 "folder)",
      .Fails = MissingFilePath}},
    {Id::FilesWriteTextFile,
     "files",
     "writeTextFile",
     Any,
     {Required("filePath"), Member("contents")},
     &TFilesFunctions::WriteTextFile,
     {.Summary = "Creates or replaces a text file: the UTF-8 byte order mark, then every line of "
                 "`contents` followed by CR LF (a line ends at CR, LF or CR LF; a last line end "
                 "adds no empty line). The folders above it are made. The file is replaced as a "
                 "whole: a failed write leaves the old one as it was.",
      .Returns = True,
      .Fails = "`\"Missing filePath\"`; a `contents` given as an array or an object (nothing is "
               "made then): `\"the member contents is an array or an object, not a text\"`; a "
               "file that cannot be written: `\"Cannot write the file ...\"` with the reason"}},
    {Id::FilesExtractFile,
     "files",
     "extractFile",
     RT,
     {Required("sourceFile"), Required("targetFile")},
     &TFilesFunctions::ExtractFile,
     {.Summary = "Writes one of the app's own files, as the compiled app carries it, to "
                 "`targetFile`. `sourceFile` is the file's path in the app folder after a `/` "
                 "(`\"/data/list.json\"`); `targetFile` is used as given (a relative one lies in "
                 "the current folder, not in the app's). The target is replaced only by the whole "
                 "file.",
      .Returns = True,
      .Fails = "`\"Missing sourceFile\"`, then `\"Missing targetFile\"`; `\"File not found\"` when "
               "the app has no such file; a target that cannot be written (a folder, or its "
               "folder missing): `\"Cannot write the file ...\"` with the reason; a file of the "
               "app that cannot be read: the reason (`\"The archive entry ... is damaged\"`)"}},
    {Id::FoldersDirExists,
     "folders",
     "dirExists",
     Any,
     {Required("dirPath")},
     &TFoldersFunctions::DirExists,
     {.Summary = "Whether a folder is there; a link is followed.",
      .Returns = "`true` or `false`",
      .Fails = MissingDirPath}},
    {Id::FoldersCreateDir,
     "folders",
     "createDir",
     Any,
     {Required("dirPath")},
     &TFoldersFunctions::CreateDir,
     {.Summary = "Makes one folder; missing folders above it are not made.",
      .Returns = "`true` when the folder is there (made now or before), else `false`",
      .Fails = MissingDirPath}},
    {Id::FoldersDeleteDir,
     "folders",
     "deleteDir",
     Any,
     {Required("dirPath")},
     &TFoldersFunctions::DeleteDir,
     {.Summary = "Deletes a folder with everything in it, for good; a link inside is removed, "
                 "never what it leads to. Given a file, it deletes the file.",
      .Returns = "`true` or `false`: whether everything could be deleted",
      .Fails = MissingDirPath}},
    {Id::FoldersListFiles,
     "folders",
     "listFiles",
     Any,
     {Required("dirPath"), Required("fileMask"), Required("allDirs")},
     &TFoldersFunctions::ListFiles,
     {.Summary = "Lists the files whose names match `fileMask` (`*` any run of characters, `?` "
                 "one character, `[a-c]` one of a set, `[!a-c]` one not in it; letter case "
                 "ignored; `*.*` every name) in the order the file system gives. With `allDirs` "
                 "`true` (any letter case, or the Boolean) the files of the sub-folders too, each "
                 "folder's where it is met; links to folders are not entered.",
      .Returns = "an array of texts: the files' paths, the folder's path as resolved followed by "
                 "the names",
      .Fails = "`\"Missing dirPath\"`, `\"Missing fileMask\"`, `\"Missing allDirs\"`; `\"The "
               "specified folder does not exist.\"`",
      .Unanswered = "a mask that cannot be read (an unclosed `[`, or a `/` in it)"}},
    {Id::FoldersGetTempDir,
     "folders",
     "getTempDir",
     Any,
     {},
     &TFoldersFunctions::GetTempDir,
     {.Summary = "The user's temporary folder (`$TMPDIR`, else `/tmp`).",
      .Returns = "a text: the folder's path, ending with `/`"}},
    {Id::FoldersGetUserDocumentsDir,
     "folders",
     "getUserDocumentsDir",
     Any,
     {},
     &TFoldersFunctions::GetUserDocumentsDir,
     {.Summary = "The user's documents folder (the desktop's XDG user folder, else "
                 "`~/Documents`).",
      .Returns = "a text: the folder's path, ending with `/`; `\"\"` when the home folder is not "
                 "known"}},
    {Id::FoldersGetUserDesktopDir,
     "folders",
     "getUserDesktopDir",
     Any,
     {},
     &TFoldersFunctions::GetUserDesktopDir,
     {.Summary = "The user's desktop folder (the desktop's XDG user folder, else `~/Desktop`).",
      .Returns = "a text: the folder's path, ending with `/`; `\"\"` when the home folder is not "
                 "known"}},
    {Id::FoldersGetAppExecutableDir,
     "folders",
     "getAppExecutableDir",
     Any,
     {},
     &TFoldersFunctions::GetAppExecutableDir,
     {.Summary = "The folder of the running program: the compiled app's, or in the preview the "
                 "designer's.",
      .Returns = "a text: the folder's path, ending with `/`"}},
    {Id::FoldersGetAppDataDir,
     "folders",
     "getAppDataDir",
     Any,
     {},
     &TFoldersFunctions::GetAppDataDir,
     {.Summary = "The user's application data folder (`$XDG_CONFIG_HOME`, else `~/.config`).",
      .Returns = "a text: the folder's path, ending with `/`; `\"\"` when the home folder is not "
                 "known"}},
    // The host decides what closing does; in the designer preview its own handler answers.
    {Id::AppClose,
     "app",
     "close",
     Any,
     {},
     &TAppFunctions::Close,
     {.Summary = "Closes the app. A compiled app's window closes at once and the app ends; the "
                 "designer's preview shows the notice \"Calls to kvo.app.close() works only at "
                 "runtime.\" instead.",
      .NoReply = true}},
    {Id::AppInFullscreen,
     "app",
     "inFullscreen",
     Any,
     {},
     &TAppFunctions::InFullscreen,
     {.Summary = "Whether the app is in full screen (it started so, or `app.enterFullscreen` put "
                 "it there).",
      .Returns = "`true` or `false`"}},
    {Id::AppEnterFullscreen,
     "app",
     "enterFullscreen",
     RT,
     {},
     &TAppFunctions::EnterFullscreen,
     {.Summary = "Out of full screen, takes the window's border away and maximizes it; in full "
                 "screen, does nothing.",
      .NoReply = true}},
    {Id::AppExitFullscreen,
     "app",
     "exitFullscreen",
     RT,
     {},
     &TAppFunctions::ExitFullscreen,
     {.Summary = "In full screen, makes the window normal again with the border of the app's "
                 "`WindowBorder` setting, whatever `window.setBorder` set before; out of full "
                 "screen, does nothing.",
      .NoReply = true}},
    {Id::AppGetArgs,
     "app",
     "getArgs",
     RT,
     {},
     &TAppFunctions::GetArgs,
     {.Summary = "The app's command line.",
      .Returns = "an array of texts: the program file's path, then the arguments"}},
    {Id::AppNavigate,
     "app",
     "navigate",
     Any,
     {Required("url")},
     &TAppFunctions::Navigate,
     {.Summary = "Opens `url` in the app's browser, also while the window is hidden in the tray. "
                 "The address is not checked: the browser's rules for the app's pages apply (a "
                 "page of another origin gets no `window.kvo`).",
      .Returns = True,
      .Fails = "`\"Missing url\"`"}},
    {Id::WindowGetStyle,
     "window",
     "getStyle",
     Any,
     {},
     &TWindowFunctions::GetStyle,
     {.Summary = "Whether the window stays on top; in the preview, of the designer's window.",
      .Returns = "a text: `\"ontop\"` or `\"normal\"`"}},
    {Id::WindowSetStyle,
     "window",
     "setStyle",
     RT,
     {Member("style", "normal")},
     &TWindowFunctions::SetStyle,
     {.Summary = "Keeps the window on top for exactly `\"ontop\"`; any other text makes it a "
                 "normal window.",
      .Returns = True}},
    {Id::WindowGetState,
     "window",
     "getState",
     RT,
     {},
     &TWindowFunctions::GetState,
     {.Summary = "The window's state.",
      .Returns = "a text: `\"normal\"`, `\"minimized\"` or `\"maximized\"`"}},
    {Id::WindowSetState,
     "window",
     "setState",
     RT,
     {Member("state", "normal")},
     &TWindowFunctions::SetState,
     {.Summary = "Makes the window `\"normal\"`, `\"minimized\"` or `\"maximized\"` (exactly these "
                 "words; any other text changes nothing). While the tray icon is shown, "
                 "`\"minimized\"` hides the window into the tray and the others show it in "
                 "front; where no tray shows the icon, the window is only minimized.",
      .Returns = True}},
    {Id::WindowGetTitle,
     "window",
     "getTitle",
     Any,
     {},
     &TWindowFunctions::GetTitle,
     {.Summary = "The window's caption; in the preview, the designer's.", .Returns = "a text"}},
    {Id::WindowSetTitle,
     "window",
     "setTitle",
     RT,
     {Member("title")},
     &TWindowFunctions::SetTitle,
     {.Summary = "Sets the window's caption.", .Returns = True}},
    {Id::WindowGetZoom,
     "window",
     "getZoom",
     Any,
     {},
     &TWindowFunctions::GetZoom,
     {.Summary = "The zoom factor of the app's browser.",
      .Returns = "a text: the factor in decimals with `.` (`\"1\"`, `\"1.25\"`)"}},
    {Id::WindowSetZoom,
     "window",
     "setZoom",
     Any,
     {Member("factor")},
     &TWindowFunctions::SetZoom,
     {.Summary = "Sets the zoom factor of the app's browser to `factor`, a decimal number with `.` "
                 "(an exponent allowed); a factor the engine cannot use (outside 0.25 to 5, or not "
                 "finite) leaves the zoom as it is. Any other text (`\"1,5\"`, none) sets the zoom "
                 "back to 1.",
      .Returns = "`true` when `factor` is a number, else `false`"}},
    {Id::WindowGetSize,
     "window",
     "getSize",
     RT,
     {},
     &TWindowFunctions::GetSize,
     {.Summary = "The window's place and size; they include the window manager's frame once it "
                 "has framed the window.",
      .Returns = "an object `{top, left, width, height}` of whole numbers"}},
    {Id::WindowSetSize,
     "window",
     "setSize",
     RT,
     {Current("top"), Current("left"), Current("width"), Current("height")},
     &TWindowFunctions::SetSize,
     {.Summary = "Moves and sizes the window in one step. Each member is read as a whole number, "
                 "its sign and leading digits (`\"640.5\"` is 640, `\"abc\"` is 0); the window's "
                 "size limits apply.",
      .Returns = True}},
    {Id::WindowGetBorder,
     "window",
     "getBorder",
     RT,
     {},
     &TWindowFunctions::GetBorder,
     {.Summary = "The window's border.",
      .Returns = "a text: `\"none\"`, `\"single\"`, `\"sizeable\"`, `\"dialog\"`, "
                 "`\"toolwindow\"` or `\"sizetoolwindow\"`"}},
    {Id::WindowSetBorder,
     "window",
     "setBorder",
     RT,
     {Member("border", "sizeable")},
     &TWindowFunctions::SetBorder,
     {.Summary = "Gives the window the border one of the words of `window.getBorder` names "
                 "(letter case counts); any other text changes nothing. A single or dialog "
                 "border, and a tool window, keep the window's size fixed.",
      .NoReply = true}},
    {Id::ShellExecute,
     "shell",
     "execute",
     Any,
     {Required("filePath"), Member("arguments")},
     &TShellFunctions::Execute,
     {.Summary = "Starts a program with `arguments`, split as a command line is, or opens a "
                 "document, folder or address with its usual program (xdg-open). `filePath` is "
                 "used as given (a relative one against the current folder, not the app's).",
      .Returns = True,
      .Fails = "`\"Missing filePath\"`; the system's reason (`\"No such file or directory\"`)"}},
    {Id::ShellExplore,
     "shell",
     "explore",
     Any,
     {Required("filePath")},
     &TShellFunctions::Explore,
     {.Summary = "Shows the file selected in the file manager (over D-Bus), else opens its "
                 "folder.",
      .Returns = True,
      .Fails = "`\"Missing filePath\"`; the system's reason"}},
    {Id::ShellCommand,
     "shell",
     "command",
     Any,
     {Required("command"), Member("workingDir"), Member("showWindow", "false")},
     &TShellFunctions::Command,
     {.Summary = "Runs `command` with `/bin/sh -c` in `workingDir` (the current folder when "
                 "empty), its standard input empty, and waits until `sh` ends: the page's other "
                 "calls wait too, and what a background child writes later is lost. `showWindow` "
                 "has no effect: commands get no console window.",
      .Returns = "a text: what the command wrote to its standard output and standard error, read "
                 "as UTF-8 (lines end with LF); `\"\"` when it cannot be started",
      .Fails = "`\"Missing command\"`"}},
    {Id::ShellWindows,
     "shell",
     "windows",
     Any,
     {},
     &TShellFunctions::Windows,
     {.Summary = "The titles of the desktop's top-level windows (an X11 list: none on a display "
                 "without one).",
      .Returns = "an array of texts, blank titles left out"}},
    {Id::ThemesGetTheme,
     "themes",
     "getTheme",
     RT,
     {},
     &TThemesFunctions::GetTheme,
     {.Summary = "The theme in use.",
      .Returns = "a text: the theme's name (`\"Windows\"` is the system's own look)"}},
    {Id::ThemesGetThemes,
     "themes",
     "getThemes",
     RT,
     {},
     &TThemesFunctions::GetThemes,
     {.Summary = "Every theme the app can take.",
      .Returns = "an array of texts: the names, in alphabetical order with letter case ignored"}},
    {Id::ThemesSetTheme,
     "themes",
     "setTheme",
     RT,
     {Member("name")},
     &TThemesFunctions::SetTheme,
     {.Summary = "Restyles the app's windows with the theme `name`, without a message.",
      .Returns = "`true` when the theme in use is then named exactly `name`; `false` for a name "
                 "of no theme, which changes nothing"}},
    {Id::Base64DecodeToFile,
     "base64",
     "decodeToFile",
     Any,
     {Required("filePath"), Member("contents")},
     &TBase64Functions::DecodeToFile,
     {.Summary = "Decodes `contents`, standard Base64 (`+` and `/`, padded with `=`; line breaks "
                 "are skipped), and replaces the file with the bytes, making the folders above "
                 "it; an empty `contents` makes an empty file. The file is replaced as a whole: a "
                 "failed write leaves the old one as it was.",
      .Returns = True,
      .Fails = "`\"Missing filePath\"`; `\"The contents are not valid Base64.\"`; a `contents` "
               "given as an array or an object: `\"the member contents is an array or an "
               "object, not a text\"`; a file that cannot be written: `\"Cannot write the file "
               "...\"` with the reason"}},
};

// Ascending identifiers make the lookup a binary search and rule out duplicates.
constexpr bool IdsAscend() {
  // The loop compares each row with the one before it, so a table of zero or one row passes. For
  // example, the identifiers 3, 5, 5 fail at i = 2, because 5 >= 5; `>=` rejects a duplicate as
  // well as a step back.
  for (std::size_t i = 1; i < std::size(Functions); ++i) {
    if (Functions[i - 1].IdNumber() >= Functions[i].IdNumber()) return false;
  }
  return true;
}
// The build stops when a row is inserted out of order or repeats an identifier. This guarantees
// the sorted table that the binary search in Find needs.
static_assert(IdsAscend(), "bridge function identifiers must be unique and ascending");

// Every function of the table is served: a row without its handler does not build.
constexpr bool EveryFunctionHasAHandler() {
  for (const TBridgeFunction& function : Functions) {
    // A null handler pointer fails the check. This way a row added before its handler exists
    // cannot reach the dispatcher.
    if (!function.Handler) return false;
  }
  return true;
}
static_assert(EveryFunctionHasAHandler(), "every bridge function needs its handler");

// Every function is told of in the reference, and says what it answers unless it never does.
constexpr bool EveryFunctionIsDocumented() {
  for (const TBridgeFunction& function : Functions) {
    // `Returns.empty() != NoReply` demands a Returns text exactly when the function replies. For
    // app.close, NoReply is true and Returns is empty, so true != true is false and the row
    // passes. A no-reply row that also had a Returns text would give false != true and fail.
    if (function.Doc.Summary.empty() || function.Doc.Returns.empty() != function.Doc.NoReply)
      return false;
  }
  return true;
}
static_assert(EveryFunctionIsDocumented(),
              "every bridge function needs its summary, and its answer unless it never replies");

// The page-side object's groups, in the order it holds them.
constexpr TBridgeGroup GroupTable[] = {
    {"dialogs",
     "The desktop's file and folder dialogs (Qt's, or the desktop's own where Qt's platform theme "
     "gives them)."},
    {"files",
     "Files on the user's machine, found by the [path rule](#paths), and the app's own files."},
    {"folders",
     "Folders on the user's machine, found by the [path rule](#paths), and the user's standard "
     "folders. Every folder answered ends with `/`."},
    {"app", "The app as a whole: closing, full screen, its command line and navigation."},
    {"window",
     "The app's window: stacking, state, caption, zoom, place, size and border. In the "
     "designer's preview the functions that act in it answer for the designer's own window."},
    {"shell",
     "Programs, the file manager, console commands and the desktop's windows, on the user's own "
     "machine."},
    {"themes", "The visual theme of the app's windows."},
    {"base64", "Binary files written from Base64 text."},
    {"system", "The user's session, the network adapters and desktop notifications."},
    {"mainMenu", "The window's menu bar, built from [menu items](#menu-items)."},
    {"registry",
     "Text values in the current user's registry, a store of Lumetra's own "
     "(`$XDG_CONFIG_HOME/lumetra-registry/HKEY_CURRENT_USER.json`) that every app of the user "
     "shares. `key` is a key path with backslashes (`\"Software\\\\MyApp\"` in a script), `name` "
     "a value's name; letter case does not count in either. The required members are checked in "
     "the order `key`, `name`."},
    {"trayMenu",
     "The window's icon in the desktop's tray and its menu, built from [menu items](#menu-items)."},
};

// Every group is told of in the reference.
constexpr bool EveryGroupIsDocumented() {
  // Only the summaries are checked: an empty group name would still pass.
  for (const TBridgeGroup& group : GroupTable) {
    if (group.Summary.empty()) return false;
  }
  return true;
}
static_assert(EveryGroupIsDocumented(), "every bridge group needs its summary");

// The table's texts are taken byte for byte as Latin-1. The size is passed explicitly because a
// string_view need not end with a null character.
QString ToQString(std::string_view Text) {
  return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Unused member slots are empty, so an empty first slot means the function takes no members.
// Hello's `{}` gives false, and window.setSize's four Current members give true.
bool HasMembers(const TBridgeFunction& Function) { return !Function.Members[0].Empty(); }

// One wrapper: "name: function () { return <target>.call(<id>, {}); }".
QString Wrapper(const TBridgeFunction& Function, const QString& Target) {
  // One flag decides both the parameter and the argument. A function without members always sends
  // `{}`, so whatever the page passes it is dropped before the call.
  const bool withArgs = HasMembers(Function);
  return ToQString(Function.Name) + QStringLiteral(": function (") +
         (withArgs ? QStringLiteral("args") : QString()) + QStringLiteral(") { return ") + Target +
         QStringLiteral(".call(") + QString::number(Function.IdNumber()) + QStringLiteral(", ") +
         (withArgs ? QStringLiteral("args") : QStringLiteral("{}")) + QStringLiteral("); }");
}

}  // namespace

// The span views the static table, so it stays valid for the whole program and needs no copy.
std::span<const TBridgeFunction> TBridgeFunctions::All() { return Functions; }

// Views the group table in its declared order, the same order WrapperScript follows.
std::span<const TBridgeGroup> TBridgeFunctions::Groups() { return GroupTable; }

// Returns the row with identifier `Id`, or null when there is none. The lower bound is the first
// row whose identifier is not below `Id`.
const TBridgeFunction* TBridgeFunctions::Find(int Id) {
  const auto found = std::lower_bound(
      std::begin(Functions), std::end(Functions), Id,
      [](const TBridgeFunction& Function, int Value) { return Function.IdNumber() < Value; });
  // The lower bound may land on a larger identifier or past the end. With the identifiers 1, 2, 4,
  // Id 3 lands on 4 and Id 9 on the end, and both give null. Negative or unknown identifiers from
  // the page end here too.
  if (found == std::end(Functions) || found->IdNumber() != Id) return nullptr;
  return found;
}

QString TBridgeFunctions::Path(const TBridgeFunction& Function) {
  // A groupless function's path is its bare name ("hello"). A grouped one joins group and name
  // with a dot ("window.setSize"), which is the form Path and the notices use.
  if (Function.Group.empty()) return ToQString(Function.Name);
  return ToQString(Function.Group) + QLatin1Char('.') + ToQString(Function.Name);
}

QStringList TBridgeFunctions::MemberNames(const TBridgeFunction& Function) {
  QStringList names;
  // Empty slots are skipped, so the list holds only the declared members, in the row's order.
  // Hello gives an empty list.
  for (const TBridgeMember& member : Function.Members) {
    if (!member.Empty()) names << ToQString(member.Name);
  }
  return names;
}

QString TBridgeFunctions::RuntimeOnlyNotice(const TBridgeFunction& Function) {
  // The function's path fills %1. For app.close this gives "Calls to kvo.app.close() works only at
  // runtime.", which is the notice the row's reference text quotes.
  return QStringLiteral("Calls to kvo.%1() works only at runtime.").arg(Path(Function));
}

QStringList TBridgeFunctions::ScriptGroups() {
  QStringList groups;
  // The names come in GroupTable order, without functions, so the list matches the nested objects
  // that WrapperScript writes.
  for (const TBridgeGroup& group : GroupTable) groups << ToQString(group.Name);
  return groups;
}

// Builds the body of the page object's literal, not a whole statement. Groupless wrappers come
// first, then one nested object per group. Every line ends with CR LF.
QString TBridgeFunctions::WrapperScript() {
  const QString lineEnd = QStringLiteral("\r\n");
  QString script;
  for (const TBridgeFunction& function : Functions) {
    // Groupless wrappers are called as methods of the object itself (kvo.hello()), so `this` is
    // that object and reaches its `call`. Each of them is followed by a comma, because the groups
    // come after.
    if (function.Group.empty())
      script += QStringLiteral("  ") + Wrapper(function, QStringLiteral("this")) +
                QLatin1Char(',') + lineEnd;
  }
  // Inside a group object, `this` would be the group rather than the object with `call`. That is
  // why these wrappers go through window.kvo instead.
  for (const TBridgeGroup& group : GroupTable) {
    script += QStringLiteral("  ") + ToQString(group.Name) + QStringLiteral(": {") + lineEnd;
    QStringList wrappers;
    for (const TBridgeFunction& function : Functions) {
      // The comparison uses the exact text of the group name. This makes each group collect only
      // the rows that name it, in table order.
      if (function.Group == group.Name)
        wrappers << QStringLiteral("    ") + Wrapper(function, QStringLiteral("window.kvo"));
    }
    // Commas go between the wrappers but not after the last one. Two wrappers a and b give "
    // a,\r\n    b\r\n", and a group with no rows gives a blank line inside its braces.
    script += wrappers.join(QLatin1Char(',') + lineEnd) + lineEnd;
    // Every group block, the last one included, ends with "},". The text therefore ends with a
    // comma, which an object literal allows before its closing brace.
    script += QStringLiteral("  },") + lineEnd;
  }
  return script;
}

}  // namespace Lumetra::Browser
