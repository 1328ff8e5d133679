/*
 * Checks the staged install tree at LUMETRA_INSTALL_TREE_PATH against what the programs expect to
 * find there. The InstallTree fixture points TProgramPaths at the tree before each test, so every
 * path getter resolves inside it. The tests cover the files, programs and folders the getters
 * name, the icon headers, the samples against their sources, the help pages' local links, the
 * engine-version export of the staged loader library, and a byte-exact load and save of the sample
 * project. InstallTreeInstaller also runs the engine installer with PATH holding only a temporary
 * folder, where a recording apt-get script may be placed.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstdlib>

#include "platform/system/DlEngineLoader.h"
#include "platform/system/EngineLoader.h"
#include "platform/system/EngineLoaderAbi.h"
#include "shared/ProgramPaths.h"
#include "shared/ProjectFile.h"
#include "support/FakePrograms.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using Lumetra::Platform::EngineLoader;
using Lumetra::Platform::TDlEngineLoader;
using Lumetra::Shared::TProgramPaths;
using Lumetra::Shared::TProjectFile;
using Lumetra::Shared::TProjectFileData;
using Lumetra::Shared::TProjectFileGenerator;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::RunProgram;
using Lumetra::Tests::TProgramRun;
using Lumetra::Tests::WriteScript;

namespace {

// The trailing "/" lets getter results be checked with startsWith and lets relative names be
// appended directly.
const QString TreeDir = QStringLiteral(LUMETRA_INSTALL_TREE_PATH "/");

// The program paths of the staged tree for the life of one test.
class InstallTree : public ::testing::Test {
 protected:
  void SetUp() override { TProgramPaths::SetProgramDirPath(TreeDir); }
  void TearDown() override { TProgramPaths::SetProgramDirPath(QString()); }
};

// Selects the QFileInfo check: Folder needs isDir, Program needs an executable regular file, File
// needs any regular file.
enum class TKind { File, Program, Folder };

// Path is a plain function pointer, so both the static getters and the captureless help-index
// lambda fit the same table.
struct TTreeEntry {
  const char* Name;
  QString (*Path)();
  TKind Kind;
};

// Appended without a separator, so the samples folder path must end with one for the project to be
// found.
QString SampleProjectPath() {
  return TProgramPaths::GetDefaultAppSamplesDirPath() +
         QStringLiteral("HelloLumetra/HelloLumetra.kvo");
}

// Runs `program` with `arguments` with `pathDirs` as the whole PATH.
TProgramRun RunWithPath(const QString& program, const QStringList& arguments,
                        const QString& pathDirs) {
  // PATH is restored after the run whatever it returned. If PATH was unset, qgetenv gives an empty
  // array and it is restored as set but empty, not unset.
  const QByteArray saved = qgetenv("PATH");
  qputenv("PATH", pathDirs.toLocal8Bit());
  const TProgramRun run = RunProgram(program, arguments);
  qputenv("PATH", saved);
  return run;
}

}  // namespace

TEST_F(InstallTree, HoldsEveryFileTheProgramsLookFor) {
  const TTreeEntry entries[] = {
      {"icon changer", &TProgramPaths::GetLumetraIconChangerExePath, TKind::Program},
      {"runtime Win32", &TProgramPaths::GetLumetraRuntimeDllWin32Path, TKind::Program},
      {"runtime Win64", &TProgramPaths::GetLumetraRuntimeDllWin64Path, TKind::Program},
      {"loader Win32", &TProgramPaths::GetWebView2LoaderDllWin32Path, TKind::File},
      {"loader Win64", &TProgramPaths::GetWebView2LoaderDllWin64Path, TKind::File},
      {"engine installer", &TProgramPaths::GetAppEdgeInstallerPath, TKind::Program},
      {"TLS library folder", &TProgramPaths::GetSSLLibrariesPath, TKind::Folder},
      {"catalog folder", &TProgramPaths::GetI18nDirPath, TKind::Folder},
      {"catalog", &TProgramPaths::GetProgramI18nFile, TKind::File},
      {"samples", &TProgramPaths::GetDefaultAppSamplesDirPath, TKind::Folder},
      {"history", &TProgramPaths::GetProgramHistoryPath, TKind::File},
      {"licence", &TProgramPaths::GetProgramLicensePath, TKind::File},
      {"apps icon", &TProgramPaths::GetAppsDefaultIcoFilePath, TKind::File},
      {"projects icon", &TProgramPaths::GetProjectsIconFilePath, TKind::File},
      {"welcome page", &TProgramPaths::GetWelcomeIndexHtml, TKind::File},
      {"about page", &TProgramPaths::GetAboutIndexHtml, TKind::File},
      {"chat page", &TProgramPaths::GetAIToolsChatIndexHtml, TKind::File},
      {"help index", [] { return TProgramPaths::GetProgramHelpFilePath("en-US", "index.html"); },
       TKind::File},
  };
  for (const TTreeEntry& entry : entries) {
    const QString path = entry.Path();
    // ASSERT ends the whole test at the first getter that resolves outside the tree, since
    // checking that path would not be checking the staged tree.
    ASSERT_TRUE(path.startsWith(TreeDir)) << entry.Name << ": " << qPrintable(path);
    const QFileInfo info(path);
    switch (entry.Kind) {
      case TKind::Folder:
        EXPECT_TRUE(info.isDir()) << entry.Name << ": " << qPrintable(path);
        break;
      case TKind::Program:
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << entry.Name << ": " << qPrintable(path);
        break;
      case TKind::File:
        EXPECT_TRUE(info.isFile()) << entry.Name << ": " << qPrintable(path);
        break;
    }
  }
}

TEST_F(InstallTree, HoldsTheCommandLineCompiler) {
  // A compile-time flag; when the compiler is not built, the test is reported as skipped rather
  // than passed.
  if (!LUMETRA_INSTALL_TREE_HAS_CLI) GTEST_SKIP() << "the command-line compiler is not built";
  const QFileInfo info(TProgramPaths::GetProgramCLIPath());
  EXPECT_TRUE(info.isFile() && info.isExecutable()) << qPrintable(info.filePath());
}

TEST_F(InstallTree, IconsAreIconFilesOfTheirOwn) {
  const QByteArray apps = ReadFileBytes(TProgramPaths::GetAppsDefaultIcoFilePath());
  const QByteArray projects = ReadFileBytes(TProgramPaths::GetProjectsIconFilePath());
  for (const QByteArray& icon : {apps, projects}) {
    // The header needs six bytes: reserved word, type word, then the little-endian image count,
    // whose low byte is at index 4.
    ASSERT_GE(icon.size(), 6);
    EXPECT_EQ(icon.left(4), QByteArray("\0\0\1\0", 4));    // reserved, type 1: icon
    EXPECT_GT(static_cast<unsigned char>(icon.at(4)), 0);  // at least one image
  }
  // The two icons must differ byte for byte, so one cannot be a copy of the other.
  EXPECT_NE(apps, projects);
}

TEST_F(InstallTree, SamplesAreTheSourceSamples) {
  const QString source = QStringLiteral(LUMETRA_SAMPLES_SOURCE_PATH "/");
  const QString staged = TProgramPaths::GetDefaultAppSamplesDirPath();
  for (const QString& relative :
       {QStringLiteral("HelloLumetra/HelloLumetra.kvo"),
        QStringLiteral("HelloLumetra/app/index.html"), QStringLiteral("HelloLumetra/app/app.js"),
        QStringLiteral("HelloLumetra/app/style.css"),
        QStringLiteral("HelloLumetra/app/images/logo.svg")}) {
    // A byte comparison, so any change made while staging, such as line-ending conversion, fails
    // here.
    EXPECT_EQ(ReadFileBytes(staged + relative), ReadFileBytes(source + relative))
        << qPrintable(relative);
  }
}

// A help page's link to a file the tree lacks shows the help dock an error page: every local
// link and script of the staged help pages names a staged file, the bridge reference made at
// build time among them.
TEST_F(InstallTree, HelpPagesLinkOnlyStagedFiles) {
  // The help folder is taken from the index page's own folder, so every page is looked for beside
  // it.
  const QDir help(
      QFileInfo(TProgramPaths::GetProgramHelpFilePath("en-US", "index.html")).absolutePath());
  const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
  EXPECT_TRUE(pages.contains(QStringLiteral("bridge.html"))) << qPrintable(pages.join(", "));
  const QString index = QString::fromUtf8(ReadFileBytes(help.filePath("index.html")));
  EXPECT_TRUE(index.contains(QStringLiteral("href=\"bridge.html\"")));
  // Addresses with a scheme lead elsewhere; "#..." stays on the page.
  const QRegularExpression local(QStringLiteral(R"re((?:href|src)="([^"#:]+)(?:#[^"]*)?")re"));
  for (const QString& page : pages) {
    QRegularExpressionMatchIterator links =
        local.globalMatch(QString::fromUtf8(ReadFileBytes(help.filePath(page))));
    while (links.hasNext()) {
      const QString target = links.next().captured(1);
      // Targets resolve against the help folder, so "img/a.png" must exist at help/img/a.png.
      EXPECT_TRUE(QFileInfo(help.filePath(target)).isFile())
          << qPrintable(page) << " links " << qPrintable(target);
    }
  }
}

TEST_F(InstallTree, BothStagedLoadersPassTheEngineCheck) {
  for (const QString& loader : {TProgramPaths::GetWebView2LoaderDllWin64Path(),
                                TProgramPaths::GetWebView2LoaderDllWin32Path()}) {
    EXPECT_TRUE(EngineLoader().IsEngineInstalled(loader)) << qPrintable(loader);
  }
}

TEST_F(InstallTree, LoaderAnswersTheEngineVersionOnlyWhereItsHelperProcessIs) {
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here with dlerror's
  // text instead of at the first call. RTLD_LOCAL keeps its symbols out of the global namespace.
  void* library =
      dlopen(QFile::encodeName(TProgramPaths::GetWebView2LoaderDllWin64Path()).constData(),
             RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto* getVersion =
      reinterpret_cast<TGetEngineVersionFunc>(dlsym(library, LUMETRA_ENGINE_VERSION_EXPORT));
  ASSERT_NE(getVersion, nullptr);

  char16_t* version = nullptr;
  // A null folder asks for the default engine. Zero means success, and the returned string is
  // released with std::free below, so it must come from malloc.
  ASSERT_EQ(getVersion(nullptr, &version), 0);
  ASSERT_NE(version, nullptr);
  const QString text = QString::fromUtf16(version);
  std::free(version);
  // "6.4.2" matches. A bare "6" does not, because at least one dotted part is required.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+(\\.\\d+)+$")).match(text).hasMatch())
      << qPrintable(text);

  // A private engine folder without the helper process.
  const QString emptyFolder = NewTempDir();
  // Preset to a non-null value, so the check below proves the export writes null on failure rather
  // than leaving the pointer untouched.
  version = reinterpret_cast<char16_t*>(1);
  // utf16() stays valid while emptyFolder lives, and emptyFolder outlives the call.
  EXPECT_NE(getVersion(reinterpret_cast<const char16_t*>(emptyFolder.utf16()), &version), 0);
  EXPECT_EQ(version, nullptr);

  // The helper process named by the engine's variable, but missing.
  qputenv("QTWEBENGINEPROCESS_PATH", QFile::encodeName(emptyFolder + "QtWebEngineProcess"));
  version = nullptr;
  EXPECT_NE(getVersion(nullptr, &version), 0);
  EXPECT_EQ(version, nullptr);
  // The shipped loader class must reach the same negative answer as the raw export.
  EXPECT_FALSE(TDlEngineLoader().IsEngineInstalled(TProgramPaths::GetWebView2LoaderDllWin64Path()));
  // Every check since the variable was set is a non-fatal EXPECT, so this unset runs even after a
  // failure and the variable never reaches later tests.
  qunsetenv("QTWEBENGINEPROCESS_PATH");

  // A null out-pointer must be rejected with a non-zero result.
  EXPECT_NE(getVersion(nullptr, nullptr), 0);
  dlclose(library);
}

TEST_F(InstallTree, SampleProjectReadsBackAndIsWrittenAsTheCodecWritesIt) {
  const QString projectPath = SampleProjectPath();
  TProjectFile codec;
  TProjectFileData data;
  ASSERT_TRUE(codec.LoadFromFile(projectPath, data)) << qPrintable(codec.ErrorText());
  EXPECT_EQ(data.ID, QStringLiteral("{5B0E7C1A-3F2D-4A8B-9C61-D27E4F0A93B5}"));
  EXPECT_EQ(data.AppName, QStringLiteral("Hello Lumetra"));
  EXPECT_FALSE(data.FileVersion.isEmpty());
  EXPECT_FALSE(data.ProductVersion.isEmpty());
  EXPECT_TRUE(QFileInfo(data.IndexHtmlFilePath).isFile()) << qPrintable(data.IndexHtmlFilePath);
  // The app folder holds the app's files only; the project file lies outside it.
  EXPECT_NE(QFileInfo(data.IndexHtmlFilePath).absolutePath(),
            QFileInfo(projectPath).absolutePath());

  // The year is pinned so the written bytes match the stored sample whenever the test runs.
  TProjectFileGenerator generator = TProjectFileGenerator::FromBuildSettings();
  generator.Year = 2026;
  codec.SetGenerator(generator);
  QByteArray written;
  // Saved to memory, not to disk, so the staged sample is never overwritten. The equality below
  // requires a load-then-save round trip to be byte-identical.
  ASSERT_TRUE(codec.SaveToBytes(data, projectPath, written)) << qPrintable(codec.ErrorText());
  EXPECT_EQ(written, ReadFileBytes(projectPath));
}

// The engine installer, run with a stand-in apt-get that records its calls.
class InstallTreeInstaller : public InstallTree {
 protected:
  // Each test gets a fresh bin folder and log. The log lives in a separate folder, so it is never
  // on PATH.
  void SetUp() override {
    InstallTree::SetUp();
    FBinDir = NewTempDir(QStringLiteral("bin"));
    FLog = NewTempDir(QStringLiteral("log")) + QStringLiteral("apt-get.log");
  }
  // A stand-in apt-get that logs "<DEBIAN_FRONTEND>|<arguments>" and ends with `installExit`
  // for an install and `updateExit` for an update.
  void PutFakeAptGet(int installExit, int updateExit = 0) {
    // The case pattern pads "$*" with spaces so install and update match only as whole words: "-y
    // install pkg" becomes " -y install pkg ", which matches ' install '. Install is tested first,
    // so a call naming both exits with installExit. Any other call exits 0.
    WriteScript(
        FBinDir + QStringLiteral("apt-get"),
        QStringLiteral("printf '%s|%s\\n' \"$DEBIAN_FRONTEND\" \"$*\" >> '%1'\n"
                       "case \" $* \" in *' install '*) exit %2;; *' update '*) exit %3;; esac\n"
                       "exit 0")
            .arg(FLog)
            .arg(installExit)
            .arg(updateExit));
  }
  TProgramRun RunInstaller(const QStringList& arguments) {
    // PATH holds only FBinDir, so apt-get resolves to the script or, once it is removed, to
    // nothing.
    return RunWithPath(TProgramPaths::GetAppEdgeInstallerPath(), arguments, FBinDir);
  }
  QStringList Calls() const {
    // SkipEmptyParts drops the empty piece after the final newline, leaving one entry per apt-get
    // call.
    return QString::fromUtf8(ReadFileBytes(FLog)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  QString FBinDir;
  QString FLog;
};

TEST_F(InstallTreeInstaller, InstallsTheEnginePackagesWithoutQuestions) {
  PutFakeAptGet(0);
  const TProgramRun run = RunInstaller({QStringLiteral("/silent"), QStringLiteral("/install"),
                                        QStringLiteral("/norestart"), QStringLiteral("--other")});
  ASSERT_TRUE(run.Finished) << qPrintable(run.Err);
  EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
  const QStringList calls = Calls();
  // Exactly two calls in order: a list update, then the install.
  ASSERT_EQ(calls.size(), 2) << qPrintable(calls.join(QLatin1Char('\n')));
  EXPECT_TRUE(calls[0].startsWith(QStringLiteral("noninteractive|"))) << qPrintable(calls[0]);
  EXPECT_TRUE(calls[0].endsWith(QStringLiteral(" update"))) << qPrintable(calls[0]);
  EXPECT_TRUE(calls[1].startsWith(QStringLiteral("noninteractive|"))) << qPrintable(calls[1]);
  // The text after the first '|' is apt-get's argument list, split into words for the membership
  // checks.
  const QStringList install = calls[1].section(QLatin1Char('|'), 1).split(QLatin1Char(' '));
  EXPECT_TRUE(install.contains(QStringLiteral("install")));
  EXPECT_TRUE(install.contains(QStringLiteral("-y")));
  for (const char* package :
       {"libqt6webenginecore6", "libqt6webenginecore6-bin", "libqt6webengine6-data",
        "libqt6webenginewidgets6", "libqt6webchannel6"})
    EXPECT_TRUE(install.contains(QString::fromLatin1(package))) << package;
  // No argument reaches apt-get from the command line.
  EXPECT_FALSE(calls.join(QLatin1Char(' ')).contains(QStringLiteral("norestart")));
}

TEST_F(InstallTreeInstaller, ReportsEachFailureWithANonZeroExitCode) {
  struct TCase {
    const char* Name;
    int InstallExit;
    int UpdateExit;
    bool AptGet;
    bool Succeeds;
  };
  // A failed list update alone must not fail the installer, while a failed install or a missing
  // apt-get must.
  const TCase cases[] = {
      {"install fails", 100, 0, true, false},
      {"lists cannot be updated, the install still works", 0, 100, true, true},
      {"no apt-get at all", 0, 0, false, false},
  };
  for (const TCase& c : cases) {
    // The script is removed before every case so the "no apt-get" case sees an empty bin folder.
    // The log keeps growing across cases but is not read here.
    QFile::remove(FBinDir + QStringLiteral("apt-get"));
    if (c.AptGet) PutFakeAptGet(c.InstallExit, c.UpdateExit);
    const TProgramRun run = RunInstaller({QStringLiteral("/silent"), QStringLiteral("/install")});
    ASSERT_TRUE(run.Finished) << c.Name;
    EXPECT_EQ(run.ExitCode == 0, c.Succeeds) << c.Name << ": exit code " << run.ExitCode;
  }
}
