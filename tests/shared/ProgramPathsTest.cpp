/*
 * Checks how TProgramPaths builds paths below the program folder and below the user's folders. The
 * fixture points the program folder at a fresh temporary folder before each test. Afterwards it
 * clears that setting and the global ProgramConfig, so results can be compared with FProgram.
 * Installation paths are fixed suffixes of the program folder and are not created, while user
 * paths lie below the documents folder and some calls create their folders. Localised pages and
 * help files choose a language folder, each with its own rule for falling back to en-US.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "shared/SysUtils.h"
#include "shared/UserFolderError.h"
#include "support/TestSupport.h"

using namespace Lumetra::Shared;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::TestRoot;
using Lumetra::Tests::WriteFileBytes;

namespace {

class ProgramPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FProgram = NewTempDir(QStringLiteral("program"));
    TProgramPaths::SetProgramDirPath(FProgram);
  }
  void TearDown() override {
    // Tests point ProgramConfig at a local configuration that is gone by now, and resetting it
    // keeps later tests from reading a dangling pointer.
    ProgramConfig = nullptr;
    TProgramPaths::SetProgramDirPath(QString());
  }
  // Files (names ending with "/" are folders) made below a fresh program folder.
  void MakeProgramTree(const QStringList& Entries) {
    // A new folder per call keeps one table case's files out of the next. FProgram changes, so
    // expectations must read it after this call.
    FProgram = NewTempDir(QStringLiteral("program"));
    TProgramPaths::SetProgramDirPath(FProgram);
    for (const QString& entry : Entries) {
      if (entry.endsWith(QLatin1Char('/')))
        QDir().mkpath(FProgram + entry);
      else
        WriteFileBytes(FProgram + entry, "page");
    }
  }
  static QString UserFolder() {
    return TSysUtils::GetUserDocumentsDirPath() + QStringLiteral("Ostrand/Lumetra/");
  }

  QString FProgram;
};

TEST_F(ProgramPathsTest, ProgramFolderIsTheExecutablesFolder) {
  TProgramPaths::SetProgramDirPath(QString());
  // applicationDirPath has no trailing separator, and the program folder path gets one.
  EXPECT_EQ(TProgramPaths::GetProgramDirPath(),
            QCoreApplication::applicationDirPath() + QLatin1Char('/'));
  TProgramPaths::SetProgramDirPath(QStringLiteral("/opt/lumetra"));
  EXPECT_EQ(TProgramPaths::GetProgramCLIPath(), QStringLiteral("/opt/lumetra/LumetraCLI.exe"));
}

TEST_F(ProgramPathsTest, InstallationTree) {
  const std::pair<std::function<QString()>, const char*> cases[] = {
      {&TProgramPaths::GetProgramCLIPath, "LumetraCLI.exe"},
      {&TProgramPaths::GetLumetraIconChangerExePath, "Binaries/Win32/LumetraIcon.exe"},
      {&TProgramPaths::GetLumetraRuntimeDllWin32Path, "Binaries/Win32/LumetraRuntime.dll"},
      {&TProgramPaths::GetLumetraRuntimeDllWin64Path, "Binaries/Win64/LumetraRuntime.dll"},
      {&TProgramPaths::GetWebView2LoaderDllWin32Path, "Binaries/Win32/WebView2Loader.dll"},
      {&TProgramPaths::GetWebView2LoaderDllWin64Path, "Binaries/Win64/WebView2Loader.dll"},
      {&TProgramPaths::GetAppEdgeInstallerPath, "Binaries/Win32/WebView2Installer.exe"},
      {&TProgramPaths::GetSSLLibrariesPath, "Binaries/Win64/"},
      {&TProgramPaths::GetI18nDirPath, "I18n/"},
      {&TProgramPaths::GetProgramI18nFile, "I18n/Lumetra.i18n"},
      {&TProgramPaths::GetI18nEditorPath, "Binaries/I18nEditor/i18nEditor.exe"},
      {&TProgramPaths::GetDefaultAppSamplesDirPath, "Samples/"},
      {&TProgramPaths::GetProgramHistoryPath, "Documents/History.txt"},
      {&TProgramPaths::GetProgramLicensePath, "Documents/License.txt"},
      {&TProgramPaths::GetAppsDefaultIcoFilePath, "Images/Apps.ico"},
      {&TProgramPaths::GetProjectsIconFilePath, "Images/Projects.ico"},
  };
  for (const auto& [function, relative] : cases) {
    SCOPED_TRACE(relative);
    EXPECT_EQ(function(), FProgram + QString::fromLatin1(relative));
    // These getters only compose paths, so nothing is created in the fresh program folder.
    EXPECT_FALSE(QFileInfo::exists(FProgram + QString::fromLatin1(relative)));
  }
}

TEST_F(ProgramPathsTest, UserFolders) {
  // Each case deletes a folder below the documents folder, so the test stops unless that folder
  // lies below the test root.
  ASSERT_TRUE(UserFolder().startsWith(TestRoot()));
  struct TCase {
    std::function<QString()> Function;
    QString Expected;
    bool Exists;      // whether the result exists after the call
    QString Created;  // a folder the call creates, or empty
  };
  const QString u = UserFolder();
  const QString local = TSysUtils::GetLocalAppDataDirPath() + QStringLiteral("Ostrand/Lumetra/");
  // Exists false with a Created folder means the call makes the parent folder but not the result
  // itself. The path below the local app data folder neither exists afterwards nor causes a folder
  // to be made.
  const TCase cases[] = {
      {&TProgramPaths::GetUserDocumentsFolder, u, true, u},
      {&TProgramPaths::GetUserConfigDir, u + "Config/", true, u},
      {&TProgramPaths::GetUserTempDir, u + "Temp/", true, u},
      {&TProgramPaths::GetAppDataLayoutsDir, u + "Layouts/", true, u},
      {&TProgramPaths::GetUserSamplesDirPath, u + "Samples/", false, u},
      {&TProgramPaths::GetCustomColorsIniFilePath, u + "Config/Colors.ini", false, u + "Config/"},
      {&TProgramPaths::GetLocalAppDataDirPathForEdgeWebView, local, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected.toStdString());
    // The whole tree is removed before each case, so any folder found afterwards was made by that
    // single call.
    QDir(TSysUtils::GetUserDocumentsDirPath() + QStringLiteral("Ostrand")).removeRecursively();
    EXPECT_EQ(c.Function(), c.Expected);
    EXPECT_EQ(QFileInfo::exists(c.Expected), c.Exists);
    if (!c.Created.isEmpty()) {
      EXPECT_TRUE(QFileInfo(c.Created).isDir());
    }
  }
}

// A container started with a user id of its own: HOME is "/" and the user database has no
// entry for the id. The user folders cannot be determined then, and every user path stops
// with its error instead of naming a folder relative to the current one (where the
// configuration, the samples and the compile's archives would land).
TEST_F(ProgramPathsTest, UserFoldersThatCannotBeDeterminedStopInsteadOfBecomingRelative) {
  // Switching to an id without an account needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "running a check as a user without an account needs root";
  // Counts up from an arbitrary id until getpwuid finds no entry, so the id really has no account.
  uid_t uid = 54321;
  while (::getpwuid(uid)) ++uid;
  // The death test runs check in a child, and the threadsafe style starts that child by
  // re-executing the test binary rather than forking the current process, so the dropped ids never
  // reach this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto check = [uid] {
    qputenv("HOME", "/");
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) qunsetenv(variable);
    // The group must change first, since once setuid drops root, setgid is no longer permitted.
    // Exit code 90 cannot be mistaken for a count of at most seven failures.
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) std::_Exit(90);
    int failures = 0;
    for (const auto& function :
         {&TProgramPaths::GetUserDocumentsFolder, &TProgramPaths::GetUserConfigDir,
          &TProgramPaths::GetUserTempDir, &TProgramPaths::GetAppDataLayoutsDir,
          &TProgramPaths::GetUserSamplesDirPath, &TProgramPaths::GetCustomColorsIniFilePath,
          &TProgramPaths::GetLocalAppDataDirPathForEdgeWebView}) {
      try {
        // Any path returned counts as a failure and is printed, so the child's output shows what
        // was named.
        const QString path = function();
        std::fprintf(stderr, "not stopped: \"%s\"\n", path.toLocal8Bit().constData());
        ++failures;
      } catch (const TUserFolderError& error) {
        // Only a TUserFolderError with this wording passes. Any other exception escapes check, and
        // then the child cannot exit with 0.
        if (!error.Message().contains(QStringLiteral("cannot be determined"))) ++failures;
      }
    }
    // _Exit skips static destructors and atexit handlers in the child. The status is the number of
    // getters that named a path or gave the wrong message, so 0 means all seven stopped as
    // expected.
    std::_Exit(failures);
  };
  EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ProgramPathsTest, TempFolderComesBackAfterDeletion) {
  const QString temp = TProgramPaths::GetUserTempDir();
  ASSERT_TRUE(QDir(temp).removeRecursively());
  // A later call gives the same path and makes the folder again.
  EXPECT_EQ(TProgramPaths::GetUserTempDir(), temp);
  EXPECT_TRUE(QFileInfo(temp).isDir());
}

TEST_F(ProgramPathsTest, LocalisedPages) {
  struct TCase {
    const char* Name;
    QStringList Tree;
    QString Language;
    std::function<QString()> Function;
    QString Expected;
  };
  // A language folder counts only when it holds index.html; otherwise en-US/index.html is returned
  // without checking that it exists. An empty language first tries the page directly in the
  // section folder, so no empty folder level appears in the path.
  const TCase cases[] = {
      {"language page present",
       {"Welcome/de-DE/index.html", "Welcome/en-US/index.html"},
       "de-DE",
       &TProgramPaths::GetWelcomeIndexHtml,
       "Welcome/de-DE/index.html"},
      {"language folder without index.html",
       {"Welcome/de-DE/other.html", "Welcome/en-US/index.html"},
       "de-DE",
       &TProgramPaths::GetWelcomeIndexHtml,
       "Welcome/en-US/index.html"},
      {"fallback even when en-US is missing too",
       {},
       "de-DE",
       &TProgramPaths::GetAboutIndexHtml,
       "About/en-US/index.html"},
      {"empty language: no empty folder level",
       {"Welcome/index.html"},
       "",
       &TProgramPaths::GetWelcomeIndexHtml,
       "Welcome/index.html"},
      {"empty language without a page",
       {"Welcome/en-US/index.html"},
       "",
       &TProgramPaths::GetWelcomeIndexHtml,
       "Welcome/en-US/index.html"},
      {"about page",
       {"About/fr-FR/index.html"},
       "fr-FR",
       &TProgramPaths::GetAboutIndexHtml,
       "About/fr-FR/index.html"},
      {"chat page",
       {"AITools/Chat/es-ES/index.html"},
       "es-ES",
       &TProgramPaths::GetAIToolsChatIndexHtml,
       "AITools/Chat/es-ES/index.html"},
      {"chat page fallback",
       {"AITools/Chat/es-ES/"},
       "es-ES",
       &TProgramPaths::GetAIToolsChatIndexHtml,
       "AITools/Chat/en-US/index.html"},
  };
  TProgramConfig config;
  ProgramConfig = &config;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeProgramTree(c.Tree);
    config.GUI->Language = c.Language;
    // FProgram is read after MakeProgramTree replaced it, so it names this case's folder.
    EXPECT_EQ(c.Function(), FProgram + c.Expected);
  }
}

TEST_F(ProgramPathsTest, LanguageChangeIsSeenByTheNextCall) {
  MakeProgramTree({"Welcome/de-DE/index.html", "Welcome/fr-FR/index.html"});
  // Without a configuration (outside the program's lifetime) its default language holds.
  EXPECT_EQ(TProgramPaths::GetWelcomeIndexHtml(), FProgram + "Welcome/en-US/index.html");
  TProgramConfig config;
  ProgramConfig = &config;
  config.GUI->Language = QStringLiteral("de-DE");
  // The language is read again at each call, so a change takes effect on the next call.
  EXPECT_EQ(TProgramPaths::GetWelcomeIndexHtml(), FProgram + "Welcome/de-DE/index.html");
  config.GUI->Language = QStringLiteral("fr-FR");
  EXPECT_EQ(TProgramPaths::GetWelcomeIndexHtml(), FProgram + "Welcome/fr-FR/index.html");
}

TEST_F(ProgramPathsTest, HelpFiles) {
  struct TCase {
    const char* Name;
    QStringList Tree;
    QString Language;
    QString Topic;
    QString Expected;
  };
  // Unlike the pages, the help file takes the language folder whenever it exists as a folder, even
  // without the topic, and a file of that name does not count. An empty topic gives the folder
  // itself with its separator. An empty language uses Help/ when that exists, and en-US otherwise.
  const TCase cases[] = {
      {"language folder lacking the topic",
       {"Help/de-DE/", "Help/en-US/topic.html"},
       "de-DE",
       "topic.html",
       "Help/de-DE/topic.html"},
      {"missing language folder", {"Help/en-US/"}, "xx-XX", "topic.html", "Help/en-US/topic.html"},
      {"fallback even when en-US is missing too",
       {},
       "de-DE",
       "topic.html",
       "Help/en-US/topic.html"},
      {"a file is no language folder", {"Help/de-DE"}, "de-DE", "t.html", "Help/en-US/t.html"},
      {"empty topic", {"Help/de-DE/"}, "de-DE", "", "Help/de-DE/"},
      {"empty language tests the help folder itself",
       {"Help/"},
       "",
       "topic.html",
       "Help/topic.html"},
      {"empty language without a help folder", {}, "", "topic.html", "Help/en-US/topic.html"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeProgramTree(c.Tree);
    EXPECT_EQ(TProgramPaths::GetProgramHelpFilePath(c.Language, c.Topic), FProgram + c.Expected);
  }
}

}  // namespace
