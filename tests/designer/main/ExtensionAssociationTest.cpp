// The project file association: the registry store's four keys and the desktop's association,
// written when incomplete or forced, removed without touching the user's other entries, for a
// designer installed under a folder with blanks and "$" in its name; proven with the desktop's
// own tools (gio names the type of a ".kvo" file and opens it with the designer). The last test
// runs the staged designer: its start associates the staged designer itself, and gio opens a
// project with it.
//
// gio reads the private XDG_DATA_HOME and XDG_CONFIG_HOME of the test before the system's
// folders, and needs no session bus to open a file: it starts the entry's program itself (the
// tests' bus address leads nowhere).
#include <gtest/gtest.h>

#include <signal.h>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

#include "designer/main/ExtensionAssociation.h"
#include "platform/desktop/FileTypeAssociation.h"
#include "platform/process/RecordingProcessRunner.h"
#include "platform/registry/Registry.h"
#include "shared/ProgramPaths.h"
#include "shared/SysUtils.h"
#include "support/EventLoopWait.h"
#include "support/FakePrograms.h"
#include "support/TestSupport.h"

using Lumetra::Designer::TExtensionAssociation;
using Lumetra::Platform::Registry;
using Lumetra::Platform::TFileTypeAssociation;
using Lumetra::Shared::TProgramPaths;
using namespace Lumetra::Tests;

namespace {

const QString InstallTree = QStringLiteral(LUMETRA_INSTALL_TREE_PATH "/");
const QString Type = QStringLiteral("application/x-ostrand-lumetra-app");

const QString ExtensionKey = QStringLiteral("Software\\Classes\\.kvo");
const QString ClassKey = QStringLiteral("Software\\Classes\\OstrandLumetraApp");
const QString IconKey = QStringLiteral("Software\\Classes\\OstrandLumetraApp\\DefaultIcon");
const QString CommandKey =
    QStringLiteral("Software\\Classes\\OstrandLumetraApp\\shell\\open\\command");

QString DataHome() { return qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/'); }
QString DesktopEntry() { return DataHome() + "applications/ostrand-lumetra.desktop"; }
QString PackageFile() { return DataHome() + "mime/packages/application-x-ostrand-lumetra-app.xml"; }
QString MimeAppsList() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list"; }
const QString DefaultLine =
    QStringLiteral("application/x-ostrand-lumetra-app=ostrand-lumetra.desktop");

QString DefaultValue(const QString& Key) {
  QString text;
  Registry().ReadString(Key, QString(), text);
  return text;
}

QString ExecLine() {
  for (const QString& line : QString::fromUtf8(ReadFileBytes(DesktopEntry())).split('\n'))
    if (line.startsWith("Exec=")) return line;
  return {};
}

QString Tool(const QString& Name) {
  const QString tool = QStandardPaths::findExecutable(Name);
  EXPECT_FALSE(tool.isEmpty()) << Name.toStdString() << " is not installed";
  return tool;
}

// The content type gio gives the file.
QString ContentType(const QString& File) {
  const QString attribute = QStringLiteral("standard::content-type: ");
  const QString info = ToolOutput(Tool("gio"), {"info", "-a", "standard::content-type", File});
  const qsizetype at = info.indexOf(attribute);
  return at < 0 ? QString() : info.mid(at + attribute.size()).section('\n', 0, 0).trimmed();
}

// A copy of the sample project whose project file is named "demo.kvo".
QString DemoProject() {
  const QString folder = NewTempDir(QStringLiteral("projects")) + "HelloLumetra/";
  EXPECT_TRUE(
      Lumetra::Shared::TSysUtils::CopyDirectory(InstallTree + "Samples/HelloLumetra", folder));
  EXPECT_TRUE(QFile::rename(folder + "HelloLumetra.kvo", folder + "demo.kvo"));
  return folder + "demo.kvo";
}

// Each test's installation: a folder with blanks and "$" in its name that holds the project
// icon and, in the designer's place, a script recording how it was started.
class ExtensionAssociationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Install = NewTempDir(QStringLiteral("install")) + "Ostrand $HOME Lumetra/";
    ASSERT_TRUE(QDir().mkpath(Install + "Images"));
    ASSERT_TRUE(QFile::copy(InstallTree + "Images/Projects.ico", Install + "Images/Projects.ico"));
    TProgramPaths::SetProgramDirPath(Install);
    Designer = Install + "Lumetra.exe";
    WriteScript(Designer, RecordCallBesideScript());
    TExtensionAssociation::SetDesignerFilePath(Designer);
  }
  void TearDown() override {
    TExtensionAssociation::SetDesignerFilePath(QString());
    TProgramPaths::SetProgramDirPath(QString());
  }

  // Whether each of the four keys holds its value, and the entry opens projects with `Program`.
  void ExpectAssociationWith(const QString& Program) {
    EXPECT_EQ(DefaultValue(ExtensionKey), "OstrandLumetraApp");
    EXPECT_EQ(DefaultValue(ClassKey), "Ostrand Lumetra app");
    EXPECT_EQ(DefaultValue(IconKey), Install + "Images/Projects.ico");
    EXPECT_EQ(DefaultValue(CommandKey), "\"" + Program + "\" \"%1\"");
    EXPECT_EQ(ExecLine(), "Exec=" + TFileTypeAssociation::ExecProgram(Program) + " %f");
    EXPECT_TRUE(TExtensionAssociation::IsAssociated());
  }
  size_t Notifications() const {
    EXPECT_EQ(Runner.RunsOf("update-mime-database").size(),
              Runner.RunsOf("update-desktop-database").size());
    return Runner.RunsOf("update-mime-database").size();
  }

  TRecordingProcessRunner Runner;
  QString Install;
  QString Designer;
};

TEST_F(ExtensionAssociationTest, WithNothingPresentTheStartWritesAllAndNotifiesOnce) {
  EXPECT_FALSE(TExtensionAssociation::IsAssociated());
  TExtensionAssociation::AssociateFileExt(false);

  ExpectAssociationWith(Designer);
  // The whole path stays inside the quotes; its "$" is escaped for the desktop entry.
  EXPECT_EQ(ExecLine(), "Exec=\"" + QString(Install).replace("$", "\\\\$") + "Lumetra.exe\" %f");
  const QString package = QString::fromUtf8(ReadFileBytes(PackageFile()));
  EXPECT_TRUE(package.contains("<comment>Ostrand Lumetra app</comment>")) << package.toStdString();
  EXPECT_TRUE(package.contains(R"(<glob pattern="*.kvo" case-sensitive="true"/>)"))
      << package.toStdString();
  EXPECT_TRUE(QFileInfo::exists(
      DataHome() + "icons/hicolor/48x48/mimetypes/application-x-ostrand-lumetra-app.png"));
  EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(MimeAppsList())).split('\n').contains(DefaultLine));
  // The desktop is told once, after everything is written: the MIME database, the entries,
  // then the icons.
  ASSERT_EQ(Runner.Runs.size(), 4u);
  EXPECT_EQ(QFileInfo(Runner.Runs[0].Program).fileName(), "xdg-mime");
  EXPECT_EQ(QFileInfo(Runner.Runs[1].Program).fileName(), "update-mime-database");
  EXPECT_EQ(Runner.Runs[1].Arguments, QStringList{DataHome() + "mime"});
  EXPECT_EQ(QFileInfo(Runner.Runs[2].Program).fileName(), "update-desktop-database");
  EXPECT_EQ(Runner.Runs[2].Arguments, QStringList{DataHome() + "applications"});
  EXPECT_EQ(QFileInfo(Runner.Runs[3].Program).fileName(), "gtk-update-icon-cache");

  // The next start finds it complete and does nothing.
  TExtensionAssociation::AssociateFileExt(false);
  EXPECT_EQ(Runner.Runs.size(), 4u);
}

TEST_F(ExtensionAssociationTest, WithOnlyTheExtensionKeyPresentTheStartRewritesAll) {
  ASSERT_TRUE(Registry().WriteString(ExtensionKey, QString(), "SomeOtherType"));
  EXPECT_FALSE(TExtensionAssociation::IsAssociated());
  TExtensionAssociation::AssociateFileExt(false);
  ExpectAssociationWith(Designer);
  EXPECT_EQ(Notifications(), 1u);
}

TEST_F(ExtensionAssociationTest, AnyMissingPieceMakesTheStartRewriteAll) {
  const std::pair<const char*, std::function<void()>> pieces[] = {
      {"extension key", [] { Registry().DeleteKey(ExtensionKey); }},
      {"class key", [] { Registry().DeleteKey(ClassKey); }},
      {"icon key", [] { Registry().DeleteKey(IconKey); }},
      {"command key", [] { Registry().DeleteKey(CommandKey); }},
      {"MIME package", [] { QFile::remove(PackageFile()); }},
      {"an icon",
       [] {
         QFile::remove(DataHome() +
                       "icons/hicolor/256x256/apps/application-x-ostrand-lumetra-app.png");
       }},
      {"desktop entry", [] { QFile::remove(DesktopEntry()); }},
  };
  const QString other = Install + "Other/Lumetra.exe";
  for (const auto& [name, remove] : pieces) {
    SCOPED_TRACE(name);
    // Complete but for one piece, and pointing to another copy of the designer.
    TExtensionAssociation::SetDesignerFilePath(other);
    TExtensionAssociation::AssociateFileExt(true);
    TExtensionAssociation::SetDesignerFilePath(Designer);
    remove();
    EXPECT_FALSE(TExtensionAssociation::IsAssociated());
    TExtensionAssociation::AssociateFileExt(false);
    ExpectAssociationWith(Designer);
  }
}

TEST_F(ExtensionAssociationTest, ACompleteAssociationWithAnotherCopyIsKeptUnlessForced) {
  const QString other = NewTempDir(QStringLiteral("other")) + "Lumetra.exe";
  TExtensionAssociation::SetDesignerFilePath(other);
  TExtensionAssociation::AssociateFileExt(false);
  TExtensionAssociation::SetDesignerFilePath(Designer);
  const size_t runs = Runner.Runs.size();

  // The values are not compared: the start leaves the other copy's association alone.
  EXPECT_TRUE(TExtensionAssociation::IsAssociated());
  TExtensionAssociation::AssociateFileExt(false);
  ExpectAssociationWith(other);
  EXPECT_EQ(Runner.Runs.size(), runs);

  // The options' button forces it: all four keys and the entry now name this designer.
  TExtensionAssociation::AssociateFileExt(true);
  ExpectAssociationWith(Designer);
  EXPECT_EQ(Notifications(), 2u);
}

TEST_F(ExtensionAssociationTest, DeassociateRemovesOnlyOursAndTheNextStartBringsItBack) {
  // The user's own entries beside ours.
  ASSERT_TRUE(Registry().WriteString("Software\\Classes\\.txt", QString(), "txtfile"));
  ASSERT_TRUE(Registry().WriteString("Software\\Classes\\OstrandLumetraAppX", QString(), "x"));
  const QString otherEntry = DataHome() + "applications/editor.desktop";
  WriteFileBytes(otherEntry, "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %f\n");
  WriteFileBytes(MimeAppsList(),
                 "[Added Associations]\ntext/plain=editor.desktop;\n\n"
                 "[Default Applications]\ntext/plain=editor.desktop\n");
  TExtensionAssociation::AssociateFileExt(false);
  QString expectedList = QString::fromUtf8(ReadFileBytes(MimeAppsList()));
  ASSERT_TRUE(expectedList.contains(DefaultLine + "\n"));
  expectedList.remove(DefaultLine + "\n");

  TExtensionAssociation::DeassociateFileExt();
  EXPECT_FALSE(TExtensionAssociation::IsAssociated());
  for (const QString& key : {ExtensionKey, ClassKey, IconKey, CommandKey})
    EXPECT_FALSE(Registry().KeyExists(key)) << key.toStdString();
  EXPECT_EQ(DefaultValue("Software\\Classes\\.txt"), "txtfile");
  EXPECT_EQ(DefaultValue("Software\\Classes\\OstrandLumetraAppX"), "x");
  EXPECT_FALSE(QFileInfo::exists(DesktopEntry()));
  EXPECT_FALSE(QFileInfo::exists(PackageFile()));
  EXPECT_TRUE(QFileInfo::exists(otherEntry));
  EXPECT_EQ(QString::fromUtf8(ReadFileBytes(MimeAppsList())), expectedList);
  EXPECT_EQ(Notifications(), 2u);

  TExtensionAssociation::AssociateFileExt(false);
  ExpectAssociationWith(Designer);
}

TEST_F(ExtensionAssociationTest, GioNamesTheTypeOfKvoFilesOnlyAndOpensThemWithTheDesigner) {
  const QString folder = NewTempDir(QStringLiteral("documents"));
  WriteFileBytes(folder + "demo.kvo", "<?xml version=\"1.0\"?>\n<Lumetra><App/></Lumetra>\n");
  WriteFileBytes(folder + "App.KVO", "<?xml version=\"1.0\"?>\n<Lumetra><App/></Lumetra>\n");
  EXPECT_NE(ContentType(folder + "demo.kvo"), Type);

  TExtensionAssociation::AssociateFileExt(false);
  EXPECT_EQ(ContentType(folder + "demo.kvo"), Type);
  // The designer opens ".kvo" files only: the glob is matched with case.
  EXPECT_NE(ContentType(folder + "App.KVO"), Type);
  const TProgramRun open = RunProgram(Tool("gio"), {"open", folder + "demo.kvo"});
  EXPECT_EQ(open.ExitCode, 0) << open.Err.toStdString();
  ASSERT_TRUE(WaitForFile(Designer + ".args"));
  EXPECT_EQ(RecordedLines(Designer + ".args"), (QStringList{Designer, folder + "demo.kvo"}));

  TExtensionAssociation::DeassociateFileExt();
  EXPECT_NE(ContentType(folder + "demo.kvo"), Type);
}

TEST_F(ExtensionAssociationTest, ADesignerPathWithAControlCharacterIsNeverAssociated) {
  Designer = Install + "new\nline/Lumetra.exe";
  TExtensionAssociation::SetDesignerFilePath(Designer);
  TExtensionAssociation::AssociateFileExt(false);
  EXPECT_EQ(DefaultValue(CommandKey), "\"" + Designer + "\" \"%1\"");
  EXPECT_FALSE(QFileInfo::exists(DesktopEntry()));
  EXPECT_TRUE(Runner.RunsOf("xdg-mime").empty());
  EXPECT_FALSE(QFileInfo::exists(MimeAppsList()) &&
               ReadFileBytes(MimeAppsList()).contains(DefaultLine.toUtf8()));
  EXPECT_FALSE(TExtensionAssociation::IsAssociated());
}

TEST_F(ExtensionAssociationTest, WithoutTheDesktopsToolsTheFilesAreStillWritten) {
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(NewTempDir(QStringLiteral("empty-path"))));
  TExtensionAssociation::AssociateFileExt(false);
  TExtensionAssociation::DeassociateFileExt();
  TExtensionAssociation::AssociateFileExt(false);
  qputenv("PATH", path);
  EXPECT_TRUE(Runner.Runs.empty());
  ExpectAssociationWith(Designer);
}

// --- The staged designer ---------------------------------------------------------------------

// The staged designer's processes that were started with `Project`.
QList<qint64> DesignersWith(const QString& Designer, const QString& Project) {
  QList<qint64> found;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile file("/proc/" + pid + "/cmdline");
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> arguments = file.readAll().split('\0');
    if (arguments.size() >= 2 && QFile::decodeName(arguments[0]) == Designer &&
        QFile::decodeName(arguments[1]) == Project)
      found << pid.toLongLong();
  }
  return found;
}

// The designer's test hook in `Hook` (src/designer/main/DesignerTestHook.h): its state lines,
// and a command.
QStringList HookState(const QString& Hook) {
  QFile file(Hook + "state.txt");
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n')
                                        : QStringList();
}
void HookCommand(const QString& Hook, const QByteArray& Command) {
  WriteFileBytes(Hook + "command.new", Command + "\n");
  QFile::rename(Hook + "command.new", Hook + "command");
}

QProcessEnvironment HookEnvironment(const QString& Hook) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LUMETRA_TEST_DESIGNER_HOOK", Hook);
  return environment;
}

TEST(ExtensionAssociationStart, TheDesignersStartAssociatesItAndGioOpensAProjectWithIt) {
  const QString designer = QFileInfo(InstallTree + "Lumetra.exe").canonicalFilePath();
  {
    const QString hook = NewTempDir(QStringLiteral("hook"));
    QProcess run;
    run.setProcessEnvironment(HookEnvironment(hook));
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setStandardOutputFile(hook + "output.txt");
    run.start(designer, {});
    ASSERT_TRUE(WaitUntil([&] {
                  return HookState(hook).contains("shown ProgramWelcomeDockPanel") ||
                         run.state() == QProcess::NotRunning;
                }) &&
                run.state() == QProcess::Running)
        << ReadFileBytes(hook + "output.txt").toStdString();
    HookCommand(hook, "close");
    EXPECT_TRUE(run.waitForFinished(ReadyTimeoutMs));
  }
  EXPECT_EQ(DefaultValue(CommandKey), "\"" + designer + "\" \"%1\"");
  EXPECT_EQ(ExecLine(), "Exec=" + TFileTypeAssociation::ExecProgram(designer) + " %f");

  // Opened as a file manager opens it: gio starts the designer with the project.
  const QString project = DemoProject();
  const QString hook = NewTempDir(QStringLiteral("hook"));
  QProcess open;
  open.setProcessEnvironment(HookEnvironment(hook));
  open.setProcessChannelMode(QProcess::MergedChannels);
  open.setStandardOutputFile(hook + "output.txt");
  open.start(Tool("gio"), {"open", project});
  EXPECT_TRUE(open.waitForFinished(ReadyTimeoutMs));
  EXPECT_EQ(open.exitCode(), 0) << ReadFileBytes(hook + "output.txt").toStdString();
  EXPECT_TRUE(WaitUntil([&] { return HookState(hook).contains("app " + project); }))
      << HookState(hook).join('\n').toStdString()
      << ReadFileBytes(hook + "output.txt").toStdString();
  HookCommand(hook, "close");
  const bool ended = WaitUntil([&] { return DesignersWith(designer, project).isEmpty(); });
  for (const qint64 pid : DesignersWith(designer, project)) kill(pid_t(pid), SIGKILL);
  EXPECT_TRUE(ended) << "the designer gio started did not close";
}

}  // namespace
