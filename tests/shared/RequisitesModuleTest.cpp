#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "shared/ProgramConfig.h"
#include "shared/ProgramExit.h"
#include "shared/ProgramPaths.h"
#include "shared/RequisitesModule.h"
#include "shared/SysUtils.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Shared;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::RunProgram;
using Lumetra::Tests::TestRoot;
using Lumetra::Tests::WriteFileBytes;

namespace {

// The installation files that compiling needs, in the order they are checked.
const std::function<QString()> InstallationFiles[] = {
    &TProgramPaths::GetProgramCLIPath,
    &TProgramPaths::GetAppsDefaultIcoFilePath,
    &TProgramPaths::GetProjectsIconFilePath,
    &TProgramPaths::GetAppEdgeInstallerPath,
    &TProgramPaths::GetWebView2LoaderDllWin32Path,
    &TProgramPaths::GetWebView2LoaderDllWin64Path,
    &TProgramPaths::GetLumetraIconChangerExePath,
    &TProgramPaths::GetLumetraRuntimeDllWin32Path,
    &TProgramPaths::GetLumetraRuntimeDllWin64Path,
};

// Every file below `Dir` with its content, by relative path.
QMap<QString, QByteArray> Tree(const QString& Dir) {
  QMap<QString, QByteArray> files;
  QDirIterator it(Dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.insert(QDir(Dir).relativeFilePath(path), ReadFileBytes(path));
  }
  return files;
}

// A complete installation tree made by the test, in use as the program folder.
class RequisitesModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeInstallation(NewTempDir(QStringLiteral("installation"))); }
  void MakeInstallation(const QString& ProgramDir) {
    FProgramDir = ProgramDir;
    TProgramPaths::SetProgramDirPath(FProgramDir);
    for (const auto& file : InstallationFiles) WriteFileBytes(file(), "file");
    WriteFileBytes(TProgramPaths::GetProgramI18nFile(), "[es-ES]\nYes = Sí\n");
    const QString samples = TProgramPaths::GetDefaultAppSamplesDirPath();
    WriteFileBytes(samples + QStringLiteral("Hello/index.html"), "<html>hello</html>");
    WriteFileBytes(samples + QStringLiteral("Hello/Hello.kvo"), "<App/>");
    WriteFileBytes(samples + QStringLiteral("Clock/js/clock.js"), "tick();");
  }
  void TearDown() override { TProgramPaths::SetProgramDirPath(QString()); }

  // Runs the check: the number of error events and the exit code of the stop (0: no stop).
  struct TResult {
    int Events = 0;
    int ExitCode = 0;
  };
  TResult Check() {
    TResult result;
    TRequisitesModule module;
    module.OnRequisiteError = [&](TRequisitesModule* Sender) {
      EXPECT_EQ(Sender, &module);
      ++result.Events;
    };
    try {
      module.CheckRequisites();
    } catch (const TProgramExit& exit) {
      result.ExitCode = exit.ExitCode();
    }
    return result;
  }

  static QString UserSamples() { return TProgramPaths::GetUserSamplesDirPath(); }

  QString FProgramDir;
};

TEST_F(RequisitesModuleTest, CompleteInstallationPassesAndCopiesTheSamplesOnce) {
  ASSERT_FALSE(QFileInfo::exists(UserSamples()));
  const TResult first = Check();
  EXPECT_EQ(first.Events, 0);
  EXPECT_EQ(first.ExitCode, 0);
  EXPECT_EQ(Tree(UserSamples()), Tree(TProgramPaths::GetDefaultAppSamplesDirPath()));
  // Nothing of the copy is left beside the user's folder.
  EXPECT_EQ(QDir(TProgramPaths::GetUserDocumentsFolder())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"Samples"}));

  // The next start finds the user's folder and leaves it as the user made it.
  QFile::remove(UserSamples() + QStringLiteral("Hello/index.html"));
  WriteFileBytes(UserSamples() + QStringLiteral("Mine/index.html"), "mine");
  const QMap<QString, QByteArray> edited = Tree(UserSamples());
  EXPECT_EQ(Check().Events, 0);
  EXPECT_EQ(Tree(UserSamples()), edited);

  // A folder the user deleted is copied again.
  ASSERT_TRUE(TSysUtils::DeleteDirectory(UserSamples()));
  EXPECT_EQ(Check().ExitCode, 0);
  EXPECT_EQ(Tree(UserSamples()), Tree(TProgramPaths::GetDefaultAppSamplesDirPath()));
}

TEST_F(RequisitesModuleTest, EachMissingInstallationFileStopsWithOneEvent) {
  for (size_t missing = 0; missing < std::size(InstallationFiles); ++missing) {
    const QString file = InstallationFiles[missing]();
    SCOPED_TRACE(file.toStdString());
    ASSERT_TRUE(QFile::remove(file));
    // Later files and the catalog are missing too: the first missing file is what counts.
    QFile::remove(TProgramPaths::GetProgramI18nFile());
    const TResult result = Check();
    EXPECT_EQ(result.Events, 1);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(UserSamples()));  // the samples are not looked at
  }
  // A folder of a file's name does not count as the file.
  SetUp();
  const QString runtime = TProgramPaths::GetLumetraRuntimeDllWin64Path();
  ASSERT_TRUE(QFile::remove(runtime));
  ASSERT_TRUE(QDir().mkpath(runtime));
  EXPECT_EQ(Check().ExitCode, 1);
}

TEST_F(RequisitesModuleTest, MissingCatalogStopsWithOneEvent) {
  ASSERT_TRUE(QFile::remove(TProgramPaths::GetProgramI18nFile()));
  const TResult result = Check();
  EXPECT_EQ(result.Events, 1);
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_FALSE(QFileInfo::exists(UserSamples()));
}

TEST_F(RequisitesModuleTest, SamplesThatCannotBeCopiedStopWithOneEventAndLeaveNoPartialFolder) {
  // The installation's samples are missing.
  ASSERT_TRUE(TSysUtils::DeleteDirectory(TProgramPaths::GetDefaultAppSamplesDirPath()));
  TResult result = Check();
  EXPECT_EQ(result.Events, 1);
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_FALSE(QFileInfo::exists(UserSamples()));

  // One of them cannot be copied (its copy's path would be too long for the system): the copy
  // fails part of the way, and the next start tries again instead of accepting an incomplete
  // folder.
  MakeInstallation(TestRoot() + QStringLiteral("/i/"));
  const QString source = TProgramPaths::GetDefaultAppSamplesDirPath();
  const qsizetype stagingLength =
      TProgramPaths::GetUserDocumentsFolder().size() + 24;  // ".Samples-XXXXXX/Samples/"
  ASSERT_GT(stagingLength, source.size() + 2);
  QString deep = source;
  while (deep.size() < 4094 - 201) deep += QString(200, QLatin1Char('d')) + QLatin1Char('/');
  deep += QString(4094 - deep.size(), QLatin1Char('f'));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(deep).path()));
  WriteFileBytes(deep, "deep");
  result = Check();
  EXPECT_EQ(result.Events, 1);
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_FALSE(QFileInfo::exists(UserSamples()));
  EXPECT_TRUE(QDir(TProgramPaths::GetUserDocumentsFolder())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .isEmpty());
  ASSERT_TRUE(TSysUtils::DeleteDirectory(source + QString(200, QLatin1Char('d'))));
  EXPECT_EQ(Check().ExitCode, 0);
  EXPECT_EQ(Tree(UserSamples()), Tree(source));
}

TEST_F(RequisitesModuleTest, StopsAlsoWithoutAHandler) {
  ASSERT_TRUE(QFile::remove(TProgramPaths::GetProgramCLIPath()));
  TRequisitesModule module;
  try {
    module.CheckRequisites();
    ADD_FAILURE() << "the check passed";
  } catch (const TProgramExit& exit) {
    EXPECT_EQ(exit.ExitCode(), 1);
  }
}

// A real console program whose check fails shows the error box (on standard error, as it has
// no display), ends with exit code 1, and still writes its configuration with the run counted.
TEST_F(RequisitesModuleTest, FailedCheckEndsTheRealProgramInOrderWithExitCodeOne) {
  ASSERT_TRUE(QFile::remove(TProgramPaths::GetLumetraRuntimeDllWin64Path()));
  const QString config = TProgramConfig::GetConfigFilePath();
  ASSERT_FALSE(QFileInfo::exists(config));
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const auto result =
        RunProgram(QStringLiteral(LUMETRA_I18N_FIXTURE), {FProgramDir, QStringLiteral("check")});
    ASSERT_TRUE(result.Finished);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(result.Out.isEmpty()) << result.Out.toStdString();
    EXPECT_EQ(result.Err,
              QStringLiteral(
                  "Fatal error: Ostrand Lumetra detect a problem with the program requisites and "
                  "cannot solve it. Please, reinstall Ostrand Lumetra. The program cannot continue "
                  "and must be terminated now.\n"));
    EXPECT_TRUE(ReadFileBytes(config).contains(
        QStringLiteral("<ExecCount>%1</ExecCount>").arg(run).toUtf8()));
  }
  WriteFileBytes(TProgramPaths::GetLumetraRuntimeDllWin64Path(), "file");
  const auto passed =
      RunProgram(QStringLiteral(LUMETRA_I18N_FIXTURE), {FProgramDir, QStringLiteral("check")});
  EXPECT_EQ(passed.ExitCode, 0) << passed.Err.toStdString();
  EXPECT_EQ(passed.Out, QStringLiteral("ready\n"));
  EXPECT_TRUE(QFileInfo::exists(UserSamples() + QStringLiteral("Hello/index.html")));
}

}  // namespace
