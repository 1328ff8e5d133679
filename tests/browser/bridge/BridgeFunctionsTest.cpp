// The bridge's function table: every function once, its members and runtime-only flag, and
// the page-side wrappers generated from it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include "browser/bridge/BridgeFunctions.h"
#include "support/TestSupport.h"

using Lumetra::Browser::TBridgeFunction;
using Lumetra::Browser::TBridgeFunctionId;
using Lumetra::Browser::TBridgeFunctions;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::RunProgram;
using Lumetra::Tests::WriteFileBytes;

// Checks the table as a whole: 61 entries, no identifier or dotted path given twice, lookup by
// number returning the very entry in the table, every identifier within the bounds, and how many
// functions each group holds.
TEST(BridgeFunctionTable, EveryFunctionOnceWithItsGroup) {
  const std::span<const TBridgeFunction> all = TBridgeFunctions::All();
  // This count must equal the sum of the per-group counts below (2+5+2+6+4+3+4+9+6+12+4+3+1 = 61),
  // so a new function changes both places.
  EXPECT_EQ(all.size(), 61u);
  QSet<int> ids;
  QSet<QString> paths;
  QMap<QString, int> perGroup;
  for (const TBridgeFunction& function : all) {
    // The check comes before the insert, so the second occurrence of a number is the one that
    // fails, and the message names that number.
    EXPECT_FALSE(ids.contains(function.IdNumber())) << function.IdNumber();
    ids.insert(function.IdNumber());
    const QString path = TBridgeFunctions::Path(function);
    EXPECT_FALSE(paths.contains(path)) << path.toStdString();
    paths.insert(path);
    // Group is a view without a terminator, so it is converted with its explicit length; an empty
    // group (the top-level functions) gives an empty string, which compares equal to the QString()
    // key in the expected map.
    ++perGroup[QString::fromLatin1(function.Group.data(), qsizetype(function.Group.size()))];
    // Compares addresses, so Find must hand back a pointer into the table itself, not to some
    // other entry with the same number.
    EXPECT_EQ(TBridgeFunctions::Find(function.IdNumber()), &function);
    // Identifiers run in thousands per group: 1xxxx for the top level, system, menus,
    // registry and tray; then one ten-thousand per group.
    EXPECT_GE(function.IdNumber(), 10001);
    // These bounds only fence the range; the gaps inside it are probed after the loop.
    EXPECT_LE(function.IdNumber(), 90001);
  }
  // QMap equality compares keys and counts together, so a misspelt, missing or extra group fails
  // here just as a wrong count does.
  const QMap<QString, int> expected = {
      {QString(), 2},
      {QStringLiteral("system"), 5},
      {QStringLiteral("mainMenu"), 2},
      {QStringLiteral("registry"), 6},
      {QStringLiteral("trayMenu"), 4},
      {QStringLiteral("dialogs"), 3},
      {QStringLiteral("files"), 4},
      {QStringLiteral("folders"), 9},
      {QStringLiteral("app"), 6},
      {QStringLiteral("window"), 12},
      {QStringLiteral("shell"), 4},
      {QStringLiteral("themes"), 3},
      {QStringLiteral("base64"), 1},
  };
  // The expected map lists groups in the order the identifiers run, but QMap sorts its keys, so
  // that order does not matter for this comparison.
  EXPECT_EQ(perGroup, expected);
  // The probes sit on the edges: 0 and 1, 10000 just below hello, 10003 just past the two
  // top-level functions, 11006 just past system's five, 12000 a group's zero slot, 40010 past
  // folders' nine, 60013 past window's twelve, 90002 past base64's one, the top of the range and a
  // negative number.
  for (const int missing : {0, 1, 10000, 10003, 11006, 12000, 40010, 60013, 90002, 99999, -10001})
    EXPECT_EQ(TBridgeFunctions::Find(missing), nullptr) << missing;
}

// Spot checks one function per group through the lookup by enum, comparing its number, dotted path
// and member names.
TEST(BridgeFunctionTable, SpotChecksOfIdentifiersAndMembers) {
  struct TCase {
    TBridgeFunctionId Id;
    int Number;
    QString Path;
    QStringList Members;
  };
  const TCase cases[] = {
      {TBridgeFunctionId::Hello, 10001, QStringLiteral("hello"), {}},
      {TBridgeFunctionId::IsRuntime, 10002, QStringLiteral("isRuntime"), {}},
      {TBridgeFunctionId::SystemNotification,
       11005,
       QStringLiteral("system.notification"),
       {QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("body")}},
      {TBridgeFunctionId::TrayMenuUpdateItem,
       14004,
       QStringLiteral("trayMenu.updateItem"),
       {QStringLiteral("id"), QStringLiteral("caption"), QStringLiteral("enabled"),
        QStringLiteral("image")}},
      {TBridgeFunctionId::DialogsSaveFile,
       20002,
       QStringLiteral("dialogs.saveFile"),
       {QStringLiteral("fileName"), QStringLiteral("title"), QStringLiteral("fileTypes"),
        QStringLiteral("overwritePrompt")}},
      {TBridgeFunctionId::FilesWriteTextFile,
       30003,
       QStringLiteral("files.writeTextFile"),
       {QStringLiteral("filePath"), QStringLiteral("contents")}},
      {TBridgeFunctionId::FoldersListFiles,
       40004,
       QStringLiteral("folders.listFiles"),
       {QStringLiteral("dirPath"), QStringLiteral("fileMask"), QStringLiteral("allDirs")}},
      {TBridgeFunctionId::AppNavigate,
       50006,
       QStringLiteral("app.navigate"),
       {QStringLiteral("url")}},
      {TBridgeFunctionId::WindowSetSize,
       60010,
       QStringLiteral("window.setSize"),
       {QStringLiteral("top"), QStringLiteral("left"), QStringLiteral("width"),
        QStringLiteral("height")}},
      {TBridgeFunctionId::ShellCommand,
       70003,
       QStringLiteral("shell.command"),
       {QStringLiteral("command"), QStringLiteral("workingDir"), QStringLiteral("showWindow")}},
      {TBridgeFunctionId::ThemesSetTheme,
       80003,
       QStringLiteral("themes.setTheme"),
       {QStringLiteral("name")}},
      {TBridgeFunctionId::Base64DecodeToFile,
       90001,
       QStringLiteral("base64.decodeToFile"),
       {QStringLiteral("filePath"), QStringLiteral("contents")}},
  };
  for (const TCase& c : cases) {
    // This is the Find overload taking the enum, unlike the numeric Find used in the test above.
    const TBridgeFunction* function = TBridgeFunctions::Find(c.Id);
    // ASSERT ends the test on a miss, because the lines below dereference the pointer.
    ASSERT_NE(function, nullptr) << c.Number;
    EXPECT_EQ(function->IdNumber(), c.Number);
    EXPECT_EQ(TBridgeFunctions::Path(*function), c.Path);
    // The member lists are compared in order, so reordering a function's members fails here; an
    // empty list means the function takes no members.
    EXPECT_EQ(TBridgeFunctions::MemberNames(*function), c.Members) << c.Number;
  }
}

// The set of functions flagged as runtime-only must be exactly this list, and the notice text is
// built from the function's path.
TEST(BridgeFunctionTable, RuntimeOnlyFunctionsAndTheirNotice) {
  const QSet<QString> runtimeOnly = {
      QStringLiteral("system.logoff"),       QStringLiteral("system.reboot"),
      QStringLiteral("system.shutdown"),     QStringLiteral("mainMenu.setItems"),
      QStringLiteral("mainMenu.updateItem"), QStringLiteral("trayMenu.showIcon"),
      QStringLiteral("trayMenu.hideIcon"),   QStringLiteral("trayMenu.setItems"),
      QStringLiteral("trayMenu.updateItem"), QStringLiteral("files.extractFile"),
      QStringLiteral("app.enterFullscreen"), QStringLiteral("app.exitFullscreen"),
      QStringLiteral("app.getArgs"),         QStringLiteral("window.setStyle"),
      QStringLiteral("window.getState"),     QStringLiteral("window.setState"),
      QStringLiteral("window.setTitle"),     QStringLiteral("window.getSize"),
      QStringLiteral("window.setSize"),      QStringLiteral("window.getBorder"),
      QStringLiteral("window.setBorder"),    QStringLiteral("themes.getTheme"),
      QStringLiteral("themes.getThemes"),    QStringLiteral("themes.setTheme"),
  };
  // Guards the literal set: a path typed twice would collapse it, and the count would fall below
  // 24.
  ASSERT_EQ(runtimeOnly.size(), 24);
  QSet<QString> flagged;
  for (const TBridgeFunction& function : TBridgeFunctions::All()) {
    if (function.RuntimeOnly) flagged.insert(TBridgeFunctions::Path(function));
  }
  // Set equality fails both on a flag that should not be set and on one that is missing.
  EXPECT_EQ(flagged, runtimeOnly);
  // A single negative sample, app.close, taken by enum rather than by number.
  EXPECT_FALSE(TBridgeFunctions::Find(TBridgeFunctionId::AppClose)->RuntimeOnly);

  // The notice puts "kvo." before the dotted path and "()" after it; 60010 is window.setSize and
  // 30004 is files.extractFile, which is the fourth function in the files group.
  EXPECT_EQ(TBridgeFunctions::RuntimeOnlyNotice(*TBridgeFunctions::Find(60010)),
            QStringLiteral("Calls to kvo.window.setSize() works only at runtime."));
  EXPECT_EQ(TBridgeFunctions::RuntimeOnlyNotice(*TBridgeFunctions::Find(30004)),
            QStringLiteral("Calls to kvo.files.extractFile() works only at runtime."));
}

// The page-side object as its listing gives it: groups in order, each with its functions in
// order, and the functions that take no parameter.
TEST(BridgeFunctionTable, MatchesThePageSideObject) {
  // This is the page-side order, not the order of the identifiers: dialogs comes first, and the
  // 1xxxx groups (system, mainMenu, registry, trayMenu) come last.
  const QList<QPair<QString, QStringList>> groups = {
      {QStringLiteral("dialogs"), {"openFile", "saveFile", "selFolder"}},
      {QStringLiteral("files"), {"fileExists", "deleteFile", "writeTextFile", "extractFile"}},
      {QStringLiteral("folders"),
       {"dirExists", "createDir", "deleteDir", "listFiles", "getTempDir", "getUserDocumentsDir",
        "getUserDesktopDir", "getAppExecutableDir", "getAppDataDir"}},
      {QStringLiteral("app"),
       {"close", "inFullscreen", "enterFullscreen", "exitFullscreen", "getArgs", "navigate"}},
      {QStringLiteral("window"),
       {"getStyle", "setStyle", "getState", "setState", "getTitle", "setTitle", "getZoom",
        "setZoom", "getSize", "setSize", "getBorder", "setBorder"}},
      {QStringLiteral("shell"), {"execute", "explore", "command", "windows"}},
      {QStringLiteral("themes"), {"getTheme", "getThemes", "setTheme"}},
      {QStringLiteral("base64"), {"decodeToFile"}},
      {QStringLiteral("system"), {"logoff", "reboot", "shutdown", "macAddresses", "notification"}},
      {QStringLiteral("mainMenu"), {"setItems", "updateItem"}},
      {QStringLiteral("registry"),
       {"writeValue", "readValue", "valueExist", "deleteValue", "keyExist", "deleteKey"}},
      {QStringLiteral("trayMenu"), {"showIcon", "hideIcon", "setItems", "updateItem"}},
  };
  QStringList groupNames;
  for (const auto& group : groups) {
    groupNames << group.first;
    QStringList names;
    // Names are gathered by scanning All() in table order, so this also checks the relative order
    // of the entries within each group.
    for (const TBridgeFunction& function : TBridgeFunctions::All()) {
      if (QString::fromLatin1(function.Group.data(), qsizetype(function.Group.size())) ==
          group.first)
        names << QString::fromLatin1(function.Name.data(), qsizetype(function.Name.size()));
    }
    EXPECT_EQ(names, group.second) << group.first.toStdString();
  }
  // ScriptGroups must give the groups in this same order; the top-level group with its empty name
  // is not among them.
  EXPECT_EQ(TBridgeFunctions::ScriptGroups(), groupNames);

  // Holds 27 paths: every function whose wrapper is generated without a parameter.
  const QSet<QString> withoutParameter = {"hello",
                                          "isRuntime",
                                          "folders.getTempDir",
                                          "folders.getUserDocumentsDir",
                                          "folders.getUserDesktopDir",
                                          "folders.getAppExecutableDir",
                                          "folders.getAppDataDir",
                                          "app.close",
                                          "app.inFullscreen",
                                          "app.enterFullscreen",
                                          "app.exitFullscreen",
                                          "app.getArgs",
                                          "window.getStyle",
                                          "window.getState",
                                          "window.getTitle",
                                          "window.getZoom",
                                          "window.getSize",
                                          "window.getBorder",
                                          "shell.windows",
                                          "themes.getTheme",
                                          "themes.getThemes",
                                          "system.logoff",
                                          "system.reboot",
                                          "system.shutdown",
                                          "system.macAddresses",
                                          "trayMenu.showIcon",
                                          "trayMenu.hideIcon"};
  QSet<QString> withoutMembers;
  for (const TBridgeFunction& function : TBridgeFunctions::All()) {
    // No members counts as no parameter; set equality also proves that every function not in the
    // list has at least one member.
    if (TBridgeFunctions::MemberNames(function).isEmpty())
      withoutMembers.insert(TBridgeFunctions::Path(function));
  }
  EXPECT_EQ(withoutMembers, withoutParameter);
}

// The generated wrappers inside a page-side object with a recording `call`, checked and run by
// the script engine on this machine: every wrapper posts its own identifier, with `{}` or with
// the argument it was given.
TEST(BridgeFunctionTable, WrapperScriptRunsInAScriptEngine) {
  // First checks the generated text itself, then runs it under node when node can be found.
  const QString wrappers = TBridgeFunctions::WrapperScript();
  // Matches any "\n" preceded by a character other than "\r", so every line break inside the text
  // must be CRLF.
  EXPECT_FALSE(wrappers.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
  EXPECT_TRUE(wrappers.endsWith(QStringLiteral("\r\n")));
  // Top-level wrappers call this.call while grouped ones call window.kvo.call: a call such as
  // kvo.dialogs.openFile() binds this to the group object, which has no call member.
  EXPECT_TRUE(wrappers.startsWith(QStringLiteral(
      "  hello: function () { return this.call(10001, {}); },\r\n"
      "  isRuntime: function () { return this.call(10002, {}); },\r\n"
      "  dialogs: {\r\n"
      "    openFile: function (args) { return window.kvo.call(20001, args); },\r\n")));
  EXPECT_TRUE(wrappers.contains(
      QStringLiteral("    getTempDir: function () { return window.kvo.call(40005, {}); },\r\n")));
  // The last wrapper of a group carries no comma, while the group's closing brace does, so the
  // harness can append further members such as events after the wrappers.
  EXPECT_TRUE(wrappers.endsWith(
      QStringLiteral("    updateItem: function (args) { return window.kvo.call(14004, args); }\r\n"
                     "  },\r\n")));

  // The checks below need node on the PATH; without it the test is skipped rather than failed.
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) GTEST_SKIP() << "no script engine (node) on this machine";

  // Each row is [path, identifier, has members], which the script reads as row[0], row[1] and
  // row[2].
  QJsonArray table;
  for (const TBridgeFunction& function : TBridgeFunctions::All()) {
    table.append(QJsonArray{TBridgeFunctions::Path(function), function.IdNumber(),
                            !TBridgeFunctions::MemberNames(function).isEmpty()});
  }
  // Builds window.kvo with a call that records each post and returns 'promise', then resolves
  // every path and checks each function: its arity is 1 with members and 0 without; it posts
  // exactly once under its own identifier; it passes on the same args object, or else a fresh
  // object serialising to '{}'. Finally it counts the functions on kvo plus the members of each
  // nested object, which must come to 61 table entries + 1 for call = 62.
  const QString script =
      QStringLiteral(
          "'use strict';\r\n"
          "var posted = [];\r\n"
          "var window = {};\r\n"
          "window.kvo = {\r\n"
          "  call: function (funcID, args) { posted.push({id: funcID, data: args}); "
          "return 'promise'; },\r\n") +
      wrappers +
      QStringLiteral(
          "  events: {}\r\n"
          "};\r\n"
          "var table = ") +
      QString::fromUtf8(QJsonDocument(table).toJson(QJsonDocument::Compact)) +
      QStringLiteral(
          ";\r\n"
          "var faults = [];\r\n"
          "table.forEach(function (row) {\r\n"
          "  var parts = row[0].split('.');\r\n"
          "  var owner = parts.length == 1 ? window.kvo : window.kvo[parts[0]];\r\n"
          "  var fn = owner && owner[parts[parts.length - 1]];\r\n"
          "  if (typeof fn !== 'function') { faults.push('missing ' + row[0]); return; }\r\n"
          "  if (fn.length !== (row[2] ? 1 : 0)) faults.push('parameters of ' + row[0]);\r\n"
          "  var args = {probe: row[1]};\r\n"
          "  posted = [];\r\n"
          "  if (fn.call(owner, args) !== 'promise') faults.push('result of ' + row[0]);\r\n"
          "  if (posted.length !== 1 || posted[0].id !== row[1]) faults.push('id of ' + "
          "row[0]);\r\n"
          "  else if (row[2] ? posted[0].data !== args :\r\n"
          "           JSON.stringify(posted[0].data) !== '{}' || posted[0].data === args)\r\n"
          "    faults.push('data of ' + row[0]);\r\n"
          "});\r\n"
          "var count = 0;\r\n"
          "Object.keys(window.kvo).forEach(function (key) {\r\n"
          "  var member = window.kvo[key];\r\n"
          "  if (typeof member === 'function') count++;\r\n"
          "  else Object.keys(member).forEach(function () { count++; });\r\n"
          "});\r\n"
          "if (count !== table.length + 1) faults.push('members: ' + count);\r\n"
          "console.log(faults.length ? faults.join('\\n') : 'ok');\r\n");
  // The script is written as UTF-8 bytes to a fresh temporary directory so node can be given a
  // file path.
  const QString file = NewTempDir() + QStringLiteral("wrappers.js");
  WriteFileBytes(file, script.toUtf8());

  // --check only parses the file, so a syntax error is reported on its own before the script is
  // run.
  const auto check = RunProgram(node, {QStringLiteral("--check"), file});
  ASSERT_TRUE(check.Finished);
  EXPECT_EQ(check.ExitCode, 0) << check.Err.toStdString();
  const auto run = RunProgram(node, {file});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  // trimmed() drops the line break console.log adds; any other output is the list of faults.
  EXPECT_EQ(run.Out.trimmed(), QStringLiteral("ok"));
}
