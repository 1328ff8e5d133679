// The script that compiles the current app: the batch file and the shell script byte for byte
// for each pair of options, the shell script run by a real sh against a stand-in compiler with
// paths that a shell would change, and the save dialog: what it offers and suggests, Cancel, and
// a target that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

#include "BuildSettings.h"
#include "designer/batch/BatFileModule.h"
#include "designer/project/AppsTestSupport.h"
#include "platform/files/WithoutAccessOverride.h"
#include "platform/shell/RecordingShell.h"
#include "shared/ProgramPaths.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Platform::TFileDialogKind;
using Lumetra::Platform::TFileType;
using Lumetra::Shared::TProgramPaths;
using Lumetra::Tests::ReadFileBytes;

namespace {

constexpr char GoldenAppPath[] = "/home/demo/Apps/demo.kvo";
constexpr char GoldenProgramDir[] = "/opt/Ostrand Lumetra/";

// A golden file of fixtures/ with the build's version and website filled in.
QByteArray Golden(const QString& Name) {
  QByteArray bytes = ReadFileBytes(Lumetra::Tests::SourceDir() +
                                   QStringLiteral("/designer/batch/fixtures/") + Name);
  bytes.replace("@VERSION@", Lumetra::Shared::BuildSettings::ProductVersion);
  bytes.replace("@WEBSITE@", Lumetra::Shared::BuildSettings::MakerWebsite);
  return bytes;
}

class BatFileModuleTest : public Tests::TAppsTest {
 protected:
  void TearDown() override {
    TProgramPaths::SetProgramDirPath(QString());
    TAppsTest::TearDown();
  }

  // Opens the project file `FileName`.kvo in the folder `Folder` below the private one and
  // makes it the current app; its full path.
  QString OpenCurrentApp(const QString& Folder, const QString& FileName) {
    const QString path =
        WriteNamedProject(Folder + QLatin1Char('/') + FileName + ".kvo", QStringLiteral("Demo"));
    Apps->SetCurrentApp(Apps->OpenApp(path));
    return path;
  }

  Lumetra::Tests::TRecordingShell Shell;
};

}  // namespace

TEST_F(BatFileModuleTest, TheFilesForEachPairOfOptions) {
  TProgramPaths::SetProgramDirPath(GoldenProgramDir);
  const struct {
    bool Debug, Pause;
    const char* Name;
    int BatLines;
  } cases[] = {
      {false, true, "nodebug-pause", 19},
      {false, false, "nodebug-nopause", 16},
      {true, true, "debug-pause", 19},
      {true, false, "debug-nopause", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBatFileModule module;
    module.SetDebug(c.Debug);
    module.SetPause(c.Pause);
    const QByteArray bat = module.BatFileBytes(GoldenAppPath);
    EXPECT_EQ(bat, Golden(QLatin1String(c.Name) + ".bat"));
    EXPECT_TRUE(bat.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bat.count("\r\n"), c.BatLines);
    EXPECT_EQ(bat.count('\n'), c.BatLines);  // no bare LF

    const QByteArray script = module.ShellScriptBytes(GoldenAppPath);
    EXPECT_EQ(script, Golden(QLatin1String(c.Name) + ".sh"));
    EXPECT_FALSE(script.contains('\r'));
  }
  // After creation: no debug switch, a pause.
  TBatFileModule module;
  EXPECT_FALSE(module.Debug());
  EXPECT_TRUE(module.Pause());
}

TEST_F(BatFileModuleTest, TheScriptGivesTheCompilerThePathsAsTheyAre) {
  // A stand-in compiler that writes each argument it gets, each followed by a NUL byte.
  const QByteArray compiler = "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$ARGS_FILE\"\n";
  const struct {
    const char* Case;
    QString Folder;
    bool Debug, Pause;
  } cases[] = {
      {"a blank", "My Apps", false, false},
      {"a single quote", "Bob's apps", true, false},
      {"a dollar sign", "$HOME and ${PATH}", false, true},
      {"a backtick", "`touch pwned` $(touch pwned)", true, true},
      {"a double quote", "say \"hi\" & touch pwned", false, true},
      {"a line break", "first\n$(touch pwned)\r\n'; touch pwned; '", true, true},
      {"letters beyond ASCII", QString::fromUtf8("Grüße Åsa 日本"), false, false},
      {"all of them", QString::fromUtf8("it's $x `y` \"z\" ä \\ * %TEMP%\n;"), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const QString folder = Dir + QLatin1Char('/') + c.Folder;
    QDir().mkpath(folder + "/bin");
    TProgramPaths::SetProgramDirPath(folder + "/bin");
    const QString compilerPath = TProgramPaths::GetProgramCLIPath();
    Lumetra::Tests::WriteFileBytes(compilerPath, compiler);
    QFile::setPermissions(compilerPath, QFile::permissions(compilerPath) | QFile::ExeOwner);
    const QString appPath = OpenCurrentApp(c.Folder, c.Folder);

    FileDialogs.Answer = folder + "/build " + c.Folder.left(3) + ".sh";
    TBatFileModule module;
    module.SetDebug(c.Debug);
    module.SetPause(c.Pause);
    module.SaveBatFile();
    const QString script = *FileDialogs.Answer;
    ASSERT_TRUE(QFileInfo::exists(script));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(script).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_FALSE(ReadFileBytes(script).startsWith("\xEF\xBB\xBF"));

    // Run where nothing could be made by an expanded name; the pause reads one line.
    const QString work = Lumetra::Tests::NewTempDir(QStringLiteral("work"));
    const QString argsFile = work + "/args.txt";
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ARGS_FILE", argsFile);
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(work);
    run.start("sh", {script});
    ASSERT_TRUE(run.waitForStarted(Lumetra::Tests::ReadyTimeoutMs));
    run.write("\n");
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(Lumetra::Tests::ReadyTimeoutMs));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    QByteArray expected = QFile::encodeName(appPath) + '\0';
    if (c.Debug) expected += QByteArray("/debug") + '\0';
    EXPECT_EQ(ReadFileBytes(argsFile), expected);
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"args.txt"});
    const QByteArray out = run.readAllStandardOutput();
    EXPECT_EQ(out.contains("Press Enter to continue..."), c.Pause) << out.toStdString();
  }
}

// The script ends with the compiler's exit status, with or without the pause, whether the pause
// reads a line or meets the end of its input: a failed compile fails the script that ran it,
// and a good one does not.
TEST_F(BatFileModuleTest, TheScriptEndsWithTheCompilersExitStatus) {
  const QString bin = Lumetra::Tests::NewTempDir(QStringLiteral("bin"));
  TProgramPaths::SetProgramDirPath(bin);
  const QString compilerPath = TProgramPaths::GetProgramCLIPath();
  OpenCurrentApp("apps", "demo");
  const struct {
    const char* Case;
    int CompilerExit;
    bool Pause;
    const char* Input;  // nullptr: standard input is /dev/null
  } cases[] = {
      {"a failed compile, Enter at the pause", 3, true, "\n"},
      {"a failed compile, no input at the pause", 3, true, nullptr},
      {"a good compile, no input at the pause", 0, true, nullptr},
      {"a good compile, Enter at the pause", 0, true, "\n"},
      {"a failed compile without the pause", 3, false, nullptr},
      {"a good compile without the pause", 0, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    Lumetra::Tests::WriteFileBytes(compilerPath,
                                   "#!/bin/sh\nexit " + QByteArray::number(c.CompilerExit) + "\n");
    QFile::setPermissions(compilerPath, QFile::permissions(compilerPath) | QFile::ExeOwner);
    FileDialogs.Answer = Lumetra::Tests::NewTempDir(QStringLiteral("out")) + "build.sh";
    TBatFileModule module;
    module.SetPause(c.Pause);
    module.SaveBatFile();

    QProcess run;
    if (!c.Input) run.setStandardInputFile(QStringLiteral("/dev/null"));
    run.start("sh", {*FileDialogs.Answer});
    ASSERT_TRUE(run.waitForStarted(Lumetra::Tests::ReadyTimeoutMs));
    if (c.Input) {
      run.write(c.Input);
      run.closeWriteChannel();
    }
    ASSERT_TRUE(run.waitForFinished(Lumetra::Tests::ReadyTimeoutMs));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), c.CompilerExit) << run.readAllStandardError().toStdString();
  }
}

// A path that a batch line cannot carry is refused for a batch file, and nothing is written;
// the shell script still takes it. A percent sign is doubled so that it stays one.
TEST_F(BatFileModuleTest, ABatFileRefusesAPathItCannotCarry) {
  const QString out = Lumetra::Tests::NewTempDir(QStringLiteral("out"));
  const struct {
    const char* Case;
    QString Folder;
  } refused[] = {
      {"a double quote", "x\" & touch PWN & \"y"},
      {"a line feed", "x\ntouch PWN"},
      {"a carriage return", "x\rtouch PWN"},
      {"an end-of-file mark", QStringLiteral("x") + QChar(0x1A) + "touch PWN"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Case);
    const QString appPath = OpenCurrentApp(c.Folder, "demo");
    FileDialogs.Answer = out + "demo.bat";
    TBatFileModule module;
    try {
      module.SaveBatFile();
      ADD_FAILURE() << "no error";
    } catch (const TBatFileError& Error) {
      EXPECT_EQ(Error.Message(), "The path \"" + appPath +
                                     "\" cannot be written into a BAT file: it holds a double "
                                     "quote, a line break or another control character. Save a "
                                     "shell script instead.");
    }
    EXPECT_FALSE(QFileInfo::exists(out + "demo.bat"));
    EXPECT_TRUE(Shell.Explored.isEmpty());
    FileDialogs.Answer = out + "demo.sh";
    module.SaveBatFile();
    EXPECT_TRUE(ReadFileBytes(out + "demo.sh").contains(QFile::encodeName(appPath)));
    QFile::remove(out + "demo.sh");
    Shell.Explored.clear();
  }
  // The compiler's own path is held to the same rule.
  TProgramPaths::SetProgramDirPath(Dir + "/bin\"&touch PWN&\"/");
  EXPECT_THROW(TBatFileModule().BatFileBytes(Dir + "/apps/demo.kvo"), TBatFileError);

  TProgramPaths::SetProgramDirPath(Dir + "/100% tools/");
  const QStringList lines =
      QString::fromUtf8(TBatFileModule().BatFileBytes(Dir + "/50%PATH%/demo.kvo")).split("\r\n");
  EXPECT_EQ(lines.at(8), "SET APP=\"" + Dir + "/50%%PATH%%/demo.kvo\"");
  EXPECT_EQ(lines.at(11), "SET COMPILER=\"" + Dir + "/100%% tools/LumetraCLI.exe\"");
}

// A folder whose name is no UTF-8 cannot be named by the text paths of the program: decoded,
// its bytes become U+FFFD and the path names nothing. A script of that path would hand the
// compiler a file that is not there, so none is written, and the reason is told before the save
// dialog is shown.
TEST_F(BatFileModuleTest, NoScriptNamesAProjectFileThatIsNotThere) {
  TAppModule* app = Apps->OpenApp(WriteNamedProject("apps/demo.kvo", "Demo"));
  Apps->SetCurrentApp(app);
  const QByteArray rawFolder = QFile::encodeName(Dir) + "/caf\xE9 \xFF";
  ASSERT_EQ(::mkdir(rawFolder.constData(), 0700), 0);
  const QByteArray project = ReadFileBytes(app->FilePath());
  FILE* copy = std::fopen((rawFolder + "/demo.kvo").constData(), "wb");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::fwrite(project.constData(), 1, size_t(project.size()), copy),
            size_t(project.size()));
  std::fclose(copy);
  const QString decoded = QFile::decodeName(rawFolder + "/demo.kvo");
  ASSERT_TRUE(decoded.contains(QChar(0xFFFD)));
  ASSERT_FALSE(QFileInfo::exists(decoded));
  const struct {
    const char* Case;
    QString Path;
  } cases[] = {
      {"a folder whose name is no UTF-8", decoded},
      {"a project file removed since it was opened", Dir + "/gone/demo.kvo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    app->SetFilePath(c.Path);
    FileDialogs.Answer = Dir + "/build.sh";
    try {
      TBatFileModule().SaveBatFile();
      ADD_FAILURE() << "no error";
    } catch (const TBatFileError& Error) {
      EXPECT_EQ(Error.Message(), "The app project file \"" + c.Path +
                                     "\" cannot be found, so no script can compile it.");
    }
    EXPECT_TRUE(FileDialogs.Asked.empty());
    EXPECT_FALSE(QFileInfo::exists(Dir + "/build.sh"));
  }
}

// The script of the sample app, run by sh with the installation's compiler, builds the app.
TEST_F(BatFileModuleTest, TheScriptBuildsTheAppWithTheInstalledCompiler) {
  TProgramPaths::SetProgramDirPath(QStringLiteral(LUMETRA_INSTALL_TREE_PATH "/"));
  const QString folder = Dir + QStringLiteral("/My apps/HelloLumetra");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(QProcess::execute(
                QStringLiteral("cp"),
                {QStringLiteral("-a"),
                 QStringLiteral(LUMETRA_INSTALL_TREE_PATH "/Samples/HelloLumetra/."), folder}),
            0);
  const QString project = folder + QStringLiteral("/HelloLumetra.kvo");
  Apps->SetCurrentApp(Apps->OpenApp(project));
  FileDialogs.Answer = Dir + QStringLiteral("/My apps/build hello.sh");
  TBatFileModule module;
  module.SetPause(false);
  module.SaveBatFile();
  ASSERT_TRUE(QFileInfo::exists(*FileDialogs.Answer));

  QProcess run;
  run.setWorkingDirectory(Lumetra::Tests::NewTempDir(QStringLiteral("work")));
  run.start(QStringLiteral("sh"), {*FileDialogs.Answer});
  ASSERT_TRUE(run.waitForFinished(Lumetra::Tests::ReadyTimeoutMs));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  EXPECT_TRUE(run.readAllStandardOutput().contains("Success."));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/app/Hello Lumetra_Win64.exe")));
}

TEST_F(BatFileModuleTest, TheSaveDialogOffersTheShellScriptFirst) {
  const QString appPath = OpenCurrentApp("apps", "demo");
  TBatFileModule module;
  module.SaveBatFile();  // cancelled
  ASSERT_EQ(FileDialogs.Asked.size(), 1u);
  EXPECT_EQ(FileDialogs.AskedKinds.at(0), TFileDialogKind::Save);
  const auto& asked = FileDialogs.Asked.at(0);
  EXPECT_EQ(asked.Title, "Save BAT file");
  EXPECT_EQ(asked.OkButtonText, "Save BAT file");
  EXPECT_EQ(asked.FileTypes, (QList<TFileType>{{"Shell scripts", "*.sh"}, {"BAT files", "*.bat"}}));
  EXPECT_EQ(asked.DefaultExtension, "sh");
  EXPECT_TRUE(asked.OverwritePrompt);
  EXPECT_EQ(asked.FileName, "demo.sh");
  // It starts in the project's folder, wherever the designer was started.
  EXPECT_EQ(asked.Folder, QFileInfo(appPath).absolutePath());
  // Cancelled: nothing written, nothing shown.
  EXPECT_EQ(QDir(QFileInfo(appPath).path()).entryList(QDir::Files), QStringList{"demo.kvo"});
  EXPECT_TRUE(Shell.Explored.isEmpty());

  // Without a current app that has a project file there is nothing to compile.
  Apps->SetCurrentApp(nullptr);
  module.SaveBatFile();
  Apps->SetCurrentApp(Apps->CreateApp(Dir + "/new/index.html"));
  module.SaveBatFile();
  EXPECT_EQ(FileDialogs.Asked.size(), 1u);
}

TEST_F(BatFileModuleTest, TheChosenNameDecidesTheFormatAndTheFileIsShown) {
  const QString appPath = OpenCurrentApp("apps", "demo");
  const struct {
    const char* Name;
    bool Bat;
  } cases[] = {
      {"demo.bat", true}, {"DEMO.BAT", true},     {"demo.sh", false},
      {"demo", false},    {"demo.bat.sh", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString target = Lumetra::Tests::NewTempDir(QStringLiteral("out")) + "/" + c.Name;
    FileDialogs.Answer = target;
    Shell.Explored.clear();
    TBatFileModule module;
    module.SaveBatFile();
    EXPECT_EQ(TBatFileModule::IsBatFilePath(target), c.Bat);
    EXPECT_EQ(ReadFileBytes(target),
              c.Bat ? module.BatFileBytes(appPath) : module.ShellScriptBytes(appPath));
    EXPECT_EQ(Shell.Explored, QStringList{target});
  }
}

TEST_F(BatFileModuleTest, AnExistingFileIsReplacedAndOneThatCannotBeWrittenIsReported) {
  const QString appPath = OpenCurrentApp("apps", "demo");
  const QString out = Lumetra::Tests::NewTempDir(QStringLiteral("out"));
  const QString target = out + "/demo.bat";
  Lumetra::Tests::WriteFileBytes(target, "old contents");
  FileDialogs.Answer = target;
  TBatFileModule module;
  module.SaveBatFile();
  EXPECT_EQ(ReadFileBytes(target), module.BatFileBytes(appPath));

  // A read-only file, a missing folder: the error names the file, it stays as it was, and the
  // file manager is not asked.
  Lumetra::Tests::WriteFileBytes(target, "kept");
  QFile::setPermissions(target, QFile::ReadOwner);
  const Lumetra::Tests::TWithoutAccessOverride readOnlyMeansReadOnly;
  for (const QString& path : {target, out + "/missing/demo.sh"}) {
    SCOPED_TRACE(path.toStdString());
    FileDialogs.Answer = path;
    Shell.Explored.clear();
    try {
      module.SaveBatFile();
      ADD_FAILURE() << "no error";
    } catch (const TBatFileError& Error) {
      EXPECT_TRUE(Error.Message().startsWith("The file \"" + path + "\" could not be written: "))
          << Error.Message().toStdString();
    }
    EXPECT_TRUE(Shell.Explored.isEmpty());
  }
  EXPECT_EQ(ReadFileBytes(target), "kept");
  EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"demo.bat"});
}
