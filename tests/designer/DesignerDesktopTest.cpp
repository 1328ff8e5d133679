// The staged designer on a private X server with a window manager: it opens the sample project
// named on its command line and previews its page, carries its layout into the next run, and
// saves the unchanged project byte for byte as it was read; a second start hands its project to
// it; its window keeps its designed place on a large screen and is fitted to a small one. Its
// chat and code generation panels, driven by keys and clicks, talk with a scripted Ollama
// service on 127.0.0.1. Its commands, from the keys and the menus: a new app saved and compiled
// by F9 while the window refuses to close, a new app's options that keep its start page through
// a save, the update check against a local HTTPS server, the script that builds the current app.
// A broken installation is told before any window.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>

#include "BuildSettings.h"
#include "ai/StreamAnswerLimit.h"
#include "browser/SiteServer.h"
#include "designer/ai/AIDockSupport.h"
#include "designer/ai/FakeChatServices.h"
#include "designer/ai/ProgramAICodGenDockForm.h"
#include "designer/release/HostileHttpsServer.h"
#include "designer/release/ThrowAwayCertificates.h"
#include "shared/DefaultBrowserArguments.h"
#include "shared/ProgramConfig.h"
#include "shared/SysUtils.h"
#include "shared/Translator.h"
#include "support/EventLoopWait.h"
#include "support/PrivateXServer.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Tests;
using Lumetra::Ai::Tests::FakeAnswer;
using Lumetra::Ai::Tests::TFakeHttpScript;
using Lumetra::Ai::Tests::TFakeHttpServer;
using Lumetra::Designer::Tests::JsonText;
using Lumetra::Designer::Tests::OllamaFinal;
using Lumetra::Designer::Tests::OllamaPiece;
using Lumetra::Designer::Tests::OllamaStream;

namespace {

const QString Designer = QStringLiteral(LUMETRA_INSTALL_TREE_PATH "/Lumetra.exe");
const QString Sample = QStringLiteral(LUMETRA_INSTALL_TREE_PATH "/Samples/HelloLumetra");

bool IsLightBlue(const QColor& Colour) {
  return Colour.blue() > 230 && Colour.red() > 190 && Colour.red() < Colour.blue() &&
         Colour.green() < Colour.blue();
}

// Whether the middle of the screen, where the document area lies, shows the colour.
bool ShowsLightBlue(const QImage& Screen) {
  for (int x = Screen.width() / 4; x < Screen.width() * 3 / 4; x += 16)
    if (IsLightBlue(Screen.pixelColor(x, Screen.height() / 2))) return true;
  return false;
}

// The designer's main window on `Server`: its client area and, around it, the frame the window
// manager put (_NET_FRAME_EXTENTS: left, right, top, bottom); none until it is managed.
struct TWindowPlace {
  QRect Client;
  QRect Frame;
  bool operator==(const TWindowPlace&) const = default;
};

// What `Read` gives once it has given the same for a second; none when it never settles.
template <typename T>
std::optional<T> Settled(const std::function<std::optional<T>()>& Read) {
  std::optional<T> value;
  int same = 0;
  QElapsedTimer waited;
  waited.start();
  while (same < 5 && waited.elapsed() < ReadyTimeoutMs) {
    WaitForTimerPeriods(200, 1);
    const std::optional<T> now = Read();
    same = now && now == value ? same + 1 : 0;
    value = now;
  }
  return same >= 5 ? value : std::nullopt;
}

QString RunTool(const char* Program, const QStringList& Arguments) {
  QProcess process;
  process.start(QString::fromLocal8Bit(Program), Arguments);
  process.waitForFinished(ReadyTimeoutMs);
  return QString::fromUtf8(process.readAllStandardOutput());
}

std::optional<TWindowPlace> MainWindowPlace(const TPrivateXServer& Server) {
  const QString title =
      "Ostrand Lumetra " + QString::fromUtf8(Lumetra::Shared::BuildSettings::ProductVersion);
  const QString extents =
      RunTool(LUMETRA_XPROP, {"-display", Server.Display(), "-name", title, "_NET_FRAME_EXTENTS"});
  const QStringList frame = extents.mid(extents.indexOf('=') + 1).split(',', Qt::SkipEmptyParts);
  if (!extents.contains('=') || frame.size() != 4) return std::nullopt;
  const QString info = RunTool(LUMETRA_XWININFO, {"-display", Server.Display(), "-name", title});
  const auto value = [&](const char* Key) {
    const QRegularExpression pattern(QString::fromLatin1(Key) + ":\\s+(-?\\d+)");
    return pattern.match(info).captured(1).toInt();
  };
  const QRect client(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                     value("Height"));
  if (client.isEmpty()) return std::nullopt;
  return TWindowPlace{client,
                      client.adjusted(-frame[0].trimmed().toInt(), -frame[2].trimmed().toInt(),
                                      frame[1].trimmed().toInt(), frame[3].trimmed().toInt())};
}

std::string Describe(const std::optional<TWindowPlace>& Place) {
  if (!Place) return "the window is not managed";
  const QRect& f = Place->Frame;
  return QStringLiteral("frame at %1,%2 of %3 x %4, client %5 x %6")
      .arg(f.x())
      .arg(f.y())
      .arg(f.width())
      .arg(f.height())
      .arg(Place->Client.width())
      .arg(Place->Client.height())
      .toStdString();
}

// A designer run, watched and driven through its test hook (see
// src/designer/main/DesignerTestHook.h); killed when the test is done with it.
class TDesignerRun {
 public:
  // `Environment`: variables set for the run besides the display and the hook's; `WorkingDir`:
  // the folder it starts in (the test's own when empty); `Program`: the designer started (the
  // staged one when empty).
  TDesignerRun(const TPrivateXServer& Server, const QStringList& Arguments,
               const QProcessEnvironment& Environment = {}, const QString& WorkingDir = {},
               const QString& Program = {})
      : FHook(NewTempDir(QStringLiteral("hook"))) {
    // The run asks no update server on the network for new releases (what the test configured
    // besides stays), unless the test names one of its own for it.
    if (!Environment.contains(QStringLiteral("LUMETRA_TEST_RELEASE_SERVER"))) {
      Lumetra::Shared::TProgramConfig config;
      if (config.Behaviour->CheckForNewReleasesAtStart) {
        config.Behaviour->CheckForNewReleasesAtStart = false;
        config.SaveConfig();
      }
      config.DiscardAtEnd();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : Environment.keys())
      environment.insert(name, Environment.value(name));
    environment.insert(QStringLiteral("DISPLAY"), Server.Display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LUMETRA_TEST_DESIGNER_HOOK"), FHook);
    FProcess.setProcessEnvironment(environment);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.setStandardOutputFile(FHook + QStringLiteral("output.txt"));
    if (!WorkingDir.isEmpty()) FProcess.setWorkingDirectory(WorkingDir);
    FProcess.start(Program.isEmpty() ? Designer : Program, Arguments);
  }
  ~TDesignerRun() {
    FProcess.kill();
    FProcess.waitForFinished();
  }

  // The last state the designer wrote; empty before its first.
  QString State() const {
    QFile file(FHook + "state.txt");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // The value of the state's line that begins with `Key` and a space; none while there is none.
  std::optional<QString> Value(const QString& Key) const {
    for (const QString& line : State().split('\n'))
      if (line.startsWith(Key + ' ')) return line.mid(Key.size() + 1);
    return std::nullopt;
  }
  // Whether the state comes to hold `Line`.
  bool WaitFor(const QString& Line) {
    return WaitUntil([&] {
             return State().split('\n').contains(Line) || FProcess.state() == QProcess::NotRunning;
           }) &&
           State().split('\n').contains(Line);
  }
  void Command(const QByteArray& Text) {
    WaitUntil([&] { return !QFileInfo::exists(FHook + "command"); });
    WriteFileBytes(FHook + "command.new", Text + "\n");
    QFile::rename(FHook + "command.new", FHook + "command");
  }
  // Whether the designer has taken the last command (it runs the commands as it takes them).
  bool CommandTaken() const {
    return WaitUntil([&] { return !QFileInfo::exists(FHook + "command") || !Running(); }) &&
           !QFileInfo::exists(FHook + "command");
  }
  // The message boxes shown so far, their texts (or their titles) as the hook wrote them.
  QStringList Messages(const QString& Line = QStringLiteral("message")) const {
    QStringList messages;
    QFile file(FHook + "messages.txt");
    if (!file.open(QIODevice::ReadOnly)) return messages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
      if (line.startsWith(Line + ' ')) messages << line.mid(Line.size() + 1);
    return messages;
  }
  // A file of the hook's folder (what a command reads).
  QString HookFile(const QString& Name) const { return FHook + Name; }
  bool Running() const { return FProcess.state() != QProcess::NotRunning; }
  bool Ended() {
    WaitUntil([&] { return FProcess.state() == QProcess::NotRunning; });
    return FProcess.state() == QProcess::NotRunning &&
           FProcess.exitStatus() == QProcess::NormalExit;
  }
  int ExitCode() const { return FProcess.exitCode(); }
  QString Output() const {
    QFile file(FHook + "output.txt");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QProcess& Process() { return FProcess; }

 private:
  QString FHook;
  QProcess FProcess;
};

TEST(DesignerDesktop, OpensTheSampleKeepsItsLayoutAndSavesTheProjectUnchanged) {
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  const QString work = NewTempDir(QStringLiteral("sample"));
  ASSERT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(Sample, work + "HelloLumetra"));
  const QString project = work + "HelloLumetra/HelloLumetra.kvo";
  const QByteArray original = ReadFileBytes(project);
  ASSERT_FALSE(original.isEmpty());

  {
    TDesignerRun run(server, {project});
    ASSERT_TRUE(run.WaitFor("app " + project))
        << run.State().toStdString() << run.Output().toStdString();
    // The screen holds the window as it was designed.
    std::optional<TWindowPlace> place;
    EXPECT_TRUE(WaitUntil([&] {
      place = MainWindowPlace(server);
      return place && place->Client.size() == QSize(1427, 903) &&
             place->Frame.topLeft() == QPoint(20, 20);
    })) << Describe(place);
    // The preview has loaded the sample's start page once it tells the page's title.
    EXPECT_TRUE(run.WaitFor("preview Hello Lumetra")) << run.State().toStdString();
    // The page has had its answers from the bridge in designer mode (hello, isRuntime false,
    // the window's title) once it says it is ready.
    EXPECT_TRUE(run.WaitFor("preview-state ready")) << run.State().toStdString();
    const QString output = BinaryDir() + "DesignerDesktopTest-output/";
    QDir().mkpath(output);
    // The sample's page is light blue: the screen shows it once the preview has painted it.
    QImage screen;
    EXPECT_TRUE(WaitUntil([&] {
      screen = server.Screenshot();
      return !screen.isNull() && ShowsLightBlue(screen);
    })) << "the preview did not paint the sample's page";
    QImageWriter writer(output + "designer-with-sample.png", "png");
    EXPECT_TRUE(writer.write(screen)) << writer.errorString().toStdString();

    // The copy's time lies in the past, so that the save shows in the file's time.
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                 QFileDevice::FileModificationTime));
    file.close();
    const QDateTime copied = QFileInfo(project).lastModified();
    run.Command("save");
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo(project).lastModified() != copied; }))
        << "the project was not saved";
    EXPECT_EQ(ReadFileBytes(project), original) << "the unchanged project is written as read";

    // Arranged by the user: the messages hidden, the help shown (it always starts hidden).
    run.Command("hide ProgramMessagesDockPanel\nshow ProgramHelpDockPanel");
    ASSERT_TRUE(run.WaitFor("shown ProgramHelpDockPanel"));
    EXPECT_FALSE(run.State().contains("shown ProgramMessagesDockPanel"));
    run.Command("close");
    ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
    EXPECT_EQ(run.ExitCode(), 0);
  }

  TDesignerRun again(server, {});
  ASSERT_TRUE(again.WaitFor("shown ProgramWelcomeDockPanel")) << again.Output().toStdString();
  const QString state = again.State();
  EXPECT_FALSE(state.contains("shown ProgramMessagesDockPanel")) << state.toStdString();
  EXPECT_FALSE(state.contains("shown ProgramHelpDockPanel")) << state.toStdString();
  EXPECT_FALSE(state.contains("app ")) << "no app comes back with the layout";
  again.Command("close");
  EXPECT_TRUE(again.Ended());
}

// A second start hands its command line to the running designer and ends with exit code 0
// before it makes any window, writing nothing; the running designer opens the project, named
// relative to the second start's own folder.
TEST(DesignerDesktop, ASecondStartHandsItsProjectToTheRunningDesignerAndEnds) {
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  const QString work = NewTempDir(QStringLiteral("sample"));
  ASSERT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(Sample, work + "HelloLumetra"));
  TDesignerRun first(server, {});
  ASSERT_TRUE(first.WaitFor("shown ProgramWelcomeDockPanel")) << first.Output().toStdString();
  // The running designer writes its configuration when it ends, and the second start never.
  const QString config = Lumetra::Shared::TProgramConfig::GetConfigFilePath();
  const QByteArray written = ReadFileBytes(config);

  TDesignerRun second(server, {"HelloLumetra/HelloLumetra.kvo"}, {}, work);
  ASSERT_TRUE(second.Ended()) << second.Output().toStdString();
  EXPECT_EQ(second.ExitCode(), 0) << second.Output().toStdString();
  EXPECT_TRUE(second.State().isEmpty()) << "the second start showed a window";
  const QString project = QFileInfo(work).canonicalFilePath() + "/HelloLumetra/HelloLumetra.kvo";
  EXPECT_TRUE(first.WaitFor("app " + project))
      << first.State().toStdString() << first.Output().toStdString();
  EXPECT_EQ(ReadFileBytes(config), written) << "the second start wrote the configuration";

  first.Command("close");
  ASSERT_TRUE(first.Ended()) << first.Output().toStdString();
  EXPECT_EQ(first.ExitCode(), 0);
  EXPECT_NE(ReadFileBytes(config), written);
}

// A laptop's screen is smaller than the designed window: the window, with its menus, is fitted
// to it, frame and all, instead of standing out of it.
TEST(DesignerDesktop, OnAScreenSmallerThanTheDesignedWindowTheWindowFitsIt) {
  TPrivateXServer server(1366, 768);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  TDesignerRun run(server, {});
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  EXPECT_EQ(run.Value("menus"), QStringLiteral("&File &View &App &Run &Tools &Help"));
  std::optional<TWindowPlace> place;
  EXPECT_TRUE(WaitUntil([&] {
    place = MainWindowPlace(server);
    return place && QRect(0, 0, 1366, 768).contains(place->Frame);
  })) << Describe(place);
  run.Command("close");
  EXPECT_TRUE(run.Ended()) << run.Output().toStdString();
}

// The main window's place as the configuration keeps it (Left, Top, Width, Height, State).
struct TKeptPlace {
  int Left = 0, Top = 0, Width = 0, Height = 0, State = 0;
  bool operator==(const TKeptPlace&) const = default;
};

TKeptPlace KeptMainWindowPlace() {
  Lumetra::Shared::TProgramConfig config;
  config.DiscardAtEnd();
  const Lumetra::Shared::TFormPosition& kept = *config.MainForm->Position;
  return {kept.Left, kept.Top, kept.Width, kept.Height, kept.State};
}

void KeepMainWindowPlace(const TKeptPlace& Place) {
  Lumetra::Shared::TProgramConfig config;
  Lumetra::Shared::TFormPosition& kept = *config.MainForm->Position;
  kept.Left = Place.Left;
  kept.Top = Place.Top;
  kept.Width = Place.Width;
  kept.Height = Place.Height;
  kept.State = Place.State;
  config.SaveConfig();
  config.DiscardAtEnd();
}

std::string Describe(const TKeptPlace& Place) {
  return QStringLiteral("kept at %1,%2 of %3 x %4, state %5")
      .arg(Place.Left)
      .arg(Place.Top)
      .arg(Place.Width)
      .arg(Place.Height)
      .arg(Place.State)
      .toStdString();
}

// The window's place once the window manager has framed it and it has stayed so for a second
// (the window may be placed again once its frame is known).
std::optional<TWindowPlace> SettledPlace(const TPrivateXServer& Server) {
  return Settled<TWindowPlace>([&] { return MainWindowPlace(Server); });
}

// Started and closed four times, the window comes back where it was: its frame where the
// configuration says, and the configuration unchanged from one run to the next.
TEST(DesignerDesktop, TheWindowKeepsItsPlaceOverFourRestarts) {
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  std::vector<TKeptPlace> kept;
  for (int start = 1; start <= 4; ++start) {
    SCOPED_TRACE(start);
    TDesignerRun run(server, {});
    ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
    const std::optional<TWindowPlace> place = SettledPlace(server);
    ASSERT_TRUE(place) << Describe(MainWindowPlace(server));
    EXPECT_EQ(place->Frame.topLeft(), QPoint(20, 20)) << Describe(place);
    EXPECT_EQ(place->Client.size(), QSize(1427, 903)) << Describe(place);
    run.Command("close");
    ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
    kept.push_back(KeptMainWindowPlace());
    EXPECT_EQ(kept.back(), (TKeptPlace{20, 20, 1427, 903, 0})) << Describe(kept.back());
  }
}

// A kept place that no longer fits (the frame above and left of the screen, wider than the
// screen, as a crept or a larger screen's place is): the window comes back fitted to the
// screen, frame and all, and keeps that place.
TEST(DesignerDesktop, AKeptPlaceOutsideTheScreenComesBackWithinIt) {
  TPrivateXServer server(1280, 1024);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  const QRect screen(0, 0, 1280, 1024);
  KeepMainWindowPlace({-60, -3, 1644, 903, 0});
  TDesignerRun run(server, {});
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  const std::optional<TWindowPlace> place = SettledPlace(server);
  ASSERT_TRUE(place) << Describe(MainWindowPlace(server));
  EXPECT_TRUE(screen.contains(place->Frame)) << Describe(place);
  EXPECT_EQ(place->Client.height(), 903) << Describe(place);
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
  const TKeptPlace kept = KeptMainWindowPlace();
  EXPECT_EQ(QPoint(kept.Left, kept.Top), place->Frame.topLeft()) << Describe(kept);
  EXPECT_EQ(QSize(kept.Width, kept.Height), place->Client.size()) << Describe(kept);
}

// --- The browsers' switches ---

// The designer starts its browsers with the one default switch text, less what turns the
// same-origin rule off: an app's preview that asks a server of another origin (on 127.0.0.1)
// for a file that server does not share is refused, while it reads the file the server shares
// with every origin.
TEST(DesignerDesktop, ThePreviewsBrowserHasTheDefaultSwitchesAndKeepsTheSameOriginRule) {
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  TSiteServer site;
  site.Add("/secret.txt", "kept to its own origin", "text/plain");
  site.Add("/open.txt", "open to all", "text/plain", "Access-Control-Allow-Origin: *\r\n");
  const QString work = NewTempDir(QStringLiteral("sample"));
  ASSERT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(Sample, work + "HelloLumetra"));
  WriteFileBytes(
      work + "HelloLumetra/app/index.html",
      QStringLiteral("<!DOCTYPE html><html><head><title>Origins</title></head><body><script>"
                     "function read(address) {"
                     "  return fetch(address).then(function (r) { return r.text(); })"
                     "    .then(function (t) { return 'read ' + t; },"
                     "          function (e) { return 'refused ' + e.name; });"
                     "}"
                     "Promise.all([read('%1/open.txt'), read('%1/secret.txt')])"
                     ".then(function (r) { document.body.dataset.state = r.join(' | '); });"
                     "</script></body></html>")
          .arg(site.Origin())
          .toUtf8());
  const QString project = work + "HelloLumetra/HelloLumetra.kvo";
  TDesignerRun run(server, {project});
  ASSERT_TRUE(run.WaitFor("preview Origins")) << run.State().toStdString();
  EXPECT_TRUE(run.WaitFor("preview-state read open to all | refused TypeError"))
      << run.State().toStdString();
  EXPECT_TRUE(site.Requested().contains("/secret.txt")) << site.Requested().join(' ').toStdString();

  // The switches as the designer set them for its browsers, and as the engine takes them.
  const QString defaults = QString(Lumetra::Shared::DefaultBrowserArguments);
  EXPECT_EQ(run.Value("environment WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS").value_or("none"),
            defaults)
      << run.State().toStdString();
  // Switches given to the engine directly stay in front.
  const QString engine = run.Value("environment QTWEBENGINE_CHROMIUM_FLAGS").value_or("none");
  EXPECT_TRUE(engine.endsWith(QString(defaults).remove("--disable-web-security ")))
      << engine.toStdString();
  EXPECT_FALSE(engine.contains("web-security")) << engine.toStdString();
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
}

// --- The chat panel ---

// A line of the hook's state written back as the text it stands for (see EscapedLine in
// src/designer/main/DesignerTestHook.cpp).
QString Unescaped(const QString& Line) {
  QString text;
  for (qsizetype i = 0; i < Line.size(); ++i) {
    if (Line[i] != u'\\' || i + 1 == Line.size()) {
      text += Line[i];
      continue;
    }
    const QChar next = Line[++i];
    text += next == u'n'   ? QChar(u'\n')
            : next == u'r' ? QChar(u'\r')
            : next == u't' ? QChar(u'\t')
                           : next;
  }
  return text;
}

// Whether xdotool is there to type and click.
bool HasXdoTool() {
  return !QString::fromLatin1(LUMETRA_XDOTOOL).isEmpty() && QFileInfo::exists(LUMETRA_XDOTOOL);
}

// Runs xdotool on `Server`'s display with `Arguments`; whether it ran through.
bool XdoTool(const TPrivateXServer& Server, const QStringList& Arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), Server.Display());
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(LUMETRA_XDOTOOL), Arguments);
  return process.waitForFinished(ReadyTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

// A click with the first mouse button at `Point`, a state value "<x> <y>[ ...]".
bool ClickAt(const TPrivateXServer& Server, const QString& Point) {
  const QStringList words = Point.split(' ');
  return words.size() >= 2 &&
         XdoTool(Server, {"mousemove", "--sync", words[0], words[1], "click", "1"});
}

// Whether the keys typed go to the widget of that object name.
bool HasFocus(const TDesignerRun& Run, const QString& Name) {
  return Run.Value("focus").value_or(QString()).startsWith(Name + ' ');
}

// The value of `Key` once it has stayed the same for a second (a panel just shown may still be
// laid out); none when it never settles.
std::optional<QString> SettledValue(const TDesignerRun& Run, const QString& Key) {
  return Settled<QString>([&] { return Run.Value(Key); });
}

// The answer the chat page shows below `Question`: its text after the question's "Ask again"
// button; none while the question is not shown.
std::optional<QString> AnswerShown(const TDesignerRun& Run, const QString& Question) {
  const QString page = Unescaped(Run.Value("chat-page").value_or(QString()));
  const qsizetype question = page.indexOf(Question);
  if (question < 0) return std::nullopt;
  const QString button = QStringLiteral("Ask again");
  const qsizetype after = page.indexOf(button, question + Question.size());
  if (after < 0) return std::nullopt;
  QString answer = page.mid(after + button.size());
  while (answer.startsWith(u'\n')) answer.remove(0, 1);
  return answer;
}

// The roles and texts of the messages of an Ollama chat request's body.
QStringList ChatMessages(const QByteArray& Body) {
  QStringList messages;
  for (const QJsonValue& message :
       QJsonDocument::fromJson(Body).object().value(u"messages").toArray())
    messages << message[u"role"].toString() + ": " + message[u"content"].toString();
  return messages;
}

// Sets `Service` up for two answers and makes it the configured Ollama service: `Pieces`, one
// every `DelayMs`, then an answer that begins with `Slow` and goes on a piece a second, for
// a hundred seconds, unless it is stopped.
void ServeTwoOllamaAnswers(TFakeHttpServer& Service, const QStringList& Pieces, int DelayMs,
                           const QString& Slow) {
  std::vector<Lumetra::Ai::Tests::TFakeWrite> writes;
  for (const QString& piece : Pieces) writes.push_back({OllamaPiece(JsonText(piece)), DelayMs});
  writes.push_back({OllamaFinal, 0});
  Service.AddScript(OllamaStream(writes));
  std::vector<Lumetra::Ai::Tests::TFakeWrite> slow = {{OllamaPiece(JsonText(Slow)), 0}};
  for (int i = 0; i < 100; ++i) slow.push_back({OllamaPiece(JsonText(QStringLiteral("."))), 1000});
  slow.push_back({OllamaFinal, 0});
  Service.AddScript(OllamaStream(slow));
  Lumetra::Shared::TProgramConfig config;
  config.OllamaAIToolConfig->ApiUrl = Service.Url(QStringLiteral("/api/"));
  config.SaveConfig();
}

// Asks `Question` in the chat panel as the user would: a click in the prompt box, the box's
// text replaced by the question typed, then Ctrl+Return.
void AskInChat(const TDesignerRun& Run, const TPrivateXServer& Server, const QString& Question) {
  ASSERT_TRUE(ClickAt(Server, Run.Value("chat-prompt").value_or(QString())));
  // A notice from the page (a click on a link just before, say) may come after this click on a
  // busy machine: it must not take the focus from the prompt box (the text typed below would go
  // elsewhere).
  ASSERT_TRUE(WaitUntil([&] { return HasFocus(Run, "ChatConversationPromptMemo"); }))
      << Run.State().toStdString();
  ASSERT_TRUE(XdoTool(Server, {"key", "ctrl+a"}));
  ASSERT_TRUE(XdoTool(Server, {"type", "--delay", "20", Question}));
  ASSERT_TRUE(WaitUntil([&] { return Run.Value("chat-prompt-text") == Question; }))
      << Run.State().toStdString();
  ASSERT_TRUE(XdoTool(Server, {"key", "ctrl+Return"}));
}

// F3 opens the chat page; a question of two lines typed into the prompt box and sent with
// Ctrl+Return shows as it was typed, the answer grows piece by piece exactly as the service
// sends it, and the button reads "Chat" again; its https address opens in the desktop's
// browser on a click, while a javascript: address is no link; the next question goes out with
// the conversation so far. The window stays open while an answer streams.
TEST(DesignerDesktop, ChatsWithTheOllamaServiceByKeysAndClicks) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();

  const QString question = QStringLiteral("Say \"hi\" to <b>me</b> &amp; friends\nin C:\\temp\\");
  const QStringList pieces = {QStringLiteral("Sure: \"hi\" <i>"), QStringLiteral("to you</i> \\"),
                              QStringLiteral("\nDocs: https://example.org/docs?a=1&b=2 "),
                              QStringLiteral("but javascript:alert(1) is none")};
  const QString answer = pieces.join(QString());
  TFakeHttpServer ollama;
  ASSERT_TRUE(ollama.IsListening());
  ServeTwoOllamaAnswers(ollama, pieces, 1500, QStringLiteral("Once more"));
  // The desktop's opener only records what it is given.
  const QString bin = NewTempDir(QStringLiteral("bin"));
  const QString opened = bin + "opened.txt";
  WriteFileBytes(bin + "xdg-open",
                 "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.toUtf8() + "'\n");
  ASSERT_TRUE(QFile::setPermissions(bin + "xdg-open",
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), bin + ":" + qEnvironmentVariable("PATH"));

  TDesignerRun run(server, {}, environment);
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  ASSERT_TRUE(run.WaitFor("active")) << run.State().toStdString();
  ASSERT_TRUE(XdoTool(server, {"key", "F3"}));
  ASSERT_TRUE(run.WaitFor("shown ProgramAIChatConvDockPanel")) << run.State().toStdString();
  ASSERT_TRUE(WaitUntil([&] {
    return run.Value("chat-page").value_or(QString()).contains("Ask a question");
  })) << run.State().toStdString()
      << run.Output().toStdString();
  ASSERT_EQ(run.Value("chat-button"), QStringLiteral("Chat"));
  // The page has set itself up: what the dock shows from now on reaches it as it comes.
  ASSERT_TRUE(run.WaitFor("chat-page-ready")) << run.State().toStdString();

  // The page is loaded once: every later line must show this same load.
  const std::optional<QString> load = run.Value("chat-page-load");
  // The question, typed as the user would: its line break is a Return in the prompt box.
  const std::optional<QString> prompt = SettledValue(run, "chat-prompt");
  ASSERT_TRUE(prompt) << run.State().toStdString();
  ASSERT_TRUE(ClickAt(server, *prompt));
  ASSERT_TRUE(WaitUntil([&] { return HasFocus(run, "ChatConversationPromptMemo"); }))
      << run.State().toStdString();
  const QStringList lines = question.split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      ASSERT_TRUE(XdoTool(server, {"key", "Return"}));
    }
    ASSERT_TRUE(XdoTool(server, {"type", "--delay", "20", lines[i]}));
  }
  // The prompt box holds the question as typed before it goes.
  ASSERT_TRUE(WaitUntil([&] {
    return Unescaped(run.Value("chat-prompt-text").value_or(QString())) == question;
  })) << run.State().toStdString();
  ASSERT_TRUE(XdoTool(server, {"key", "ctrl+Return"}));
  ASSERT_TRUE(run.WaitFor("chat-button Cancel")) << run.State().toStdString();
  // Every answer seen is the pieces sent so far, one after the other.
  QStringList seen;
  EXPECT_TRUE(WaitUntil([&] {
    const std::optional<QString> shown = AnswerShown(run, question);
    if (shown && (seen.isEmpty() || seen.last() != *shown)) seen << *shown;
    return run.Value("chat-button") == QStringLiteral("Chat") && shown == answer;
  })) << run.State().toStdString()
      << run.Output().toStdString();
  EXPECT_EQ(run.Value("chat-page-load"), load) << "the chat page was loaded again";
  QStringList sent = {QString()};
  for (const QString& piece : pieces) sent << sent.last() + piece;
  for (const QString& shown : seen) EXPECT_TRUE(sent.contains(shown)) << shown.toStdString();
  EXPECT_TRUE(
      std::any_of(seen.begin(), seen.end(),
                  [&](const QString& shown) { return !shown.isEmpty() && shown != answer; }))
      << "the answer did not grow piece by piece: " << seen.join(" | ").toStdString();
  ASSERT_EQ(ollama.Requests().size(), 1u);
  EXPECT_EQ(ChatMessages(ollama.Requests()[0].Body).join('\n').toStdString(),
            ("user: " + question).toStdString());

  // Only the https address is a link; a click on it opens it in the desktop's browser.
  QStringList links;
  for (const QString& line : run.State().split('\n'))
    if (line.startsWith("chat-link ")) links << line;
  ASSERT_EQ(links.size(), 1) << links.join('\n').toStdString();
  EXPECT_TRUE(links[0].endsWith(" https://example.org/docs?a=1&b=2")) << links[0].toStdString();
  ASSERT_TRUE(ClickAt(server, links[0].mid(QStringLiteral("chat-link ").size())));
  EXPECT_TRUE(WaitUntil([&] { return QFileInfo::exists(opened); }));
  EXPECT_EQ(ReadFileBytes(opened), "https://example.org/docs?a=1&b=2\n");

  // The next question carries the conversation so far.
  const QString next = QStringLiteral("And once more?");
  ASSERT_NO_FATAL_FAILURE(AskInChat(run, server, next));
  ASSERT_TRUE(WaitUntil([&] {
    return AnswerShown(run, next).value_or(QString()).startsWith(QStringLiteral("Once more"));
  })) << run.State().toStdString();
  EXPECT_EQ(run.Value("chat-button"), QStringLiteral("Cancel"));
  ASSERT_EQ(ollama.Requests().size(), 2u);
  EXPECT_EQ(ChatMessages(ollama.Requests()[1].Body).join('\n').toStdString(),
            QStringList({"user: " + question, "assistant: " + answer, "user: " + next})
                .join('\n')
                .toStdString());

  // Closing the window while the answer streams is refused; once it is stopped, the window
  // closes. (The hook closes it as its close box does: the window manager's close key is not
  // bound on every desktop.)
  run.Command("close");
  EXPECT_TRUE(WaitForTimerPeriods(100, 20));
  EXPECT_TRUE(run.Running()) << run.Output().toStdString();
  ASSERT_TRUE(XdoTool(server, {"key", "ctrl+Return"}));
  EXPECT_TRUE(run.WaitFor("chat-button Chat")) << run.State().toStdString();
  // The stop ends the request: the designer leaves the connection.
  EXPECT_TRUE(WaitUntil([&] { return ollama.DroppedAnswers() == 1; }));
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
  EXPECT_EQ(run.ExitCode(), 0);
}

bool ConfirmDialog(TDesignerRun& Run, const TPrivateXServer& Server, const QString& Title);

// An Ollama line of a flooding service: the piece `Text` (plain characters), and `Padding`
// characters of thinking, which no answer shows.
QByteArray FloodLine(const QString& Text, int Padding) {
  return OllamaPiece(JsonText(Text))
      .replace(R"("content":)", R"("thinking":")" + QByteArray(Padding, 'p') + R"(","content":)");
}

// A service that floods the chat with lines as fast as the designer takes them: the answer is
// cut at its bound, which the page and a warning box say, and the service sees the designer
// leave. A second flood, whose answer grows by one character a line, runs until Cancel: the
// designer takes the keys while it floods, and the press ends the answer at once.
TEST(DesignerDesktop, AFloodingChatServiceIsCutAtTheBoundAndCancelEndsItWhileItFloods) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();

  TFakeHttpServer ollama;
  ASSERT_TRUE(ollama.IsListening());
  TFakeHttpScript wordy = OllamaStream({});
  wordy.Flood = FloodLine(QStringLiteral("word ").repeated(400), 0);
  ollama.AddScript(wordy);
  TFakeHttpScript thinking = OllamaStream({});
  thinking.Flood = FloodLine(QStringLiteral("."), 2000);
  ollama.AddScript(thinking);
  {
    Lumetra::Shared::TProgramConfig config;
    config.OllamaAIToolConfig->ApiUrl = ollama.Url(QStringLiteral("/api/"));
    config.SaveConfig();
  }

  TDesignerRun run(server, {});
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  ASSERT_TRUE(run.WaitFor("active")) << run.State().toStdString();
  ASSERT_TRUE(XdoTool(server, {"key", "F3"}));
  ASSERT_TRUE(run.WaitFor("chat-page-ready")) << run.State().toStdString();
  ASSERT_TRUE(SettledValue(run, "chat-prompt")) << run.State().toStdString();

  ASSERT_NO_FATAL_FAILURE(AskInChat(run, server, QStringLiteral("Flood me")));
  const QString cut =
      Lumetra::Shared::TTranslator::FormatText(QLatin1String(Lumetra::Designer::OllamaFailureText),
                                               {Lumetra::Ai::TStreamAnswerLimit::FailureText()});
  ASSERT_TRUE(ConfirmDialog(run, server, "Warning")) << run.State().toStdString();
  EXPECT_EQ(run.Messages(), QStringList{cut});
  EXPECT_TRUE(run.WaitFor("chat-button Chat")) << run.State().toStdString();
  EXPECT_TRUE(WaitUntil([&] {
    return AnswerShown(run, QStringLiteral("Flood me")).value_or(QString()).endsWith(cut);
  })) << run.State().right(2000).toStdString();
  const std::optional<QString> answer = AnswerShown(run, QStringLiteral("Flood me"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->count(QStringLiteral("word")),
            Lumetra::Ai::TStreamAnswerLimit::MaxCharacters / 5);
  // The designer left the flood at the bound.
  EXPECT_TRUE(WaitUntil([&] { return ollama.DroppedAnswers() == 1; }));
  EXPECT_EQ(ollama.FinishedAnswers(), 0);

  ASSERT_NO_FATAL_FAILURE(AskInChat(run, server, QStringLiteral("Think hard")));
  ASSERT_TRUE(run.WaitFor("chat-button Cancel")) << run.State().toStdString();
  // Flooding: the answer grows.
  ASSERT_TRUE(WaitUntil([&] {
    return AnswerShown(run, QStringLiteral("Think hard")).value_or(QString()).size() > 50;
  })) << run.State().right(2000).toStdString();
  const qsizetype flooded = ollama.FloodedBytes();
  ASSERT_TRUE(XdoTool(server, {"key", "ctrl+Return"}));
  EXPECT_TRUE(run.WaitFor("chat-button Chat")) << run.State().right(2000).toStdString();
  EXPECT_TRUE(WaitUntil([&] { return ollama.DroppedAnswers() == 2; }));
  // The press was taken while the service flooded, long before its flood was through.
  EXPECT_LT(ollama.FloodedBytes() - flooded, thinking.FloodCapBytes / 2);
  EXPECT_EQ(ollama.FinishedAnswers(), 0);
  EXPECT_EQ(run.Messages(), QStringList{cut});
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
  EXPECT_EQ(run.ExitCode(), 0);
}

// --- The code generation panel ---

// F2 shows the code generation panel; the Sample link fills the prompt box, and Generate sends
// the sample inside the code prompt. The answer streams into the editor, and once it is
// complete its fences are gone and the editor shows JavaScript's colours. A second answer that
// streams on keeps the window open and stops at the next press of the button.
TEST(DesignerDesktop, GeneratesCodeWithTheOllamaServiceByKeysAndClicks) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();

  const QStringList pieces = {QStringLiteral("```javascript\n"),
                              QStringLiteral("// The states\nconst USStates = [\"Alabama\", "),
                              QStringLiteral("\"Alaska\"];\n"), QStringLiteral("```\n")};
  const QString code =
      QStringLiteral("\n// The states\nconst USStates = [\"Alabama\", \"Alaska\"];\n\n");
  TFakeHttpServer ollama;
  ASSERT_TRUE(ollama.IsListening());
  ServeTwoOllamaAnswers(ollama, pieces, 1000, QStringLiteral("// Once more"));

  TDesignerRun run(server, {});
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  ASSERT_TRUE(run.WaitFor("active")) << run.State().toStdString();
  ASSERT_TRUE(XdoTool(server, {"key", "F2"}));
  ASSERT_TRUE(run.WaitFor("shown ProgramAICodGenDockPanel")) << run.State().toStdString();
  ASSERT_EQ(run.Value("codegen-button"), QStringLiteral("Generate"));
  const std::optional<QString> sample = SettledValue(run, "codegen-sample");
  ASSERT_TRUE(sample) << run.State().toStdString();
  ASSERT_TRUE(ClickAt(server, *sample));
  ASSERT_TRUE(WaitUntil([&] {
    return run.Value("codegen-prompt-text") ==
           QLatin1String(Lumetra::Designer::TProgramAICodGenDockForm::SamplePrompt);
  })) << run.State().toStdString();
  ASSERT_TRUE(ClickAt(server, *run.Value("codegen-generate")));
  ASSERT_TRUE(run.WaitFor("codegen-button Cancel")) << run.State().toStdString();

  // The editor shows the answer as it grows; complete, it is the code without its fences.
  QStringList seen;
  EXPECT_TRUE(WaitUntil([&] {
    const QString shown = Unescaped(run.Value("codegen-editor").value_or(QString()));
    if (seen.isEmpty() || seen.last() != shown) seen << shown;
    return run.Value("codegen-button") == QStringLiteral("Generate") && shown == code;
  })) << run.State().toStdString();
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                          [&](const QString& shown) { return shown.startsWith("```javascript"); }))
      << "the answer did not stream: " << seen.join(" | ").toStdString();
  EXPECT_EQ(run.Value("codegen-lexer"), QStringLiteral("JavaScript"));
  ASSERT_EQ(ollama.Requests().size(), 1u);
  const QString prompt = Lumetra::Shared::TTranslator::FormatText(
      QLatin1String(Lumetra::Designer::TProgramAICodGenDockForm::CodePromptTemplate),
      {QLatin1String(Lumetra::Designer::TProgramAICodGenDockForm::SamplePrompt)});
  EXPECT_EQ(ChatMessages(ollama.Requests()[0].Body).join('\n').toStdString(),
            ("user: " + prompt).toStdString());

  // A second answer: the window stays open while it streams, and Generate stops it.
  ASSERT_TRUE(ClickAt(server, *run.Value("codegen-generate")));
  ASSERT_TRUE(WaitUntil([&] {
    return Unescaped(run.Value("codegen-editor").value_or(QString())).startsWith("// Once more");
  })) << run.State().toStdString();
  EXPECT_EQ(run.Value("codegen-button"), QStringLiteral("Cancel"));
  run.Command("close");
  EXPECT_TRUE(WaitForTimerPeriods(100, 20));
  EXPECT_TRUE(run.Running()) << run.Output().toStdString();
  ASSERT_TRUE(ClickAt(server, *run.Value("codegen-generate")));
  EXPECT_TRUE(run.WaitFor("codegen-button Generate")) << run.State().toStdString();
  EXPECT_TRUE(WaitUntil([&] { return ollama.DroppedAnswers() == 1; }));
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
  EXPECT_EQ(run.ExitCode(), 0);
}

// The dark look chosen in the program options and a restart accepted: the designer ends and
// one designer comes back, dark, as the instance (the restart is not turned away).
TEST(DesignerDesktop, ChoosingTheDarkLookAndRestartingBringsBackOneDarkDesigner) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  TDesignerRun run(server, {});
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  ASSERT_EQ(run.Value("style"), QStringLiteral("Windows"));
  const std::optional<QString> firstPid = run.Value("pid");
  ASSERT_TRUE(firstPid);
  run.Command("show ProgramOptionsDockPanel");
  ASSERT_TRUE(run.WaitFor("shown ProgramOptionsDockPanel")) << run.State().toStdString();
  run.Command("click DarkThemeRadioButton");
  run.Command("save-options");
  // The question to restart now, titled with the program's name; its default answer is Yes.
  ASSERT_TRUE(run.WaitFor("modal")) << run.State().toStdString();
  EXPECT_EQ(run.Messages("message-title"), QStringList{"Lumetra"})
      << run.Messages("message-title").join('\n').toStdString();
  // Return reaches the box once the window manager has given it the keyboard.
  for (int i = 0; i < 20 && run.Running() && run.State().contains("modal\n"); ++i) {
    XdoTool(server, {"key", "Return"});
    WaitUntil([&] { return !run.Running() || !run.State().contains("modal\n"); }, 3000);
  }
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
  EXPECT_EQ(run.ExitCode(), 0);

  // The new designer, started by the old one once it had ended, writes the same hook's state.
  std::optional<QString> pid;
  EXPECT_TRUE(WaitUntil([&] {
    pid = run.Value("pid");
    return pid && pid != firstPid && run.State().contains("shown ProgramWelcomeDockPanel\n");
  })) << run.State().toStdString();
  const auto cleanUp = qScopeGuard([&] {
    if (pid && pid != firstPid) ::kill(pid->toInt(), SIGKILL);
  });
  ASSERT_TRUE(pid && pid != firstPid);
  EXPECT_EQ(run.Value("style"), QStringLiteral("Windows10 SlateGray"));
  EXPECT_TRUE(Lumetra::Shared::TProgramConfig().GUI->DarkTheme);
  // It is the one designer: it closes on its own close command and nothing is left.
  run.Command("close");
  EXPECT_TRUE(WaitUntil([&] { return ::kill(pid->toInt(), 0) != 0; }));
}

// Both AI panels shown by their keys next to an open app on a screen narrower than the two panels
// together: the window stays within the screen (its close box within reach), and so does the place
// it keeps.
TEST(DesignerDesktop, F2AndF3WithAnAppOpenKeepTheWindowWithinTheScreen) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1024, 768);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  const QRect screen(0, 0, 1024, 768);
  const QString work = NewTempDir(QStringLiteral("sample"));
  ASSERT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(Sample, work + "HelloLumetra"));
  const QString project = work + "HelloLumetra/HelloLumetra.kvo";
  TDesignerRun run(server, {project});
  ASSERT_TRUE(run.WaitFor("app " + project)) << run.Output().toStdString();
  ASSERT_TRUE(run.WaitFor("active")) << run.State().toStdString();
  ASSERT_TRUE(XdoTool(server, {"key", "F2"}));
  ASSERT_TRUE(run.WaitFor("shown ProgramAICodGenDockPanel")) << run.State().toStdString();
  ASSERT_TRUE(run.WaitFor("active")) << run.State().toStdString();
  ASSERT_TRUE(XdoTool(server, {"key", "F3"}));
  ASSERT_TRUE(run.WaitFor("shown ProgramAIChatConvDockPanel")) << run.State().toStdString();
  const std::optional<TWindowPlace> place = SettledPlace(server);
  ASSERT_TRUE(place) << Describe(MainWindowPlace(server));
  EXPECT_TRUE(screen.contains(place->Frame)) << Describe(place);
  // Both panels lie within the window, side by side.
  const auto panelPlace = [&](const QString& Name) {
    const QStringList words = run.Value("panel-place " + Name).value_or(QString()).split(' ');
    return words.size() == 4
               ? QRect(words[0].toInt(), words[1].toInt(), words[2].toInt(), words[3].toInt())
               : QRect();
  };
  const QRect codeGeneration = panelPlace("ProgramAICodGenDockPanel");
  const QRect chat = panelPlace("ProgramAIChatConvDockPanel");
  EXPECT_TRUE(place->Client.contains(codeGeneration) && place->Client.contains(chat) &&
              !codeGeneration.intersects(chat))
      << Describe(place) << "\n"
      << run.State().toStdString();
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
  const TKeptPlace kept = KeptMainWindowPlace();
  EXPECT_TRUE(screen.contains(QRect(kept.Left, kept.Top, kept.Width, kept.Height)))
      << Describe(kept);
}

// --- The main window's commands ---

// Presses Return in the modal box or dialog titled `Title`, once it shows and has the keyboard,
// until it goes (its default button): whether it went, the designer running on (another box may
// follow it).
bool ConfirmDialog(TDesignerRun& Run, const TPrivateXServer& Server, const QString& Title) {
  const QString title = "modal-title " + Title;
  if (!WaitUntil([&] {
        const QStringList lines = Run.State().split('\n');
        return !Run.Running() || (lines.contains(title) && lines.contains("modal-active"));
      }) ||
      !Run.Running())
    return false;
  // A list that pops up under a field as it is typed into may take the first one.
  for (int i = 0; i < 5 && Run.Running(); ++i) {
    XdoTool(Server, {"key", "Return"});
    if (WaitUntil([&] { return !Run.Running() || !Run.State().split('\n').contains(title); }, 5000))
      return Run.Running();
  }
  return false;
}

// Types `Text` into the field that has the keys in the modal dialog titled `Title` (a path into
// a file dialog's name field, its first field) and confirms it with Return: whether the dialog
// took it and went. The keys go out once the dialog shows and has the keyboard.
bool AnswerDialog(TDesignerRun& Run, const TPrivateXServer& Server, const QString& Title,
                  const QString& Text) {
  return WaitUntil([&] {
           const QStringList lines = Run.State().split('\n');
           return lines.contains("modal-title " + Title) && lines.contains("modal-active");
         }) &&
         XdoTool(Server, {"key", "ctrl+a"}) && XdoTool(Server, {"type", "--delay", "20", Text}) &&
         ConfirmDialog(Run, Server, Title);
}

// The messages panel's lines without their time stamps.
QStringList PanelMessages(const TDesignerRun& Run) {
  QStringList lines;
  for (const QString& line : Run.State().split('\n')) {
    if (!line.startsWith("message ")) continue;
    const QString text = Unescaped(line.mid(8));
    const qsizetype separator = text.indexOf(" :: ");
    lines << (separator < 0 ? text : text.mid(separator + 4));
  }
  return lines;
}

// A copy of the sample in a folder of the test's own: the copy's folder, ending in "/".
QString SampleCopy() {
  const QString work = NewTempDir(QStringLiteral("sample"));
  EXPECT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(Sample, work + "HelloLumetra"));
  return work + "HelloLumetra/";
}

// File > New by its key, on the start page `Index`: whether the new app (no file yet) came.
bool NewApp(TDesignerRun& Run, const TPrivateXServer& Server, const QString& Index) {
  return Run.WaitFor("active") && XdoTool(Server, {"key", "ctrl+n"}) &&
         AnswerDialog(Run, Server, "New app's index.html file", Index) && Run.WaitFor("app ");
}

// "New" on the sample's start page makes an app that was never saved; F9 asks where to save it
// first, then compiles it. While the compile runs (held at a step, as a slow one is), closing
// the window is refused and brings the progress dialog forward; once it goes on, the messages
// tell "Build success." and the elapsed time, and the app is built beside its page.
TEST(DesignerDesktop, NewOnTheSamplesPageThenF9SavesBuildsAndKeepsTheWindowOpenMeanwhile) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  const QString sample = SampleCopy();
  const QString index = sample + "app/index.html";
  ASSERT_TRUE(QFileInfo(index).isFile());
  const QString project = sample + "Fresh.kvo";

  TDesignerRun run(server, {});
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  ASSERT_TRUE(NewApp(run, server, index)) << run.State().toStdString();

  run.Command("hold-compile");
  ASSERT_TRUE(run.CommandTaken());
  ASSERT_TRUE(run.WaitFor("active")) << run.State().toStdString();
  ASSERT_TRUE(XdoTool(server, {"key", "F9"}));
  // The save dialog first.
  ASSERT_TRUE(AnswerDialog(run, server, "Save app", project)) << run.State().toStdString();
  ASSERT_TRUE(run.WaitFor("compile-held")) << run.State().toStdString();
  EXPECT_TRUE(QFileInfo(project).isFile()) << "the app was not saved before its compile";
  EXPECT_TRUE(run.WaitFor("app " + project)) << run.State().toStdString();
  EXPECT_TRUE(run.State().contains("compiling\n"));

  run.Command("close");
  ASSERT_TRUE(run.CommandTaken());
  EXPECT_TRUE(run.WaitFor("progress-active")) << run.State().toStdString();
  EXPECT_TRUE(run.Running()) << "the window closed while its compile ran";
  EXPECT_TRUE(run.State().contains("compiling\n"));

  run.Command("release-compile");
  EXPECT_TRUE(WaitUntil([&] { return !run.Running() || !run.State().contains("compiling\n"); }))
      << run.State().toStdString();
  ASSERT_TRUE(run.Running()) << run.Output().toStdString();
  QStringList lines;
  ASSERT_TRUE(WaitUntil([&] {
    lines = PanelMessages(run);
    return lines.size() >= 2 && lines.last().startsWith("Elapsed time: ");
  })) << run.State().toStdString();
  EXPECT_EQ(lines.at(lines.size() - 2), "Build success.") << lines.join('\n').toStdString();
  EXPECT_TRUE(
      lines.last().contains(QRegularExpression("^Elapsed time: \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")))
      << lines.last().toStdString();
  EXPECT_EQ(lines.filter(QRegularExpression("^Compile starts at ")).size(), 1)
      << lines.join('\n').toStdString();
  EXPECT_FALSE(run.State().contains("progress\n")) << "the dialog outlived its compile";
  const QStringList built = QDir(sample + "app").entryList({"*_Win64.exe"}, QDir::Files);
  EXPECT_EQ(built.size(), 1) << built.join(' ').toStdString();

  // The compile over, the window closes.
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
  EXPECT_EQ(run.ExitCode(), 0);
}

// With an open app's preview holding the keys, Ctrl+N on another start page makes the new app
// the current one, its panel in front with the keys: Ctrl+S then asks where to save the new
// app, and the app that was open before is left as it was.
TEST(DesignerDesktop, NewMakesTheNewAppCurrentAndCtrlSSavesIt) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  const QString work = NewTempDir(QStringLiteral("sample"));
  ASSERT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(Sample, work + "Open"));
  ASSERT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(Sample + "/app", work + "Fresh"));
  const QString open = work + "Open/HelloLumetra.kvo";
  const QByteArray openBytes = ReadFileBytes(open);
  const QString saved = work + "Fresh/Fresh.kvo";

  TDesignerRun run(server, {open});
  ASSERT_TRUE(run.WaitFor("app " + open)) << run.Output().toStdString();
  ASSERT_TRUE(run.WaitFor("preview-state ready")) << run.State().toStdString();
  const std::optional<QString> name = run.Value("current");
  ASSERT_TRUE(name) << run.State().toStdString();
  // A click on the preview gives it the keys.
  const std::optional<TWindowPlace> place = SettledPlace(server);
  ASSERT_TRUE(place) << Describe(MainWindowPlace(server));
  const QPoint middle = place->Client.center();
  ASSERT_TRUE(ClickAt(server, QStringLiteral("%1 %2").arg(middle.x()).arg(middle.y())));
  ASSERT_TRUE(WaitUntil([&] {
    return run.State().split('\n').contains("active") &&
           run.Value("focus").value_or(QString()).endsWith(" QQuickWidget");
  })) << run.State().toStdString();
  ASSERT_EQ(run.Value("current"), name);

  ASSERT_TRUE(XdoTool(server, {"key", "ctrl+n"}));
  ASSERT_TRUE(AnswerDialog(run, server, "New app's index.html file", work + "Fresh/index.html"))
      << run.State().toStdString();
  ASSERT_TRUE(run.WaitFor("app ")) << run.State().toStdString();
  EXPECT_TRUE(run.WaitFor("current New App 1")) << run.State().toStdString();
  // The window has the keys again, and they go to the new app.
  ASSERT_TRUE(run.WaitFor("active")) << run.State().toStdString();
  EXPECT_TRUE(WaitForTimerPeriods(100, 5));
  EXPECT_EQ(run.Value("current"), QStringLiteral("New App 1")) << run.State().toStdString();
  ASSERT_TRUE(XdoTool(server, {"key", "ctrl+s"}));
  ASSERT_TRUE(AnswerDialog(run, server, "Save app", saved)) << run.State().toStdString();
  EXPECT_TRUE(run.WaitFor("app " + saved)) << run.State().toStdString();
  // The new app's start page beside its file (the app open before has its page in app/).
  EXPECT_TRUE(ReadFileBytes(saved).contains("<IndexHtml>index.html</IndexHtml>"))
      << ReadFileBytes(saved).toStdString();
  EXPECT_EQ(ReadFileBytes(open), openBytes) << "the app open before was written";
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
}

// A program in the folder `Bin` that stands in for the desktop's opener (first on PATH): it
// only records the arguments it is given in `Bin`/opened.txt, one a line.
QProcessEnvironment WithRecordingOpener(const QString& Bin) {
  WriteFileBytes(Bin + "xdg-open",
                 "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + Bin.toUtf8() + "opened.txt'\n");
  QFile::setPermissions(Bin + "xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), Bin + ":" + qEnvironmentVariable("PATH"));
  // No file manager on a session bus shows the file instead.
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + Bin + QStringLiteral("no-bus"));
  return environment;
}

// Opens the menu of the menu bar with the mnemonic `Menu` and chooses its item `Item`.
bool ChooseMenuItem(TDesignerRun& Run, const TPrivateXServer& Server, const QString& Menu,
                    const QString& Item) {
  return Run.WaitFor("active") && XdoTool(Server, {"key", "alt+" + Menu}) && Run.WaitFor("popup") &&
         XdoTool(Server, {"key", Item});
}

// A new app saved with Ctrl+S, then its options opened from the App menu: they show its start
// page, and Ctrl+S there keeps it in the file, so that F9 builds the app.
TEST(DesignerDesktop, ANewAppsOptionsKeepItsStartPageThroughASave) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  const QString sample = SampleCopy();
  const QString index = sample + "app/index.html";
  const QString project = sample + "Rep.kvo";
  const QByteArray startPage = "<IndexHtml>app\\index.html</IndexHtml>";

  TDesignerRun run(server, {});
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  ASSERT_TRUE(NewApp(run, server, index)) << run.State().toStdString();
  ASSERT_TRUE(run.WaitFor("active")) << run.State().toStdString();
  ASSERT_TRUE(XdoTool(server, {"key", "ctrl+s"}));
  ASSERT_TRUE(AnswerDialog(run, server, "Save app", project)) << run.State().toStdString();
  ASSERT_TRUE(run.WaitFor("app " + project)) << run.State().toStdString();
  ASSERT_TRUE(ReadFileBytes(project).contains(startPage)) << ReadFileBytes(project).toStdString();

  ASSERT_TRUE(WaitUntil([&] {
    return run.State().contains("tool-button AppOptionsAction enabled ");
  })) << run.State().toStdString();
  ASSERT_TRUE(ChooseMenuItem(run, server, "a", "a")) << run.State().toStdString();
  EXPECT_TRUE(WaitUntil([&] { return run.Value("options-index") == index; }))
      << run.State().toStdString();
  ASSERT_TRUE(run.WaitFor("active")) << run.State().toStdString();
  const QDateTime written = QFileInfo(project).lastModified();
  ASSERT_TRUE(XdoTool(server, {"key", "ctrl+s"}));
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo(project).lastModified() != written; }))
      << "the options were not saved";
  // The save is over once the designer takes a command (it takes them between events).
  run.Command("");
  ASSERT_TRUE(run.CommandTaken());
  const QByteArray saved = ReadFileBytes(project);
  EXPECT_TRUE(saved.contains(startPage)) << saved.toStdString();
  EXPECT_EQ(run.Value("options-index"), index) << run.State().toStdString();

  ASSERT_TRUE(XdoTool(server, {"key", "F9"}));
  QStringList lines;
  EXPECT_TRUE(WaitUntil([&] {
    lines = PanelMessages(run);
    return !lines.isEmpty() && lines.last().startsWith("Elapsed time: ");
  })) << run.State().toStdString();
  EXPECT_TRUE(lines.contains("Build success.")) << lines.join('\n').toStdString();
  EXPECT_FALSE(run.Messages().contains("This app do not have any existing index.html file."))
      << run.Messages().join('\n').toStdString();
}

// "Check for updates" from the Help menu, against a local HTTPS server whose certificate an
// authority of the test's own signed: the newer release found is offered, its download saved
// to the file the user names (the save dialog opens in the home folder, there being no desktop
// folder), and the designer says where it is and shows its folder; nothing runs the downloaded
// file (a script that would leave a mark), and it is not made executable.
TEST(DesignerDesktop, CheckForUpdatesOffersTheNewReleaseAndNothingRunsTheDownload) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  const QString work = NewTempDir(QStringLiteral("release"));
  const QString ran = work + "ran.txt";
  const QByteArray installer = "#!/bin/sh\necho ran > '" + ran.toUtf8() + "'\n";
  const QString saved = work + "Lumetra64.exe";

  using Lumetra::Designer::Tests::TThrowAwayCertificates;
  const TThrowAwayCertificates certificates;
  ASSERT_TRUE(certificates.IsReady());
  TFakeHttpServer https;
  ASSERT_TRUE(https.IsListening());
  https.UseTls(certificates.ServerTls(TThrowAwayCertificates::TLeaf::Trusted));
  https.AddScript(FakeAnswer(200, "OK", "text/plain", "Lumetra 2026.11 (9/13/2026)"));
  https.AddScript(FakeAnswer(200, "OK", "text/plain", "2026.11: a better designer"));
  https.AddScript(FakeAnswer(200, "OK", "application/octet-stream", installer));

  const QString bin = NewTempDir(QStringLiteral("bin"));
  ASSERT_TRUE(QDir(Lumetra::Shared::TSysUtils::GetUserDesktopDirPath()).removeRecursively());
  ASSERT_NE(QDir::currentPath(), QDir::homePath());
  TDesignerRun run(server, {}, WithRecordingOpener(bin));
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  const QString authority = work + "authority.pem";
  WriteFileBytes(authority, certificates.Authority().toPem());
  const QString address = https.Url(QString());
  WriteFileBytes(run.HookFile("release-server.txt"),
                 (address + "\nK7Wq2Zr9Tb4Yn6\n" + authority + "\n").toUtf8());
  run.Command("release-server");
  ASSERT_TRUE(run.WaitFor("release-server " + address)) << run.State().toStdString();

  ASSERT_TRUE(ChooseMenuItem(run, server, "h", "h")) << run.State().toStdString();
  ASSERT_TRUE(run.WaitFor("modal-title New release found!"))
      << run.State().toStdString() << run.Messages().join('\n').toStdString();
  // The download is offered once the release history has come.
  ASSERT_TRUE(run.WaitFor("modal-button OkButton")) << run.State().toStdString();
  EXPECT_EQ(https.Requests().size(), 2u);
  ASSERT_TRUE(ConfirmDialog(run, server, "New release found!")) << run.State().toStdString();
  // With no desktop folder, the save dialog opens in the home folder (not wherever the designer
  // was started).
  ASSERT_TRUE(run.WaitFor("modal-title Save the new release")) << run.State().toStdString();
  EXPECT_EQ(Unescaped(run.Value("modal-folder").value_or(QString())), QDir::homePath())
      << run.State().toStdString();
  ASSERT_TRUE(AnswerDialog(run, server, "Save the new release", saved))
      << run.State().toStdString();

  // Saved, the designer says where, and shows the folder once the box is answered.
  ASSERT_TRUE(WaitUntil([&] {
    return run.Messages().filter("The new release has been saved to").size() == 1;
  })) << run.State().toStdString()
      << run.Messages().join('\n').toStdString();
  EXPECT_EQ(ReadFileBytes(saved), installer);
  ASSERT_TRUE(ConfirmDialog(run, server, "Information")) << run.State().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(bin + "opened.txt"); }))
      << run.State().toStdString();
  EXPECT_EQ(ReadFileBytes(bin + "opened.txt"), QDir::cleanPath(work).toUtf8() + "\n");
  ASSERT_EQ(https.Requests().size(), 3u);
  EXPECT_TRUE(https.Requests()[2].Target.startsWith(QByteArray("/getfile/")));

  // Nothing ran the download: its mark stays away while the designer goes on and ends.
  EXPECT_FALSE(QFileInfo(saved).permissions() &
               (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(ran)) << "the downloaded file was run";
}

// The file of the update server that the designer asks from the start (its hook reads the file
// named by LUMETRA_TEST_RELEASE_SERVER): `Address` (empty: none), with an access value, the
// authority `Authority` trusted for it and, when given, the longest each request may take.
QProcessEnvironment WithReleaseServer(const QString& File, const QString& Address,
                                      const QString& Authority = {}, int DeadlineMs = 0) {
  WriteFileBytes(File, (Address + "\nK7Wq2Zr9Tb4Yn6\n" + Authority + "\n" +
                        (DeadlineMs > 0 ? QString::number(DeadlineMs) : QString()) + "\n")
                           .toUtf8());
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("LUMETRA_TEST_RELEASE_SERVER"), File);
  return environment;
}

// The start-up release check made as configured, and not cancelled: the mouse pointer lies
// outside the window, so the window's own moves as it is placed do not pass for the user's.
bool CheckForNewReleasesAtStart(const TPrivateXServer& Server) {
  Lumetra::Shared::TProgramConfig config;
  config.Behaviour->CheckForNewReleasesAtStart = true;
  config.SaveConfig();
  config.DiscardAtEnd();
  return XdoTool(Server, {"mousemove", "--sync", "0", "0"});
}

// A designer built without an update server asks none at start, and its Check for updates
// says that it has none.
TEST(DesignerDesktop, WithoutAnUpdateServerTheDesignerAsksNoneAndSaysSo) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  ASSERT_TRUE(CheckForNewReleasesAtStart(server));
  TDesignerRun run(server, {},
                   WithReleaseServer(NewTempDir(QStringLiteral("release")) + "none.txt", {}));
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  // The start-up check is due 3 s after the first show.
  ASSERT_TRUE(WaitForTimerPeriods(3000, 2));
  ASSERT_TRUE(ChooseMenuItem(run, server, "h", "h")) << run.State().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !run.Messages().isEmpty(); })) << run.State().toStdString();
  EXPECT_EQ(run.Messages(), QStringList{"This build of the program has no update server: it "
                                        "cannot search for new releases."});
  ASSERT_TRUE(ConfirmDialog(run, server, "Information")) << run.State().toStdString();
  // By now the window has gone on for longer than the check would have waited to begin.
  EXPECT_FALSE(PanelMessages(run).contains("Searching for new releases..."))
      << PanelMessages(run).join('\n').toStdString();
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
  EXPECT_EQ(run.ExitCode(), 0);
}

// An update server that means harm cannot hold the designer. At start, one that sends a byte
// now and then, never silent for long: while the check waits, the window takes the keys typed
// (Alt+H opens the Help menu), and once the server goes the check writes its failure, its two
// lines as ever, without a box. Then Check for updates against one that sends without end: the
// designer reads a bounded part of the answer and says the answer is too long.
TEST(DesignerDesktop, AHostileUpdateServerNeitherHoldsTheWindowNorFillsTheMemory) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  const QString work = NewTempDir(QStringLiteral("release"));
  using Lumetra::Designer::Tests::THostileHttpsServer;
  using Lumetra::Designer::Tests::TThrowAwayCertificates;
  const TThrowAwayCertificates certificates;
  ASSERT_TRUE(certificates.IsReady());
  const QString authority = work + "authority.pem";
  WriteFileBytes(authority, certificates.Authority().toPem());
  THostileHttpsServer drip(THostileHttpsServer::TMode::Drip,
                           certificates.ServerTls(TThrowAwayCertificates::TLeaf::Trusted));
  ASSERT_TRUE(drip.IsListening());
  drip.DripMs = 500;

  ASSERT_TRUE(CheckForNewReleasesAtStart(server));
  // The request may last as long as the test needs: the server's going ends it here.
  TDesignerRun run(server, {},
                   WithReleaseServer(work + "drip.txt", drip.Url(), authority, 10 * 60 * 1000));
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return drip.OpenConnections() == 1; })) << run.State().toStdString();
  const QString searching = QStringLiteral("Searching for new releases...");
  const QString failed = QStringLiteral("The program could not search for new releases.");
  ASSERT_TRUE(WaitUntil([&] { return PanelMessages(run).contains(searching); }))
      << run.State().toStdString();
  ASSERT_TRUE(run.WaitFor("active")) << run.State().toStdString();
  ASSERT_TRUE(XdoTool(server, {"key", "alt+h"}));
  ASSERT_TRUE(run.WaitFor("popup")) << run.State().toStdString();
  EXPECT_EQ(drip.OpenConnections(), 1) << "the check no longer waits";
  EXPECT_FALSE(PanelMessages(run).contains(failed));
  ASSERT_TRUE(XdoTool(server, {"key", "Escape"}));
  ASSERT_TRUE(WaitUntil([&] { return !run.State().split('\n').contains("popup"); }));
  drip.DropConnections();
  QStringList lines;
  ASSERT_TRUE(WaitUntil([&] {
    lines = PanelMessages(run);
    return lines.contains(failed);
  })) << run.State().toStdString();
  EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({searching, failed}))
      << lines.join('\n').toStdString();
  EXPECT_TRUE(run.Messages().isEmpty()) << run.Messages().join('\n').toStdString();

  THostileHttpsServer flood(THostileHttpsServer::TMode::Flood,
                            certificates.ServerTls(TThrowAwayCertificates::TLeaf::Trusted));
  ASSERT_TRUE(flood.IsListening());
  WithReleaseServer(run.HookFile("release-server.txt"), flood.Url(), authority);
  run.Command("release-server");
  ASSERT_TRUE(run.WaitFor("release-server " + flood.Url())) << run.State().toStdString();
  ASSERT_TRUE(ChooseMenuItem(run, server, "h", "h")) << run.State().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !run.Messages().isEmpty(); })) << run.State().toStdString();
  const QString box = run.Messages().front();
  EXPECT_TRUE(box.contains("Sorry, an error occurs and the program cannot search for new "
                           "releases.") &&
              box.contains("The server's answer is longer than 16 KiB."))
      << box.toStdString();
  EXPECT_TRUE(WaitUntil([&] { return flood.OpenConnections() == 0; }));
  // Far more would have gone out in the time a designer reading on takes to its deadline.
  EXPECT_LT(flood.BodyBytesSent(), 64 * 1024 * 1024);
  ASSERT_TRUE(ConfirmDialog(run, server, "Error")) << run.State().toStdString();
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
  EXPECT_EQ(run.ExitCode(), 0);
}

// "Create app BAT" from the Tools menu on a saved app, with the dialog's options as they stand
// (the pause at the end among them). The save dialog starts in the project's folder, not in the
// folder the designer was started from: a bare name typed there puts the script beside the
// project. Then a script named by its full path: run by sh with Enter pressed at its pause, it
// builds the app with the installed compiler. Each time the folder where the script was written
// is shown.
TEST(DesignerDesktop, CreateAppBatWritesAScriptThatShRunsToABuiltApp) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  const QString work = NewTempDir(QStringLiteral("bat"));
  const QString folder = work + "My apps/HelloLumetra/";
  ASSERT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(Sample, folder));
  const QString project = folder + "HelloLumetra.kvo";
  const QString script = work + "My apps/build hello.sh";

  const QString bin = NewTempDir(QStringLiteral("bin"));
  const QString started = NewTempDir(QStringLiteral("started here"));
  TDesignerRun run(server, {project}, WithRecordingOpener(bin), started);
  ASSERT_TRUE(run.WaitFor("app " + project)) << run.Output().toStdString();
  ASSERT_TRUE(ChooseMenuItem(run, server, "t", "r")) << run.State().toStdString();
  ASSERT_TRUE(ConfirmDialog(run, server, "Batch compiler")) << run.State().toStdString();
  ASSERT_TRUE(AnswerDialog(run, server, "Save BAT file", "beside.sh")) << run.State().toStdString();
  ASSERT_TRUE(WaitUntil([&] {
    return QFileInfo::exists(folder + "beside.sh") || QFileInfo::exists(started + "beside.sh");
  })) << run.State().toStdString();
  EXPECT_TRUE(QFileInfo::exists(folder + "beside.sh"));
  EXPECT_FALSE(QFileInfo::exists(started + "beside.sh"));

  ASSERT_TRUE(ChooseMenuItem(run, server, "t", "r")) << run.State().toStdString();
  ASSERT_TRUE(ConfirmDialog(run, server, "Batch compiler")) << run.State().toStdString();
  ASSERT_TRUE(AnswerDialog(run, server, "Save BAT file", script)) << run.State().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(script); })) << run.State().toStdString();
  const QByteArray opened =
      QDir::cleanPath(folder).toUtf8() + "\n" + QDir::cleanPath(work + "My apps").toUtf8() + "\n";
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo(bin + "opened.txt").size() >= opened.size(); }))
      << run.State().toStdString();
  EXPECT_EQ(ReadFileBytes(bin + "opened.txt"), opened);
  run.Command("close");
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();

  QProcess sh;
  sh.setWorkingDirectory(NewTempDir(QStringLiteral("elsewhere")));
  sh.setProcessChannelMode(QProcess::MergedChannels);
  sh.start(QStringLiteral("sh"), {script});
  ASSERT_TRUE(sh.waitForStarted(ReadyTimeoutMs));
  sh.write("\n");
  sh.closeWriteChannel();
  ASSERT_TRUE(sh.waitForFinished(ReadyTimeoutMs));
  const QString output = QString::fromUtf8(sh.readAll());
  EXPECT_EQ(sh.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("Press Enter to continue...")) << output.toStdString();
  EXPECT_TRUE(QFileInfo(folder + "app/Hello Lumetra_Win64.exe").isFile()) << output.toStdString();
}

// --- The start-up check of the installation ---

// An installation that lacks a file the compile needs (here the icon changer): the designer
// says so in its box and, once the box is answered, ends with exit code 1 without having shown
// its main window.
TEST(DesignerDesktop, AnInstallationMissingAFileIsToldAndTheDesignerEndsBeforeItsWindow) {
  if (!HasXdoTool()) FAIL() << "xdotool is not installed (Debian package xdotool)";
  TPrivateXServer server(1600, 1000);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  const QString install = NewTempDir(QStringLiteral("install")) + "Lumetra/";
  ASSERT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(QStringLiteral(LUMETRA_INSTALL_TREE_PATH),
                                                        install));
  ASSERT_TRUE(QFile::remove(install + "Binaries/Win32/LumetraIcon.exe"));

  TDesignerRun run(server, {}, {}, {}, install + "Lumetra.exe");
  const QString told = QStringLiteral(
      "Ostrand Lumetra detect a problem with the program requisites and cannot solve it. Please, "
      "reinstall Ostrand Lumetra. The program cannot continue and must be terminated now.");
  ASSERT_TRUE(WaitUntil([&] { return !run.Messages().isEmpty() || !run.Running(); }))
      << run.Output().toStdString();
  EXPECT_EQ(run.Messages(), QStringList{told}) << run.Output().toStdString();
  // Titled with the program's name, not its file's.
  EXPECT_EQ(run.Messages("message-title"), QStringList{"Lumetra"})
      << run.Messages("message-title").join('\n').toStdString();
  // The box has the keyboard once the window manager has given it.
  for (int i = 0; i < 20 && run.Running(); ++i) {
    XdoTool(server, {"key", "Return"});
    WaitUntil([&] { return !run.Running(); }, 3000);
  }
  ASSERT_TRUE(run.Ended()) << run.Output().toStdString();
  EXPECT_EQ(run.ExitCode(), 1) << run.Output().toStdString();
  EXPECT_TRUE(run.State().isEmpty()) << "the main window showed";
}

}  // namespace
