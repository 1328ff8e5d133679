/*
 * These tests check the page script that TBridgeScript assembles from a template resource. In the
 * result, the markers are replaced by the call member and by the function wrappers from
 * TBridgeFunctions, the members appear in a set order, and every line break is CR LF. The resource
 * file itself is checked for its byte order mark. A last test writes the script and a JSON table
 * of every function into a temporary folder, then runs a node fixture over them.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "browser/bridge/BridgeFunctions.h"
#include "browser/bridge/BridgeScript.h"
#include "support/TestSupport.h"

using Lumetra::Browser::TBridgeFunction;
using Lumetra::Browser::TBridgeFunctions;
using Lumetra::Browser::TBridgeScript;
using namespace Lumetra::Tests;

namespace {

TEST(BridgeScriptTest, TemplateIsEmbeddedWithTheFunctionWrappers) {
  const QString script = TBridgeScript::SharedJavascript();
  ASSERT_FALSE(script.isEmpty());
  // The resource file begins with a UTF-8 byte order mark, as checked below, while the returned
  // text does not, so the mark is dropped on reading.
  EXPECT_FALSE(script.startsWith(QChar(0xFEFF)));
  EXPECT_TRUE(script.startsWith(QStringLiteral("/*")));
  EXPECT_FALSE(script.contains(TBridgeScript::WrapperMarker()));
  EXPECT_TRUE(script.contains(TBridgeFunctions::WrapperScript()));
  // call first, the wrappers from hello on, events last.
  const qsizetype call = script.indexOf(QStringLiteral("\r\n  call: function (funcID, args) {"));
  const qsizetype hello = script.indexOf(QStringLiteral("\r\n  hello: function () {"));
  const qsizetype events = script.indexOf(QStringLiteral("\r\n  events: {"));
  EXPECT_GE(call, 0);
  EXPECT_GT(hello, call);
  EXPECT_GT(events, hello);
  EXPECT_TRUE(script.endsWith(QStringLiteral("};\r\n")));
  // CR LF line breaks only.
  EXPECT_FALSE(script.contains(QRegularExpression(QStringLiteral("[^\r]\n|\r[^\n]"))));

  // The resource file itself: UTF-8 with a byte order mark.
  const QByteArray file =
      ReadFileBytes(SourceDir() + QStringLiteral("../resources/scripts/kvo.js"));
  EXPECT_TRUE(file.startsWith("\xEF\xBB\xBF"));
}

// Counting "call: function" as well as the whole member shows that the template holds no second
// call definition beside the one inserted.
TEST(BridgeScriptTest, TheCallMemberIsOneTextThatTheScriptHoldsOnce) {
  const QString call = TBridgeScript::CallMember();
  EXPECT_TRUE(call.startsWith(QStringLiteral("  call: function (funcID, args) {\r\n")));
  EXPECT_TRUE(call.endsWith(QStringLiteral("\r\n  },\r\n")));
  const QString script = TBridgeScript::SharedJavascript();
  EXPECT_EQ(script.count(call), 1);
  EXPECT_EQ(script.count(QStringLiteral("call: function")), 1);
  EXPECT_FALSE(script.contains(TBridgeScript::CallMarker()));
}

// The function table as the page script must follow it: path, identifier, whether it takes args.
QByteArray FunctionTableJson() {
  QJsonArray table;
  for (const TBridgeFunction& function : TBridgeFunctions::All()) {
    // args is true only for a function with at least one member name in its data.
    table.append(
        QJsonObject{{QStringLiteral("path"), TBridgeFunctions::Path(function)},
                    {QStringLiteral("id"), function.IdNumber()},
                    {QStringLiteral("args"), !TBridgeFunctions::MemberNames(function).isEmpty()}});
  }
  return QJsonDocument(table).toJson(QJsonDocument::Compact);
}

// Runs the complete page script in node against a fake window.chrome.webview.
TEST(BridgeScriptTest, PageScriptBehavesInAFakeBrowser) {
  const QString node = QStringLiteral("/usr/bin/node");
  // The test is skipped, not failed, when no executable node exists at that fixed path.
  if (!QFileInfo(node).isExecutable()) GTEST_SKIP() << "node is not installed";
  const QString dir = NewTempDir(QStringLiteral("script"));
  // toUtf8 writes no byte order mark, so node reads the script as assembled.
  WriteFileBytes(dir + QStringLiteral("kvo.js"), TBridgeScript::SharedJavascript().toUtf8());
  WriteFileBytes(dir + QStringLiteral("functions.json"), FunctionTableJson());
  // With --unhandled-rejections=warn, node only warns on a rejected promise that nothing handles,
  // so the exit code and the final message decide the result.
  const TProgramRun run =
      RunProgram(node, {QStringLiteral("--unhandled-rejections=warn"),
                        SourceDir() + QStringLiteral("browser/fixtures/bridge-script-check.js"),
                        dir + QStringLiteral("kvo.js"), dir + QStringLiteral("functions.json")});
  EXPECT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Out.toStdString() << run.Err.toStdString();
  EXPECT_TRUE(run.Out.contains(QStringLiteral("all checks passed"))) << run.Out.toStdString();
}

}  // namespace
