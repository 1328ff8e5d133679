// The functions a page reaches through the script bridge: one table of identifier, group,
// name, runtime-only flag, data members, handler and what the function answers, from which the
// host's dispatcher (lookup by identifier), the page-side wrapper functions
// (window.kvo.<group>.<name>) and the reference for app authors (docs/bridge.md,
// TBridgeReference) are made. A new function is one row.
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

// How a function reads one member of `data` when the page leaves it out (absent or null).
enum class TBridgeMemberRule {
  // It reads as the member's default (the empty text unless the row names one).
  Optional,
  // Absent, null or empty, it makes the call fail with the function's "Missing ..." answer.
  Required,
  // It keeps what the member sets as it is now (window.setSize: the current top, left, ...).
  Current,
};

// One member of `data` a function reads.
struct TBridgeMember {
  std::string_view Name;
  TBridgeMemberRule Rule = TBridgeMemberRule::Optional;
  // What an optional member reads as when it is absent or null, as the handler reads it
  // ("Open file", "false"); empty for the empty text.
  std::string_view Default = {};

  constexpr bool Empty() const { return Name.empty(); }
};

// What a function does and answers, in the words of the reference for app authors: Markdown
// text whose only markup is `code` spans and links to the reference's own sections
// ("[menu items](#menu-items)"). The handler is the behaviour; these say it.
struct TBridgeFunctionDoc {
  // What the function does, in a sentence or a few.
  std::string_view Summary;
  // What its promise resolves with; empty for a function that never replies.
  std::string_view Returns = {};
  // The texts its promise is rejected with; empty for none.
  std::string_view Fails = {};
  // When the call ends without a reply, besides the rules every function shares (a member
  // given as an array or an object, the designer preview for a runtime-only function).
  std::string_view Unanswered = {};
  // The function never replies by design: the page's promise stays pending.
  bool NoReply = false;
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
  std::array<TBridgeMember, 4> Members;
  // The function's handler (every row has one; checked when the table is built).
  TBridgeHandler Handler = nullptr;
  // What the reference says of it (every row has a summary; checked when the table is built).
  TBridgeFunctionDoc Doc = {};

  constexpr int IdNumber() const { return static_cast<int>(Id); }
};

// One object of window.kvo that holds functions.
struct TBridgeGroup {
  std::string_view Name;
  // What its functions are for, in the reference (Markdown as TBridgeFunctionDoc).
  std::string_view Summary;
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

  // The groups in the order the page-side object holds them, and their names.
  static std::span<const TBridgeGroup> Groups();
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
