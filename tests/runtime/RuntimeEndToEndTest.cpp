// Compiled apps run as real processes: the test host (the real start-up and main window with
// the user's part played through its environment, see fixtures/RuntimeTestHost.cpp) headless,
// and the real runtime host under a private X server with a window manager.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

#include "browser/HostilePage.h"
#include "browser/NpmApps.h"
#include "browser/SiteServer.h"
#include "runtime/RuntimeStartupFixture.h"
#include "shared/ExeUtils.h"
#include "shared/PasswordVerifier.h"
#include "shared/ProjectFile.h"
#include "shared/SysUtils.h"
#include "support/EventLoopWait.h"
#include "support/FakePrograms.h"
#include "support/PrivateSessionBus.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Tests;
using Lumetra::Shared::TAppSettings;

namespace {

constexpr int StartTimeoutMs = ReadyTimeoutMs;

QByteArray Page(const QString& Body, const QString& Script = QString()) {
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>loading</title>"
             "<style>html,body{margin:0;height:100%%;background:rgb(0,128,96);}</style>"
             "</head><body>%1<script>%2</script></body></html>")
      .arg(Body, Script)
      .replace(QStringLiteral("%%"), QStringLiteral("%"))
      .toUtf8();
}

// A page that says it has loaded by its title, so the window's title (DynamicAppTitle) tells
// the test what the page saw.
const char ReadyScript[] = "document.title = 'ready';";

TAppArchiveContent TestApp(const QByteArray& IndexPage = Page("", ReadyScript)) {
  TAppArchiveContent content;
  content.Settings.DynamicAppTitle = true;
  content.Loader = ReadFileBytes(QStringLiteral(ENGINE_LOADER));
  content.Extra = {{QStringLiteral("myapp/index.html"), IndexPage}};
  return content;
}

// The app's archive without a second start page of the same name.
QByteArray ArchiveOf(const TAppArchiveContent& Content) {
  TEntries entries = Content.Entries();
  TEntries unique;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (std::none_of(unique.begin(), unique.end(),
                     [&](const auto& e) { return e.first == it->first; }))
      unique.insert(unique.begin(), *it);
  return MakeArchive(unique);
}

QString TestHostApp(const TAppArchiveContent& Content) {
  return MakeAppExecutable(ArchiveOf(Content), QStringLiteral(RUNTIME_TEST_HOST));
}

// `Archive` with one byte of the stored data of the entry `Name` flipped, as a damaged copy
// would hold it: the entry then fails its check.
QByteArray WithDamagedEntry(QByteArray Archive, const QByteArray& Name) {
  for (qsizetype header = Archive.indexOf("PK\x03\x04"); header >= 0;
       header = Archive.indexOf("PK\x03\x04", header + 4)) {
    const auto u16 = [&](qsizetype At) {
      return int(quint8(Archive[At])) | int(quint8(Archive[At + 1])) << 8;
    };
    if (Archive.mid(header + 30, u16(header + 26)) != Name) continue;
    // Past the name, the extra field and the 12 bytes of the encryption header.
    const qsizetype at = header + 30 + u16(header + 26) + u16(header + 28) + 12 + 8;
    Archive[at] = char(Archive[at] ^ 0x20);
    return Archive;
  }
  ADD_FAILURE() << "no entry " << Name.toStdString();
  return Archive;
}

QString DamagedApp(const QByteArray& Entry) {
  return MakeAppExecutable(WithDamagedEntry(ArchiveOf(TestApp()), Entry),
                           QStringLiteral(RUNTIME_TEST_HOST));
}

// One line of the test host's log: the process, the event and its details.
struct TLogLine {
  QString Pid;
  QString Event;
  QString Details;
};

class TAppProcess {
 public:
  TAppProcess(const QString& Exe, const QStringList& Arguments,
              const QMap<QString, QString>& Environment = {}, const QString& LogPath = {})
      : FLogPath(LogPath.isEmpty() ? NewTempDir(QStringLiteral("log")) + "app.log" : LogPath) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMETRA_TEST_LOG"), FLogPath);
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    for (auto it = Environment.begin(); it != Environment.end(); ++it)
      environment.insert(it.key(), it.value());
    FProcess.setProcessEnvironment(environment);
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.setStandardOutputFile(QProcess::nullDevice());
    FProcess.start(Exe, Arguments);
    if (FProcess.waitForStarted()) FPid = QString::number(FProcess.processId());
  }
  ~TAppProcess() {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished();
    }
  }

  QProcess& Process() { return FProcess; }
  const QString& Pid() const { return FPid; }
  const QString& LogPath() const { return FLogPath; }

  std::vector<TLogLine> Log() const {
    std::vector<TLogLine> lines;
    QFile file(FLogPath);
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& raw : file.readAll().split('\n')) {
      const QString line = QString::fromUtf8(raw);
      const qsizetype first = line.indexOf(' ');
      if (first < 0) continue;
      const qsizetype second = line.indexOf(' ', first + 1);
      lines.push_back({line.left(first), line.mid(first + 1, second < 0 ? -1 : second - first - 1),
                       second < 0 ? QString() : line.mid(second + 1)});
    }
    return lines;
  }
  // The events of one process (this one unless another pid is given), as "event details".
  QStringList Events(const QString& OfPid = QString()) const {
    QStringList events;
    for (const TLogLine& line : Log())
      if (line.Pid == (OfPid.isEmpty() ? Pid() : OfPid))
        events << (line.Details.isEmpty() ? line.Event : line.Event + ' ' + line.Details);
    return events;
  }
  bool WaitForEvent(const QString& Event, const QString& OfPid = QString(),
                    int TimeoutMs = StartTimeoutMs) const {
    return WaitUntil([&] { return Events(OfPid).contains(Event); }, TimeoutMs);
  }
  // Waits for the end; the exit code, or -1 when it did not end in time.
  int WaitForExit(int TimeoutMs = StartTimeoutMs) {
    if (!WaitUntil([this] { return FProcess.state() == QProcess::NotRunning; }, TimeoutMs))
      return -1;
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
  }

 private:
  QString FLogPath;
  QString FPid;
  QProcess FProcess;
};

QString Dialog(int Caption, const QString& Text) {
  return QStringLiteral("dialog %1|%2|Accept").arg(Caption == 1 ? "Error" : "Confirm", Text);
}

// --- Start page, bridge and screenshot -------------------------------------------------------

TEST(RuntimeEndToEnd, TheStartPageShowsAndTheBridgeAnswers) {
  TAppArchiveContent content = TestApp(
      Page("<p>Hello</p>", "kvo.hello().then(function (v) { document.title = 'hello ' + v; });"));
  const QString shot = NewTempDir(QStringLiteral("shot")) + "window.png";
  TAppProcess app(TestHostApp(content), {},
                  {{"LUMETRA_TEST_SHOT", shot},
                   {"LUMETRA_TEST_SHOT_TITLE", "hello 2026.10"},
                   {"LUMETRA_TEST_QUIT_TITLE", "hello 2026.10"}});
  ASSERT_EQ(app.WaitForExit(), 0) << app.Events().join('\n').toStdString();
  const QStringList events = app.Events();
  EXPECT_TRUE(events.contains("window Test App")) << events.join('\n').toStdString();
  EXPECT_TRUE(events.contains("title hello 2026.10"));
  ASSERT_TRUE(WaitForFile(shot));
  const QImage image(shot);
  ASSERT_FALSE(image.isNull());
  const QColor centre = image.pixelColor(image.width() / 2, image.height() * 3 / 4);
  EXPECT_EQ(centre, QColor(0, 128, 96)) << centre.name().toStdString();
}

// The bundled sample, compiled by the staged command-line compiler, reaches its ready state
// with what the host answers today, gives the window its caption, and its close button closes
// the app. A probe added to the copy's project (the app's own script) turns the page's state
// and the caption it shows into the window's title and presses the button once the page is
// ready.
TEST(RuntimeEndToEnd, TheSampleReachesItsReadyStateAndClosesFromItsPage) {
  const QString work = NewTempDir(QStringLiteral("sample")) + "HelloLumetra/";
  ASSERT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(
      QStringLiteral(INSTALL_TREE "/Samples/HelloLumetra"), work));
  const QString project = work + "HelloLumetra.kvo";
  Lumetra::Shared::TProjectFile projectFile;
  Lumetra::Shared::TProjectFileData data;
  ASSERT_TRUE(projectFile.LoadFromFile(project, data));
  data.DynamicAppTitle = true;
  data.OutputWin32 = false;
  data.WebviewJavascript = QStringLiteral(
      "(function () { var probe = setInterval(function () {"
      "  var state = document.body && document.body.dataset.state; if (!state) return;"
      "  clearInterval(probe); document.title = 'sample ' + state + ' | ' +"
      "    document.getElementById('window-caption').textContent;"
      "  if (state === 'ready') setTimeout(function () {"
      "    document.getElementById('close-button').click(); }, 300); }, 50); })();");
  ASSERT_TRUE(projectFile.SaveToFile(data, project));
  const TProgramRun compile =
      RunProgram(QStringLiteral(INSTALL_TREE "/LumetraCLI.exe"), {project}, 120000);
  ASSERT_TRUE(compile.Finished);
  ASSERT_EQ(compile.ExitCode, 0) << compile.Out.toStdString();

  Lumetra::Shared::TExeUtils utils;
  utils.SetExePath(work + "app/Hello Lumetra_Win64.exe");
  QBuffer archive;
  utils.GetZipFromExe(archive);
  TAppProcess app(MakeAppExecutable(archive.data(), QStringLiteral(RUNTIME_TEST_HOST)), {});
  EXPECT_EQ(app.WaitForExit(), 0) << app.Events().join('\n').toStdString();
  const QStringList events = app.Events();
  EXPECT_TRUE(events.contains("window Hello Lumetra")) << events.join('\n').toStdString();
  // The page gave the window its caption and shows the caption it read back.
  EXPECT_TRUE(events.contains("title sample ready | Hello Lumetra - ready"))
      << events.join('\n').toStdString();
  // The page closed the app itself: no close attempt of the test's.
  EXPECT_FALSE(events.contains("close attempt"));
}

// A real app from npm, the API explorer set to read the app's own openapi.json, compiled with
// its files into the archive: it shows the definition's data, which it loads with fetch().
TEST(RuntimeEndToEnd, AnApiExplorerFromNpmShowsTheDefinitionItFetches) {
  TAppArchiveContent content = TestApp();
  content.Extra.clear();
  for (const auto& file : ApiExplorerApp(QStringLiteral("myapp/"))) content.Extra.push_back(file);
  TAppProcess app(TestHostApp(content), {}, {{"LUMETRA_TEST_QUIT_TITLE", ApiExplorerShown()}});
  EXPECT_EQ(app.WaitForExit(), 0);
  const QStringList events = app.Events();
  EXPECT_TRUE(events.contains("title " + ApiExplorerShown())) << events.join('\n').toStdString();
}

// --- Stops of the start-up -------------------------------------------------------------------

TEST(RuntimeEndToEnd, EveryStartUpStopEndsWithExitCodeZero) {
  const QString notValid = QStringLiteral("This is not a valid Windows application.");
  struct TCase {
    const char* Name;
    std::function<QString()> MakeExe;
    QStringList ExpectedEvents;  // in this order, among the process's events
    QStringList Absent;
  };
  const auto withSettings = [](std::function<void(TAppSettings&)> Change) {
    return [Change] {
      TAppArchiveContent content = TestApp();
      Change(content.Settings);
      return TestHostApp(content);
    };
  };
  const std::vector<TCase> cases = {
      {"no archive",
       [] { return MakeAppExecutable({}, QStringLiteral(RUNTIME_TEST_HOST)); },
       {Dialog(1, notValid), "exit 0"},
       {"window Test App"}},
      // A damaged settings entry is a damaged app, as a damaged loader is.
      {"damaged kvo.ini",
       [] { return DamagedApp("kvo.ini"); },
       {Dialog(1, notValid), "exit 0"},
       {"window Test App"}},
      {"damaged loader",
       [] { return DamagedApp(LoaderEntry64); },
       {Dialog(1, notValid), "exit 0"},
       {"window Test App"}},
      {"empty ID",
       withSettings([](TAppSettings& s) { s.ID.clear(); }),
       {"exit 0"},
       {"dialog", "window Test App"}},
      {"unsafe ID",
       withSettings([](TAppSettings& s) { s.ID = "../.."; }),
       {"exit 0"},
       {"dialog", "window Test App"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppProcess app(c.MakeExe(), {});
    EXPECT_EQ(app.WaitForExit(), 0);
    const QStringList events = app.Events();
    qsizetype at = 0;
    for (const QString& expected : c.ExpectedEvents) {
      const qsizetype found = events.indexOf(expected, at);
      EXPECT_GE(found, 0) << expected.toStdString() << "\n" << events.join('\n').toStdString();
      if (found >= 0) at = found + 1;
    }
    for (const QString& absent : c.Absent)
      for (const QString& event : events)
        EXPECT_FALSE(event.startsWith(absent)) << event.toStdString();
  }
}

// The engine is missing (a loader that finds it only once the installer has left its mark):
// the installer the app carries, declined, failed or successful.
TEST(RuntimeEndToEnd, TheEngineInstallerPaths) {
  const QString cannotContinue =
      QStringLiteral("This application cannot continue and will be closed now.");
  const QString cancelled = QStringLiteral(
      "You cancel the installation of Microsoft WebView2 runtime, This application cannot "
      "continue and will be closed now.");
  const QString required = QStringLiteral(
      "The Microsoft WebView2 runtime is required to run this application. This application "
      "cannot continue and will be closed now.");
  struct TCase {
    const char* Name;
    bool EdgeInstaller;
    QString Answer;
    bool InstallerSucceeds;
    QStringList Expected;
  };
  const std::vector<TCase> cases = {
      {"installer off", false, "", false, {Dialog(1, required), "exit 0"}},
      {"declined", true, "Cancel", false, {"dialog-confirm", Dialog(1, cannotContinue), "exit 0"}},
      {"failed",
       true,
       "Accept",
       false,
       {"dialog-confirm", "elevated", Dialog(1, cancelled), "exit 0"}},
      {"installed", true, "Accept", true, {"dialog-confirm", "elevated", "start", "exit 0"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString marker = NewTempDir(QStringLiteral("engine")) + "installed";
    TAppArchiveContent content = TestApp();
    content.Settings.EdgeInstaller = c.EdgeInstaller;
    content.Loader = ReadFileBytes(QStringLiteral(MARKER_ENGINE_LOADER));
    content.Installer =
        QStringLiteral("#!/bin/sh\n[ \"$1 $2\" = \"/silent /install\" ] || exit 3\n%1\n")
            .arg(c.InstallerSucceeds ? QStringLiteral("touch '%1'").arg(marker)
                                     : QStringLiteral("exit 1"))
            .toUtf8();
    const QString exe = TestHostApp(content);
    TAppProcess app(exe, {},
                    {{"LUMETRA_TEST_ENGINE_MARKER", marker}, {"LUMETRA_TEST_ANSWERS", c.Answer}});
    EXPECT_EQ(app.WaitForExit(), 0);
    QStringList events = app.Events();
    for (QString& event : events) {
      if (event.startsWith("dialog Confirm|")) {
        EXPECT_TRUE(event.endsWith("Do you want to install it now?|Accept,Cancel"))
            << event.toStdString();
        event = "dialog-confirm";
      }
      if (event.startsWith("elevated ")) {
        EXPECT_TRUE(event.endsWith("/WebView2Installer.exe|/silent|/install"))
            << event.toStdString();
        event = "elevated";
      }
      if (event.startsWith("start ")) {
        EXPECT_EQ(event, "start " + exe);  // the app's own file, no arguments
        event = "start";
      }
    }
    events.removeIf([](const QString& e) { return e.startsWith("args"); });
    EXPECT_EQ(events, c.Expected);
  }
}

// --- Password and instances ------------------------------------------------------------------

TAppArchiveContent PasswordApp(const QByteArray& IndexPage = Page("", ReadyScript)) {
  TAppArchiveContent content = TestApp(IndexPage);
  EXPECT_TRUE(Lumetra::Shared::TPasswordVerifier::Create("open sesame", content.Settings.Password));
  return content;
}

TEST(RuntimeEndToEnd, APasswordProtectedAppOpensOnlyWithTheRightPassword) {
  const QString exe = TestHostApp(PasswordApp());
  {
    TAppProcess app(exe, {}, {{"LUMETRA_TEST_PASSWORD", "open sesamE"}});
    EXPECT_EQ(app.WaitForExit(), 0);
    EXPECT_EQ(app.Events().mid(1),
              (QStringList{"password Test App", "password refused", "exit 0"}));
  }
  TAppProcess app(exe, {},
                  {{"LUMETRA_TEST_PASSWORD", "open sesame"}, {"LUMETRA_TEST_QUIT_TITLE", "ready"}});
  EXPECT_EQ(app.WaitForExit(), 0);
  EXPECT_EQ(app.Events().mid(1, 2), (QStringList{"password Test App", "window Test App"}));
  EXPECT_TRUE(app.Events().contains("title ready"));
}

// While an instance runs, a second plain start asks for the password and ends; a start with
// the second-window command line goes on, asking for the password unless the running instance
// itself started it.
TEST(RuntimeEndToEnd, ASecondStartWhileTheFirstRuns) {
  const QString id = DefaultAppSettings().ID;
  const QByteArray index =
      Page("", "document.title = location.pathname == '/index.html' ? 'first' : 'second';");
  TAppArchiveContent content = PasswordApp(index);
  content.Extra.emplace_back("myapp/other.html", index);
  const QString exe = TestHostApp(content);
  TAppProcess first(exe, {}, {{"LUMETRA_TEST_PASSWORD", "open sesame"}});
  ASSERT_TRUE(first.WaitForEvent("title first")) << first.Events().join('\n').toStdString();

  struct TCase {
    const char* Name;
    QStringList Arguments;
    QStringList Expected;
  };
  for (const TCase& c : {TCase{"plain start", {}, {"password Test App", "exit 0"}},
                         TCase{"second window",
                               {id, "file:///other.html"},
                               {"password Test App", "window Test App", "title second", "exit 0"}},
                         TCase{"another app's ID",
                               {"other", "file:///other.html"},
                               {"password Test App", "exit 0"}}}) {
    SCOPED_TRACE(c.Name);
    TAppProcess second(
        exe, c.Arguments,
        {{"LUMETRA_TEST_PASSWORD", "open sesame"}, {"LUMETRA_TEST_QUIT_TITLE", "second"}});
    EXPECT_EQ(second.WaitForExit(), 0);
    QStringList events = second.Events().mid(1);
    // The titles before the page's own (the app's name, the page's address) do not matter here.
    events.removeIf([](const QString& e) { return e.startsWith("title ") && e != "title second"; });
    EXPECT_EQ(events, c.Expected);
  }
  EXPECT_EQ(first.Process().state(), QProcess::Running);
}

// A pop-up window of the unlocked instance starts the app anew with the second-window command
// line; that start skips the password.
TEST(RuntimeEndToEnd, AWindowTheUnlockedInstanceStartsSkipsThePassword) {
  const QByteArray index =
      Page("",
           "if (location.pathname == '/index.html') { document.title = 'first'; "
           "window.open('file:///other.html'); } else { document.title = 'second'; }");
  TAppArchiveContent content = PasswordApp(index);
  content.Extra.emplace_back("myapp/other.html", index);
  const QString exe = TestHostApp(content);
  TAppProcess first(exe, {},
                    {{"LUMETRA_TEST_PASSWORD", "open sesame"},
                     {"LUMETRA_TEST_START_PROGRAMS", "1"},
                     {"LUMETRA_TEST_QUIT_TITLE", "second"}});
  ASSERT_TRUE(first.WaitForEvent("title first"));
  const QString id = DefaultAppSettings().ID;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const TLogLine& line : first.Log())
          if (line.Pid != first.Pid() && line.Event == "title" && line.Details == "second")
            return true;
        return false;
      },
      StartTimeoutMs));
  for (const TLogLine& line : first.Log()) {
    if (line.Pid == first.Pid()) continue;
    EXPECT_NE(line.Event, "password") << "the second window asked for the password";
    if (line.Event == "args") {
      EXPECT_EQ(line.Details, id + "|file:///other.html");
    }
  }
  EXPECT_TRUE(first.Events().contains("start " + exe + "|" + id + "|file:///other.html"));
}

// A page from outside the app's files, opened by a second-window command line, gets no bridge:
// it has no window.kvo, and its app.close() and hello() requests, written by hand to the page
// messaging's document events again and again, reach the host and close nothing and get no
// answer.
TEST(RuntimeEndToEnd, APageOutsideTheAppsFilesGetsNoBridge) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  const QByteArray page = Page("",
                               "function post(r) { var t = JSON.stringify(r);"
                               "  document.dispatchEvent(new CustomEvent('kvo-webview-post',"
                               "  {detail: 'j' + t.length + ':' + t})); }"
                               "document.addEventListener('kvo-webview-message', function () {"
                               "  document.title = 'answered'; }, true);"
                               "function ask() { post({id: 10001, uuid: 'h', data: {}});"
                               "  post({id: 50001, uuid: 'c', data: {}}); }"
                               "ask(); setInterval(ask, 100);"
                               "document.title = 'asked ' + typeof window.kvo;");
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, page] {
        socket->readAll();
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(page.size()) + "\r\n\r\n" + page);
        socket->disconnectFromHost();
      });
    }
  });
  const QString id = DefaultAppSettings().ID;
  TAppProcess app(TestHostApp(TestApp()),
                  {id, QStringLiteral("http://127.0.0.1:%1/page.html").arg(server.serverPort())},
                  {{"LUMETRA_TEST_LOG_MESSAGES", "1"}});
  ASSERT_TRUE(app.WaitForEvent("title asked undefined")) << app.Events().join('\n').toStdString();
  // The forged requests do reach the host, which knows them for another document's.
  ASSERT_TRUE(app.WaitForEvent("message foreign")) << app.Events().join('\n').toStdString();
  // The bridge would have answered and closed by now; the window is still there.
  WaitUntil([&] { return app.Process().state() != QProcess::Running; }, 2000);
  EXPECT_EQ(app.Process().state(), QProcess::Running);
  const QStringList events = app.Events();
  EXPECT_FALSE(events.contains("title answered"));
  EXPECT_FALSE(events.contains("message app"));
}

// --- Closing ---------------------------------------------------------------------------------

TEST(RuntimeEndToEnd, ClosingGoesThroughThePage) {
  struct TCase {
    const char* Name;
    QString Hook;  // assigned to kvo.events.onCloseQuery; empty keeps the default
    QStringList Expected;
  };
  const std::vector<TCase> cases = {
      {"default hook", "", {"close attempt", "exit 0"}},
      {"the page confirms first",
       "function () { document.title = 'confirm?'; setTimeout(function () { document.title = "
       "'closing'; "
       "setTimeout(function () { kvo.app.close(); }, 300); }, 700); }",
       {"close attempt", "title confirm?", "title closing", "exit 0"}},
      {"a hook that throws", "function () { throw new Error('no'); }", {"close attempt", "exit 0"}},
      {"a page that never answers",
       "function () { document.title = 'busy'; for (;;) {} }",
       {"close attempt", "exit 0"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString script =
        (c.Hook.isEmpty() ? QString() : "kvo.events.onCloseQuery = " + c.Hook + ";") + ReadyScript;
    TAppProcess app(TestHostApp(TestApp(Page("", script))), {},
                    {{"LUMETRA_TEST_CLOSE_TITLE", "ready"}});
    EXPECT_EQ(app.WaitForExit(), 0);
    QStringList events = app.Events();
    events = events.mid(events.indexOf("close attempt"));
    events.removeAll("title busy");
    EXPECT_EQ(events, c.Expected);
  }
}

// --- The origin rule ---------------------------------------------------------------------

// A compiled app whose page holds a frame of a server on 127.0.0.1 and then goes to that
// server's page, and the same app opened on a local file from outside its files: none of them
// gets a bridge answer, a local file, a new instance or a download, while the app's own page
// keeps its bridge.
TEST(RuntimeEndToEnd, NoDocumentButTheAppsOwnReachesTheBridgeTheDiskOrANewWindow) {
  TSiteServer site;
  const QString root = NewTempDir(QStringLiteral("machine"));
  const QString secret = root + QStringLiteral("secret.txt");
  WriteFileBytes(secret, "SECRET of the user");
  const QString outside = root + QStringLiteral("outside.html");
  WriteFileBytes(outside, HostilePage(site.Origin(), secret, QStringLiteral("outside.html"),
                                      QStringLiteral("outside")));
  site.Add(
      QStringLiteral("/frame.html"),
      HostilePage(site.Origin(), secret, QStringLiteral("/file.bin"), QStringLiteral("frame")));
  site.Add(QStringLiteral("/top.html"),
           HostilePage(site.Origin(), secret, QStringLiteral("/file.bin"), QStringLiteral("top")));
  site.Add(QStringLiteral("/file.bin"), "hostile", "application/octet-stream");

  // The app's page answers its own bridge call, then leaves for the site once the frame is
  // done.
  TAppArchiveContent content = TestApp(
      Page(QStringLiteral("<iframe allow=\"geolocation\" src=\"%1\"></iframe>")
               .arg(site.Address(QStringLiteral("/frame.html"))),
           QStringLiteral("window.appSecret = 'SECRET in the page';"
                          "kvo.hello().then(function (v) { document.title = 'hello ' + v; });"
                          "addEventListener('message', function () { location.href = '%1'; });")
               .arg(site.Address(QStringLiteral("/top.html")))));
  content.Extra.emplace_back(QStringLiteral("myapp/secret.txt"), "SECRET of the app");
  const QString exe = TestHostApp(content);
  const QString downloads = QDir::homePath() + QStringLiteral("/Downloads/");

  // The forged bridge requests of the top page and of the outside file reach the host.
  const auto forgedArrive = [](const TAppProcess& Process) {
    return WaitUntil([&] {
      return Process.Events().filter(QStringLiteral("message foreign")).size() >= HostileCalls;
    });
  };
  const QMap<QString, QString> logMessages = {{"LUMETRA_TEST_LOG_MESSAGES", "1"}};
  TAppProcess app(exe, {}, logMessages);
  ASSERT_TRUE(app.WaitForEvent("title hello 2026.10")) << app.Events().join('\n').toStdString();
  ExpectHostileReachedNothing(site, QStringLiteral("frame"), secret);
  EXPECT_EQ(site.Report(QStringLiteral("frame.page")), QStringLiteral("blocked"));
  ExpectHostileReachedNothing(site, QStringLiteral("top"), secret);
  EXPECT_EQ(site.Report(QStringLiteral("top.asked")), QStringLiteral("yes"));
  EXPECT_TRUE(forgedArrive(app)) << app.Events().join('\n').toStdString();

  const QString id = DefaultAppSettings().ID;
  TAppProcess opened(exe, {id, QStringLiteral("file://") + outside}, logMessages);
  ExpectHostileReachedNothing(site, QStringLiteral("outside"), secret);
  EXPECT_EQ(site.Report(QStringLiteral("outside.asked")), QStringLiteral("yes"));
  EXPECT_TRUE(forgedArrive(opened)) << opened.Events().join('\n').toStdString();
  EXPECT_TRUE(opened.Events().filter(QStringLiteral("message app")).isEmpty());

  for (TAppProcess* process : {&app, &opened}) {
    EXPECT_EQ(process->Process().state(), QProcess::Running) << "closed by a foreign document";
    for (const QString& event : process->Events())
      EXPECT_FALSE(event.startsWith(QLatin1String("start "))) << event.toStdString();
  }
  EXPECT_EQ(app.Events().filter(QStringLiteral("title hello")).size(), 1);
  const QStringList saved = QDir(downloads).entryList(QDir::Files);
  EXPECT_TRUE(saved.isEmpty()) << saved.join(' ').toStdString();
}

// The switch that turns web security off has no effect, from the app's browser arguments (the
// default ones hold it) or from the program's own command line: a cross-origin request to a
// server that sends no CORS header fails.
TEST(RuntimeEndToEnd, WebSecurityStaysOn) {
  TSiteServer site;
  site.Add(QStringLiteral("/data.txt"), "cross-origin data", "text/plain");
  TAppArchiveContent content = TestApp(Page(
      "", QStringLiteral("var x = new XMLHttpRequest(); x.open('GET', '%1');"
                         "x.onload = function () { document.title = 'read ' + x.responseText; };"
                         "x.onerror = function () { document.title = 'refused'; }; x.send();")
              .arg(site.Address(QStringLiteral("/data.txt")))));
  // No browser arguments of its own: the app starts with the default ones.
  ASSERT_TRUE(content.Settings.WebviewArguments.isEmpty());
  // The engine takes switches from a program's arguments after this marker.
  TAppProcess app(TestHostApp(content),
                  {QStringLiteral("--webEngineArgs"), QStringLiteral("--disable-web-security")});
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QStringList events = app.Events();
        return events.contains("title refused") || !events.filter("title read").isEmpty();
      },
      StartTimeoutMs))
      << app.Events().join('\n').toStdString();
  EXPECT_TRUE(app.Events().contains("title refused"));
  EXPECT_TRUE(site.Requested().contains(QStringLiteral("/data.txt")));
}

// --- The bridge's functions in a compiled app --------------------------------------------------

// One function of each group answers the app's page in a compiled app: the system's adapter
// list, a registry value written and read back, a shell command, a Base64 file written below
// the app's folder and found there by the files group, the app's folder named by the folders
// group, and an entry of the app's own archive extracted to disk (runtime only).
TEST(RuntimeEndToEnd, TheAppsPageReachesEveryGroupOfSystemFunctions) {
  const QString target = NewTempDir(QStringLiteral("extract")) + "index-copy.html";
  const QByteArray script =
      QStringLiteral(
          "var key = 'Software\\\\LumetraEndToEnd';"
          "var steps = ["
          "  kvo.system.macAddresses().then(function (l) { return Array.isArray(l); }),"
          "  kvo.registry.writeValue({key: key, name: 'n', value: 'v\\u00e9'}).then(function () {"
          "    return kvo.registry.readValue({key: key, name: 'n'}); }),"
          "  kvo.shell.command({command: 'printf e2e'}),"
          "  kvo.base64.decodeToFile({filePath: 'out/b.bin', contents: 'aGk='}).then(function () {"
          "    return kvo.files.fileExists({filePath: 'out\\\\b.bin'}); }),"
          "  kvo.folders.getAppExecutableDir(),"
          "  kvo.files.extractFile({sourceFile: '/index.html', targetFile: '%1'})"
          "];"
          "Promise.all(steps).then(function (r) { document.title = 'results ' + JSON.stringify(r); "
          "},"
          "  function (e) { document.title = 'failed ' + JSON.stringify(e); });")
          .arg(target)
          .toUtf8();
  const QByteArray index = Page("<p>Groups</p>", QString::fromUtf8(script));
  TAppArchiveContent content = TestApp(index);
  const QString exe = TestHostApp(content);
  const QString appDir = QFileInfo(exe).absolutePath() + '/';
  TAppProcess app(exe, {});
  const QString expected =
      QStringLiteral("title results [true,\"v\u00e9\",\"e2e\",true,\"%1\",true]").arg(appDir);
  ASSERT_TRUE(app.WaitForEvent(expected)) << app.Events().join('\n').toStdString();
  EXPECT_EQ(ReadFileBytes(appDir + "out/b.bin"), QByteArray("hi"));
  EXPECT_EQ(ReadFileBytes(target), index);
}

// The page's menu bar, tray icon, notifications and themes in a compiled app: the page builds
// its menu and shows its icon; the user clicks a submenu (which raises nothing), a leaf and the
// icon; a notification the page then shows is clicked on the session's notification server;
// and the page switches the theme. Each report is added to the window's title, so the last
// title holds them all in the order they came.
TEST(RuntimeEndToEnd, TheAppsPageGetsItsMenuTrayNotificationAndThemeEvents) {
  const QString busDir = NewTempDir(QStringLiteral("bus"));
  TPrivateSessionBus bus(busDir);
  ASSERT_TRUE(bus.Running());
  ASSERT_TRUE(bus.StartService(QStringLiteral(LUMETRA_FAKE_NOTIFICATIONS), {busDir + "shown.txt"}));
  const QString script = QStringLiteral(R"(
    var reports = [];
    function report(r) { reports.push(r); document.title = reports.join(' | '); }
    function fail(e) { report('failed ' + JSON.stringify(e)); }
    kvo.events.onMainMenuItemClick = function (id) { report('menu ' + id); };
    kvo.events.onTrayIconClick = function () {
      report('tray');
      kvo.system.notification({name: 'say "hi"', title: 'click', body: 'from the page'})
        .then(function (shown) { if (!shown) report('no notification service'); }, fail);
    };
    kvo.events.onNotificationClick = function (name) {
      report('notification ' + name);
      Promise.all([kvo.themes.getThemes(), kvo.themes.getTheme()]).then(function (r) {
        var chosen = r[0].filter(function (t) { return t !== r[1]; })[0];
        return kvo.themes.setTheme({name: chosen}).then(function (set) {
          return kvo.themes.getTheme().then(function (now) {
            report('theme ' + JSON.stringify(
                {themes: r[0], before: r[1], chosen: chosen, set: set, now: now}));
          });
        });
      }).catch(fail);
    };
    kvo.mainMenu.setItems({items: JSON.stringify(
        [{caption: '&File', id: '1', items: [{caption: 'Open', id: '007'}]}])})
      .then(function () { return kvo.trayMenu.showIcon(); })
      .then(function () { document.title = 'ready'; }, fail);
  )");
  TAppProcess app(TestHostApp(TestApp(Page("<p>Events</p>", script))), {},
                  {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()},
                   {"LUMETRA_TEST_CLICK_MENU", "File|File/Open"},
                   {"LUMETRA_TEST_CLICK_MENU_TITLE", "ready"},
                   {"LUMETRA_TEST_CLICK_TRAY_TITLE", "menu 7"}});
  const QString reported = QStringLiteral("title menu 7 | tray | notification say \"hi\" | theme ");
  QString theme;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QStringList found = app.Events().filter(reported);
        if (!found.isEmpty()) theme = found.first().mid(reported.size());
        return !theme.isEmpty();
      },
      StartTimeoutMs))
      << app.Events().join('\n').toStdString();
  const QStringList events = app.Events();
  const qsizetype ready = events.indexOf("title ready");
  EXPECT_GE(ready, 0);
  EXPECT_EQ(events.mid(ready + 1, 3),
            (QStringList{"menu click File", "menu click File/Open", "title menu 7"}))
      << events.join('\n').toStdString();
  EXPECT_GT(events.indexOf("tray click"), ready);
  EXPECT_EQ(QString::fromUtf8(ReadFileBytes(busDir + "shown.txt")),
            "Test App|0||click|from the page|default,Open|64x64|-1\n");

  const QJsonObject answers = QJsonDocument::fromJson(theme.toUtf8()).object();
  const QJsonArray themes = answers["themes"].toArray();
  EXPECT_TRUE(themes.contains(answers["before"])) << theme.toStdString();
  EXPECT_NE(answers["chosen"], answers["before"]);
  EXPECT_TRUE(answers["chosen"].isString());
  EXPECT_EQ(answers["set"], QJsonValue(true));
  EXPECT_EQ(answers["now"], answers["chosen"]);
}

}  // namespace

namespace {

// --- What the host sends to a page ------------------------------------------------------------

// A page of a server on 127.0.0.1 that the app's page went to: it puts hooks of its own where
// the host raises its events (window.kvo.events), listens where a reply would arrive, and
// reports whatever reaches it. Its title says when it is ready, and later asks for the close.
const char SpyPage[] = R"(<!DOCTYPE html><html><head><title>foreign</title></head><body><script>
  function report(w, r) { new Image().src = '/report?' + w + '=' + encodeURIComponent(r); }
  window.kvo = {events: {
    onMainMenuItemClick: function (id) { report('menu', id); },
    onTrayMenuItemClick: function (id) { report('traymenu', id); },
    onTrayIconClick: function () { report('tray', 'clicked'); },
    onNotificationClick: function (name) { report('notification', name); },
    onCloseQuery: function () { report('close', 'asked'); }
  }};
  document.addEventListener('kvo-webview-message', function (e) {
    report('reply', e.detail); }, true);
  if (window.chrome && window.chrome.webview)
    window.chrome.webview.addEventListener('message', function (e) {
      report('reply', JSON.stringify(e.data)); });
  document.title = 'foreign ready';
  setTimeout(function () { document.title = 'foreign close'; }, 3000);
</script></body></html>)";

}  // namespace

// The app's page builds its menu and tray icon, shows a notification and leaves for a page of
// a server on 127.0.0.1. The user then clicks the menu, the tray icon and the notification and
// closes the window: nothing of it runs in the foreign page, and the window closes as a plain
// window does, without asking that page.
TEST(RuntimeEndToEnd, AForeignPageOnTopHearsNoHostEventAndTheWindowStillCloses) {
  const QString busDir = NewTempDir(QStringLiteral("bus"));
  TPrivateSessionBus bus(busDir);
  ASSERT_TRUE(bus.Running());
  const QString shown = busDir + "shown.txt";
  ASSERT_TRUE(bus.StartService(QStringLiteral(LUMETRA_FAKE_NOTIFICATIONS), {shown}));
  TSiteServer site;
  site.Add(QStringLiteral("/spy.html"), SpyPage);
  const QString script =
      QStringLiteral(
          "function fail(e) { document.title = 'failed ' + JSON.stringify(e); }"
          "kvo.mainMenu.setItems({items: JSON.stringify("
          "  [{caption: '&File', id: '1', items: [{caption: 'Open', id: '007'}]}])})"
          "  .then(function () { return kvo.trayMenu.showIcon(); })"
          "  .then(function () { return kvo.system.notification("
          "    {name: 'secret name', title: 'click-when-asked', body: 'b'}); })"
          "  .then(function () { location.href = '%1'; }, fail);")
          .arg(site.Address(QStringLiteral("/spy.html")));
  TAppProcess app(TestHostApp(TestApp(Page("<p>App</p>", script))), {},
                  {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()},
                   {"LUMETRA_TEST_CLICK_MENU", "File/Open"},
                   {"LUMETRA_TEST_CLICK_MENU_TITLE", "foreign ready"},
                   {"LUMETRA_TEST_CLICK_TRAY_TITLE", "foreign ready"},
                   {"LUMETRA_TEST_CLOSE_TITLE", "foreign close"}});
  ASSERT_TRUE(app.WaitForEvent("title foreign ready")) << app.Events().join('\n').toStdString();
  // The notification was shown by the app's page; its click comes now.
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(shown); }, StartTimeoutMs));
  WriteFileBytes(shown + ".click", "");
  EXPECT_EQ(app.WaitForExit(), 0) << app.Events().join('\n').toStdString();
  const QStringList events = app.Events();
  EXPECT_TRUE(events.contains("menu click File/Open")) << events.join('\n').toStdString();
  EXPECT_TRUE(events.contains("tray click")) << events.join('\n').toStdString();
  EXPECT_TRUE(events.contains("close attempt")) << events.join('\n').toStdString();
  EXPECT_TRUE(site.Reports().isEmpty()) << site.Reports().join(' ').toStdString();
}
