// The staged designer on a private X server with a window manager: it opens the sample project
// named on its command line and previews its page, carries its layout into the next run, and
// saves the unchanged project byte for byte as it was read; a second start hands its project to
// it; its window keeps its designed place on a large screen and is fitted to a small one.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <optional>

#include "BuildSettings.h"
#include "shared/ProgramConfig.h"
#include "shared/SysUtils.h"
#include "support/EventLoopWait.h"
#include "support/PrivateXServer.h"
#include "support/TestSupport.h"

using namespace Lumetra::Tests;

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
};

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
  TDesignerRun(const TPrivateXServer& Server, const QStringList& Arguments,
               const QString& WorkingDir = {})
      : FHook(NewTempDir(QStringLiteral("hook"))) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), Server.Display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LUMETRA_TEST_DESIGNER_HOOK"), FHook);
    FProcess.setProcessEnvironment(environment);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.setStandardOutputFile(FHook + QStringLiteral("output.txt"));
    if (!WorkingDir.isEmpty()) FProcess.setWorkingDirectory(WorkingDir);
    FProcess.start(Designer, Arguments);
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
  ASSERT_FALSE(QFileInfo::exists(config));

  TDesignerRun second(server, {"HelloLumetra/HelloLumetra.kvo"}, work);
  ASSERT_TRUE(second.Ended()) << second.Output().toStdString();
  EXPECT_EQ(second.ExitCode(), 0) << second.Output().toStdString();
  EXPECT_TRUE(second.State().isEmpty()) << "the second start showed a window";
  const QString project = QFileInfo(work).canonicalFilePath() + "/HelloLumetra/HelloLumetra.kvo";
  EXPECT_TRUE(first.WaitFor("app " + project))
      << first.State().toStdString() << first.Output().toStdString();
  EXPECT_FALSE(QFileInfo::exists(config)) << "the second start wrote the configuration";

  first.Command("close");
  ASSERT_TRUE(first.Ended()) << first.Output().toStdString();
  EXPECT_EQ(first.ExitCode(), 0);
  EXPECT_TRUE(QFileInfo::exists(config));
}

// A laptop's screen is smaller than the designed window: the window is fitted to it, frame and
// all, instead of standing out of it.
TEST(DesignerDesktop, OnAScreenSmallerThanTheDesignedWindowTheWindowFitsIt) {
  TPrivateXServer server(1366, 768);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();
  TDesignerRun run(server, {});
  ASSERT_TRUE(run.WaitFor("shown ProgramWelcomeDockPanel")) << run.Output().toStdString();
  std::optional<TWindowPlace> place;
  EXPECT_TRUE(WaitUntil([&] {
    place = MainWindowPlace(server);
    return place && QRect(0, 0, 1366, 768).contains(place->Frame);
  })) << Describe(place);
  run.Command("close");
  EXPECT_TRUE(run.Ended()) << run.Output().toStdString();
}

}  // namespace
