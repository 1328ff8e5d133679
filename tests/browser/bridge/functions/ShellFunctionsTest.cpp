// kvo.shell through the real dispatcher: console commands run by the real /bin/sh, documents and
// folders opened by a stand-in xdg-open first on PATH, programs really started, files shown by a
// stand-in file manager on a private session bus, and the windows of a private X server.
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <cerrno>

#include "../BridgeTestBench.h"
#include "platform/shell/RecordingShell.h"
#include "support/FakePrograms.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateXServer.h"

using namespace Lumetra::Tests;

namespace {

constexpr int Execute = 70001;
constexpr int Explore = 70002;
constexpr int Command = 70003;
constexpr int Windows = 70004;

// The system's words for a path where nothing is ("No such file or directory").
QString NothingThere() { return qt_error_string(ENOENT); }

QString Absolute(const QString& Path) { return QDir(Path).absolutePath(); }

class ShellFunctionsTest : public TBridgeTest {
 protected:
  void SetUp() override {
    TBridgeTest::SetUp();
    FDir = NewTempDir(QStringLiteral("shell"));
    FBin = FDir + "bin/";
    FRecords = FDir + "records/";
    FNoPrograms = FDir + "no programs";
    QDir().mkpath(FBin);
    QDir().mkpath(FRecords);
    QDir().mkpath(FNoPrograms);
    WriteScript(FBin + "xdg-open", RecordArgumentsTo(FRecords + "xdg-open"));
    FPath = FBin.toUtf8() + ':' + qgetenv("PATH");
    qputenv("PATH", FPath);
  }

  // A request of the function `Id` with `Data`.
  static QString Request(int Id, const QJsonObject& Data, const QString& Uuid = "s1") {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"id", Id}, {"uuid", Uuid}, {"data", Data}}).toJson());
  }

  // Sends `Json` and gives the one reply it got; empty when there was none.
  QString ReplyTo(const QString& Json) {
    Posted.clear();
    Send(Json);
    EXPECT_LE(Posted.size(), 1u);
    return Posted.empty() ? QString() : Posted.back();
  }

  // The reply "s1" gets when it succeeds with the text `Result` or fails with it, each as the
  // page parses it.
  static void ExpectReply(const QString& Reply, bool Success, const QString& Result) {
    SCOPED_TRACE(Reply.toStdString());
    const QJsonObject reply = QJsonDocument::fromJson(Reply.toUtf8()).object();
    EXPECT_EQ(reply.value("uuid").toString(), "s1");
    EXPECT_EQ(reply.value("success"), QJsonValue(Success));
    EXPECT_TRUE(reply.value("result").isString());
    EXPECT_EQ(reply.value("result").toString(), Result);
  }

  // What the stand-in program `Name` was called with, once it has run.
  QStringList Recorded(const QString& Name) {
    const QString path = FRecords + Name;
    EXPECT_TRUE(WaitForFile(path)) << Name.toStdString() << " did not run";
    const QStringList lines = RecordedLines(path);
    QFile::remove(path);
    return lines;
  }

  // Takes xdg-open away (PATH holds only an empty folder), or gives it back.
  void SetXdgOpenThere(bool There) { qputenv("PATH", There ? FPath : FNoPrograms.toUtf8()); }

  QString FDir, FBin, FRecords, FNoPrograms;
  QByteArray FPath;
};

// --- Members ---

// A required member that is empty, absent or null is missing; the call then does nothing else.
TEST_F(ShellFunctionsTest, MissingMembersFailWithTheirTexts) {
  const struct {
    int Id;
    QString Data;
    QString Reply;
  } cases[] = {
      {Execute, R"({})", R"({"uuid": "m1", "success": false, "result": "Missing filePath"})"},
      {Execute, R"({"filePath": "", "arguments": "x"})",
       R"({"uuid": "m1", "success": false, "result": "Missing filePath"})"},
      {Execute, R"({"filePath": null})",
       R"({"uuid": "m1", "success": false, "result": "Missing filePath"})"},
      {Explore, R"({"filePath": ""})",
       R"({"uuid": "m1", "success": false, "result": "Missing filePath"})"},
      {Explore, R"({"filePath": null})",
       R"({"uuid": "m1", "success": false, "result": "Missing filePath"})"},
      {Command, R"({"workingDir": "/", "showWindow": "true"})",
       R"({"uuid": "m1", "success": false, "result": "Missing command"})"},
      {Command, R"({"command": ""})",
       R"({"uuid": "m1", "success": false, "result": "Missing command"})"},
      {Command, R"({"command": null})",
       R"({"uuid": "m1", "success": false, "result": "Missing command"})"},
  };
  for (const TMode mode : {TMode::Runtime, TMode::Designer}) {
    SetMode(Module, mode);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Data.toStdString());
      EXPECT_EQ(
          ReplyTo(QStringLiteral(R"({"id": %1, "uuid": "m1", "data": %2})").arg(c.Id).arg(c.Data)),
          c.Reply);
    }
  }
  EXPECT_FALSE(QFileInfo::exists(FRecords + "xdg-open"));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// An array or an object where a text is read ends the call without a reply, before anything
// is started, and the bridge's log tells which member it was.
TEST_F(ShellFunctionsTest, ArraysAndObjectsEndTheCallWithoutReply) {
  const QString marker = FDir + "ran";
  WriteScript(FDir + "program", QStringLiteral("touch '%1'").arg(marker));
  const struct {
    int Id;
    QString Data;
    QString Member;
  } cases[] = {
      {Execute, QStringLiteral(R"({"filePath": ["%1"]})").arg(FDir + "program"), "filePath"},
      {Execute, QStringLiteral(R"({"filePath": "%1", "arguments": ["a"]})").arg(FDir + "program"),
       "arguments"},
      {Explore, R"({"filePath": {"path": "/"}})", "filePath"},
      {Command, QStringLiteral(R"({"command": {"touch": "%1"}})").arg(marker), "command"},
      {Command, QStringLiteral(R"({"command": "touch '%1'", "workingDir": []})").arg(marker),
       "workingDir"},
      {Command, QStringLiteral(R"({"command": "touch '%1'", "showWindow": [true]})").arg(marker),
       "showWindow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Data.toStdString());
    TBridgeWarnings warnings;
    EXPECT_EQ(
        ReplyTo(QStringLiteral(R"({"id": %1, "uuid": "n1", "data": %2})").arg(c.Id).arg(c.Data)),
        QString());
    ASSERT_EQ(warnings.Texts.size(), 1);
    EXPECT_TRUE(warnings.Texts[0].contains(c.Member)) << warnings.Texts[0].toStdString();
  }
  QTest::qWait(200);  // what was wrongly started detached would have run by now
  EXPECT_FALSE(QFileInfo::exists(marker));
  EXPECT_FALSE(QFileInfo::exists(FRecords + "xdg-open"));
}

// --- shell.command ---

// The console's own cases with the real /bin/sh: lines end with a line feed here, both output
// streams come in the order written, the whole output is one UTF-8 text (what is no UTF-8 is
// U+FFFD, NUL bytes stay), standard input is at its end, and the exit status does not matter.
TEST_F(ShellFunctionsTest, CommandAnswersWithTheWholeOutput) {
  const QString folder = NewTempDir(QStringLiteral("cmd \"dir\""));
  ASSERT_TRUE(QDir::setCurrent(FDir));
  const QString repeated = QString(QStringLiteral("\u00e9\u20ac")).repeated(30000);
  const struct {
    QString Command, WorkingDir;
    QString Output;
  } cases[] = {
      {"echo word", "", "word\n"},
      {"echo out; echo err 1>&2; echo out2; echo err2 >&2", "", "out\nerr\nout2\nerr2\n"},
      {"pwd", folder, Absolute(folder) + "\n"},
      {"pwd", "", Absolute(FDir) + "\n"},
      {"printf 'say \"hi\" \\\\ C:\\\\dir\\\\'", "", R"(say "hi" \ C:\dir\)"},
      {"printf 'a\\377b\\303'", "", "a\ufffdb\ufffd"},
      {"printf 'a\\000b\\000'", "", QStringLiteral("a") + QChar(0) + "b" + QChar(0)},
      // Some 90 kB, more than a pipe holds, of characters of two and three bytes.
      {"i=0; while [ $i -lt 30000 ]; do printf '\\303\\251\\342\\202\\254'; i=$((i+1)); done", "",
       repeated},
      {"cat; echo \"[$?]\"", "", "[0]\n"},
      {"echo partial; exit 3", "", "partial\n"},
      {"true", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command.toStdString());
    ExpectReply(ReplyTo(Request(Command, {{"command", c.Command}, {"workingDir", c.WorkingDir}})),
                true, c.Output);
  }
}

TEST_F(ShellFunctionsTest, CommandRepliesInExactBytes) {
  const struct {
    QString Data, Reply;
  } cases[] = {
      {R"({"command": "echo word", "showWindow": false})",
       R"({"uuid": "b1", "success": true, "result": "word\n"})"},
      // The JSON value true gives the text "true": no window either way.
      {R"({"command": "echo word", "showWindow": true})",
       R"({"uuid": "b1", "success": true, "result": "word\n"})"},
      {R"({"command": "printf 'a\\000\\t\"/\\\\'"})",
       R"({"uuid": "b1", "success": true, "result": "a\u0000\t\"\/\\"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Data.toStdString());
    EXPECT_EQ(ReplyTo(QStringLiteral(R"({"id": 70003, "uuid": "b1", "data": %1})").arg(c.Data)),
              c.Reply);
  }
}

// A working folder given as a number is its text; a relative one lies below the current folder,
// not the app's; one that does not exist lets nothing start: the empty text.
TEST_F(ShellFunctionsTest, CommandWorkingFolders) {
  const QString appDir = NewTempDir(QStringLiteral("app"));
  QDir().mkpath(appDir + "only-in-app");
  Module.SetAppDirPath(appDir);
  QDir().mkpath(FDir + "5");
  ASSERT_TRUE(QDir::setCurrent(FDir));
  ExpectReply(
      ReplyTo(R"({"id": 70003, "uuid": "s1", "data": {"command": "pwd", "workingDir": 5}})"), true,
      Absolute(FDir + "5") + "\n");
  const QString marker = FDir + "ran";
  for (const QString& missing : {FDir + "missing", QStringLiteral("only-in-app")}) {
    SCOPED_TRACE(missing.toStdString());
    EXPECT_EQ(
        ReplyTo(Request(Command, {{"command", QStringLiteral("touch '%1'; echo x").arg(marker)},
                                  {"workingDir", missing}})),
        R"({"uuid": "s1", "success": true, "result": ""})");
  }
  EXPECT_FALSE(QFileInfo::exists(marker));
}

// --- shell.execute ---

// Addresses, documents and folders go to the desktop's opener (local paths as absolute paths,
// arguments left out); relative paths lie below the current folder, never the app's.
TEST_F(ShellFunctionsTest, ExecuteOpensAddressesDocumentsAndFolders) {
  const QString appDir = NewTempDir(QStringLiteral("app"));
  WriteFileBytes(appDir + "only-in-app.txt", "x");
  Module.SetAppDirPath(appDir);
  WriteFileBytes(FDir + "notes #1.txt", "x");
  ASSERT_TRUE(QDir::setCurrent(FDir));
  const struct {
    QString FilePath, Arguments;
    QString Opened;
  } cases[] = {
      {"https://example.org/a?b=\"1\"&c", "", "https://example.org/a?b=\"1\"&c"},
      {"mailto:someone@example.org", "", "mailto:someone@example.org"},
      {FDir + "notes #1.txt", "--ignored", Absolute(FDir) + "/notes #1.txt"},
      {"notes #1.txt", "", Absolute(FDir) + "/notes #1.txt"},
      {FDir + "records", "", Absolute(FDir + "records")},
  };
  for (const TMode mode : {TMode::Runtime, TMode::Designer}) {
    SetMode(Module, mode);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.FilePath.toStdString());
      EXPECT_EQ(ReplyTo(Request(Execute, {{"filePath", c.FilePath}, {"arguments", c.Arguments}})),
                R"({"uuid": "s1", "success": true, "result": true})");
      EXPECT_EQ(Recorded("xdg-open"), QStringList{c.Opened});
    }
  }
  EXPECT_EQ(
      ReplyTo(Request(Execute, {{"filePath", "only-in-app.txt"}})),
      QStringLiteral(R"({"uuid": "s1", "success": false, "result": "%1"})").arg(NothingThere()));
}

// An executable file is started itself, with the arguments split as a command line is split
// (double quotes group, three stand for one); a name without "/" is found on PATH.
TEST_F(ShellFunctionsTest, ExecuteStartsProgramsWithTheirArguments) {
  WriteScript(FDir + "my program", RecordArgumentsTo(FRecords + "program"));
  WriteScript(FBin + "onpath", RecordArgumentsTo(FRecords + "onpath"));
  const struct {
    QString FilePath, Arguments, Record;
    QStringList Argv;
  } cases[] = {
      {FDir + "my program",
       R"(one "two three" "say """hi""" now" back\slash)",
       "program",
       {"one", "two three", "say \"hi\" now", "back\\slash"}},
      {FDir + "my program", "", "program", {}},
      {"onpath", "-x --y=\"a b\"", "onpath", {"-x", "--y=a b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments.toStdString());
    EXPECT_EQ(ReplyTo(Request(Execute, {{"filePath", c.FilePath}, {"arguments", c.Arguments}})),
              R"({"uuid": "s1", "success": true, "result": true})");
    EXPECT_EQ(Recorded(c.Record), c.Argv);
  }
  EXPECT_FALSE(QFileInfo::exists(FRecords + "xdg-open"));
}

// What cannot be opened or started is a failure with the system's reason.
TEST_F(ShellFunctionsTest, ExecuteFailuresSayWhy) {
  WriteFileBytes(FDir + "doc.txt", "x");
  WriteFileBytes(FDir + "broken", "#!/no/such/interpreter\n");
  QFile::setPermissions(FDir + "broken", QFile::permissions(FDir + "broken") | QFile::ExeOwner);
  const struct {
    QString FilePath;
    bool XdgOpenThere;
    QString Reason;
  } cases[] = {
      {FDir + "missing.txt", true, NothingThere()},
      {"no-such-program-anywhere", true, NothingThere()},
      {FDir + "broken", true, "execv: " + NothingThere()},
      {FDir + "doc.txt", false, "xdg-open could not be started: execv: " + NothingThere()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FilePath.toStdString());
    SetXdgOpenThere(c.XdgOpenThere);
    ExpectReply(ReplyTo(Request(Execute, {{"filePath", c.FilePath}})), false, c.Reason);
  }
}

// A reason reaches the page as a system's message does: without trailing blanks, line breaks
// and points.
TEST_F(ShellFunctionsTest, ReasonsLoseTheirTrailingBlanksAndPoints) {
  TRecordingShell shell;
  shell.Answer = false;
  const struct {
    QString Reason, Text;
  } cases[] = {
      {"Access is denied.\r\n", "Access is denied"},
      {"Not there ... \t", "Not there"},
      {"v1.2 refused", "v1.2 refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reason.toStdString());
    shell.Reason = c.Reason;
    for (const int id : {Execute, Explore})
      ExpectReply(ReplyTo(Request(id, {{"filePath", "/x"}})), false, c.Text);
  }
}

// --- shell.explore ---

TEST_F(ShellFunctionsTest, ExploreShowsTheFileInTheFileManager) {
  TPrivateSessionBus bus(FDir);
  ASSERT_TRUE(bus.Running());
  ASSERT_TRUE(
      bus.StartService(QStringLiteral(LUMETRA_FAKE_FILE_MANAGER), {FRecords + "file-manager"}));
  WriteFileBytes(FDir + "my file #1.txt", "x");
  ASSERT_TRUE(QDir::setCurrent(FDir));
  for (const QString& path : {FDir + "my file #1.txt", QStringLiteral("my file #1.txt")}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(ReplyTo(Request(Explore, {{"filePath", path}})),
              R"({"uuid": "s1", "success": true, "result": true})");
    EXPECT_EQ(
        Recorded("file-manager"),
        (QStringList{
            QUrl::fromLocalFile(Absolute(FDir) + "/my file #1.txt").toString(QUrl::FullyEncoded),
            "startup:"}));
  }
  EXPECT_FALSE(QFileInfo::exists(FRecords + "xdg-open"));
}

// Without a file manager on the bus the folder is opened; when that cannot be done either, the
// failure gives both reasons; a missing file is the system's text.
TEST_F(ShellFunctionsTest, ExploreOpensTheFolderOrSaysWhyNot) {
  TPrivateSessionBus bus(FDir);
  ASSERT_TRUE(bus.Running());
  WriteFileBytes(FDir + "sub/item.txt", "x");
  EXPECT_EQ(ReplyTo(Request(Explore, {{"filePath", FDir + "sub/item.txt"}})),
            R"({"uuid": "s1", "success": true, "result": true})");
  EXPECT_EQ(Recorded("xdg-open"), QStringList{Absolute(FDir + "sub")});

  ExpectReply(ReplyTo(Request(Explore, {{"filePath", FDir + "sub/missing.txt"}})), false,
              NothingThere());

  SetXdgOpenThere(false);
  const QString reply = ReplyTo(Request(Explore, {{"filePath", FDir + "sub/item.txt"}}));
  const QString reason =
      QJsonDocument::fromJson(reply.toUtf8()).object().value("result").toString();
  EXPECT_TRUE(reply.startsWith(R"({"uuid": "s1", "success": false, "result": ")"))
      << reply.toStdString();
  EXPECT_TRUE(reason.startsWith("No file manager answered: ")) << reason.toStdString();
  EXPECT_TRUE(reason.contains("org.freedesktop.FileManager1")) << reason.toStdString();
  EXPECT_TRUE(reason.endsWith("; xdg-open could not be started: execv: " + NothingThere()))
      << reason.toStdString();
}

// --- shell.windows ---

// The titles of a private X server's windows, in its order; blank titles are left out, others
// listed as they are. Without a display the list is empty.
TEST_F(ShellFunctionsTest, WindowsListsTheDisplaysWindowTitles) {
  EXPECT_EQ(ReplyTo(R"({"id": 70004, "uuid": "w1", "data": {}})"),
            R"({"uuid": "w1", "success": true, "result": []})");

  TPrivateXServer server(320, 240);
  ASSERT_TRUE(server.Ready()) << server.Problem().toStdString();
  xcb_connection_t* x = server.Connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  for (const QByteArray& title :
       {QByteArray("Alpha"), QByteArray("   "), QByteArray("  Lead \"q\" \xc3\xa9")}) {
    const xcb_window_t window = xcb_generate_id(x);
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, server.Root(), 0, 0, 50, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_intern_atom_reply_t* utf8 =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, 11, "UTF8_STRING"), nullptr);
    xcb_intern_atom_reply_t* name =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, 12, "_NET_WM_NAME"), nullptr);
    ASSERT_TRUE(utf8 && name);
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, name->atom, utf8->atom, 8,
                        uint32_t(title.size()), title.constData());
    free(utf8);
    free(name);
  }
  // A round trip: the server has made every window before the list is asked for.
  free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
  qputenv("DISPLAY", server.Display().toLocal8Bit());
  for (const TMode mode : {TMode::Runtime, TMode::Designer}) {
    SetMode(Module, mode);
    EXPECT_EQ(
        ReplyTo(R"({"id": 70004, "uuid": "w1", "data": {"x": [1]}})"),
        QStringLiteral(R"({"uuid": "w1", "success": true, "result": ["Alpha","  Lead \"q\" %1"]})")
            .arg(QStringLiteral("\u00e9")));
  }
}

}  // namespace
