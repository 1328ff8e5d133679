// The functions a page reaches through the script bridge: one table of identifier, group,
// name, runtime-only flag, data members and handler, from which both the host's dispatcher
// (lookup by identifier) and the page-side wrapper functions (window.kvo.<group>.<name>) are
// made. A new function is one row.
//
// Where the handlers live: one file per group under functions/, named after the group
// (functions/AppFunctions.h holds the handlers of kvo.app; functions/KvoFunctions.h those
// directly on window.kvo), each handler a thin static member of that file's class. Every row
// names its handler: a row without one does not build.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <span>
#include <string_view>

namespace Lumetra::Browser {

class TBridgeAnswer;
class TBridgeCall;

// A function's handler: reads what it needs from `Call` and answers it once (TBridgeCall).
using TBridgeHandler = TBridgeAnswer (*)(TBridgeCall& Call);

// The identifier a page sends in a request's `id`.
enum class TBridgeFunctionId : int {
  Hello = 10001,
  IsRuntime = 10002,
  SystemLogoff = 11001,
  SystemReboot = 11002,
  SystemShutdown = 11003,
  SystemMacAddresses = 11004,
  SystemNotification = 11005,
  MainMenuSetItems = 12001,
  MainMenuUpdateItem = 12002,
  RegistryWriteValue = 13001,
  RegistryReadValue = 13002,
  RegistryValueExist = 13003,
  RegistryDeleteValue = 13004,
  RegistryKeyExist = 13005,
  RegistryDeleteKey = 13006,
  TrayMenuShowIcon = 14001,
  TrayMenuHideIcon = 14002,
  TrayMenuSetItems = 14003,
  TrayMenuUpdateItem = 14004,
  DialogsOpenFile = 20001,
  DialogsSaveFile = 20002,
  DialogsSelFolder = 20003,
  FilesFileExists = 30001,
  FilesDeleteFile = 30002,
  FilesWriteTextFile = 30003,
  FilesExtractFile = 30004,
  FoldersDirExists = 40001,
  FoldersCreateDir = 40002,
  FoldersDeleteDir = 40003,
  FoldersListFiles = 40004,
  FoldersGetTempDir = 40005,
  FoldersGetUserDocumentsDir = 40006,
  FoldersGetUserDesktopDir = 40007,
  FoldersGetAppExecutableDir = 40008,
  FoldersGetAppDataDir = 40009,
  AppClose = 50001,
  AppInFullscreen = 50002,
  AppEnterFullscreen = 50003,
  AppExitFullscreen = 50004,
  AppGetArgs = 50005,
  AppNavigate = 50006,
  WindowGetStyle = 60001,
  WindowSetStyle = 60002,
  WindowGetState = 60003,
  WindowSetState = 60004,
  WindowGetTitle = 60005,
  WindowSetTitle = 60006,
  WindowGetZoom = 60007,
  WindowSetZoom = 60008,
  WindowGetSize = 60009,
  WindowSetSize = 60010,
  WindowGetBorder = 60011,
  WindowSetBorder = 60012,
  ShellExecute = 70001,
  ShellExplore = 70002,
  ShellCommand = 70003,
  ShellWindows = 70004,
  ThemesGetTheme = 80001,
  ThemesGetThemes = 80002,
  ThemesSetTheme = 80003,
  Base64DecodeToFile = 90001,
};

// One row of the function table.
struct TBridgeFunction {
  TBridgeFunctionId Id;
  // The object of window.kvo that holds the function ("files"); empty for the two functions
  // directly on window.kvo (hello, isRuntime).
  std::string_view Group;
  std::string_view Name;
  // Acts only in the runtime host; in the designer preview the call shows a notice and gets
  // no reply.
  bool RuntimeOnly;
  // The members of `data` the function reads, in the table's order; unused places are empty.
  std::array<std::string_view, 4> Members;
  // The function's handler (every row has one; checked when the table is built).
  TBridgeHandler Handler = nullptr;

  constexpr int IdNumber() const { return static_cast<int>(Id); }
};

class TBridgeFunctions {
 public:
  TBridgeFunctions() = delete;

  // Every function, by ascending identifier.
  static std::span<const TBridgeFunction> All();
  // The function with the identifier `Id`; none for an identifier the table does not hold.
  static const TBridgeFunction* Find(int Id);
  static const TBridgeFunction* Find(TBridgeFunctionId Id) { return Find(static_cast<int>(Id)); }

  // The function's path under window.kvo: "window.setSize", "hello".
  static QString Path(const TBridgeFunction& Function);
  // The names of the members of `data` the function reads; empty for a function without.
  static QStringList MemberNames(const TBridgeFunction& Function);
  // The notice a runtime-only function shows in the designer preview:
  // "Calls to kvo.window.setSize() works only at runtime." with the function's own path.
  static QString RuntimeOnlyNotice(const TBridgeFunction& Function);

  // The groups in the order the page-side object holds them.
  static QStringList ScriptGroups();
  // The members of the page-side object literal assigned to window.kvo from hello to
  // trayMenu, to be placed after `call` and before `events`: one line per function,
  //   hello: function () { return this.call(10001, {}); },
  //   dialogs: {
  //     openFile: function (args) { return window.kvo.call(20001, args); },
  //     ...
  //   },
  // Functions without data members take no parameter and pass a new empty object; the others
  // pass their one parameter `args` unchanged. The two top-level functions call through
  // `this`, the group functions through window.kvo. Two-space indentation, CR LF after every
  // line, every member of the object literal followed by a comma.
  static QString WrapperScript();
};

}  // namespace Lumetra::Browser
