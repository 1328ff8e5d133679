// The start-up of a compiled app, run in the test process on apps made here: every stop with
// what the user sees, the local folder, the loader, the environment and the installer.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "browser/AppArchive.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "platform/instance/InstanceLock.h"
#include "platform/styles/StyleManager.h"
#include "runtime/AppPreload.h"
#include "runtime/ExeZipLoader.h"
#include "runtime/InstanceServerThread.h"
#include "runtime/RequirePasswordForm.h"
#include "runtime/SecondWindowVerifier.h"
#include "shared/PasswordVerifier.h"

#include <QLineEdit>
#include <QTest>
#include "runtime/RuntimeStartupFixture.h"
#include "shared/DefaultBrowserArguments.h"
#include "shared/ProgramExit.h"
#include "shared/SysUtils.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Runtime;
using namespace Lumetra::Tests;
using Lumetra::Platform::TMessageKind;
using Lumetra::Shared::TAppSettings;

namespace {

// The exact texts the start-up shows; tests compare whole strings, so wording changes must be made
// here as well.
const QString NotValid = QStringLiteral("This is not a valid Windows application.");
const QString RuntimeRequired = QStringLiteral(
    "The Microsoft WebView2 runtime is required to run this application. This application "
    "cannot continue and will be closed now.");
const QString CannotContinue =
    QStringLiteral("This application cannot continue and will be closed now.");
const QString InstallCancelled = QStringLiteral(
    "You cancel the installation of Microsoft WebView2 runtime, This application cannot "
    "continue and will be closed now.");

// Result of one start. `Stopped` is true when the loader ended by throwing `TProgramExit`, with
// that exit code. A start that returns normally keeps `ExitCode` at -1, which the password test
// checks.
struct TStart {
  bool Stopped = false;
  int ExitCode = -1;
};

class ExeZipLoaderTest : public ::testing::Test {
 protected:
  // Frees whatever the last start left in the app state, so the next test begins from a fresh
  // state.
  void TearDown() override { FreeAppState(); }

  // Fills in the build, program path and arguments the loader reads from the app state, then runs
  // it. A program exit is how the loader stops, so it is caught and reported rather than failing
  // the test.
  TStart Start(const QString& Exe, const QStringList& Arguments = {}) {
    TAppState& state = AppState();
    state.Build = Win64Build;
    state.ProgramFilePath = Exe;
    state.Arguments = Arguments;
    try {
      LoadAppFromExe();
      return {};
    } catch (const Lumetra::Shared::TProgramExit& Exit) {
      return {true, Exit.ExitCode()};
    }
  }
  // Builds an executable with an archive of the given content appended, then starts it.
  TStart Start(const TAppArchiveContent& Content, const QStringList& Arguments = {}) {
    return Start(MakeAppExecutable(MakeArchive(Content.Entries())), Arguments);
  }

  // Paths the loader is expected to use: the local app data folder, a folder named after the
  // default ID, and that folder's Win64 data folder.
  static QString LocalAppData() { return Lumetra::Shared::TSysUtils::GetLocalAppDataDirPath(); }
  static QString LocalDir() { return LocalAppData() + DefaultAppSettings().ID + "/"; }
  static QString DataDir() { return LocalDir() + "Win64/"; }

  // Asserts that exactly one dialog was shown: an error with the "Error" caption and a single
  // Accept button.
  void ExpectErrorDialog(const QString& Text) {
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Text, Text);
    EXPECT_EQ(Dialogs.Shown[0].Caption, "Error");
    EXPECT_EQ(Dialogs.Shown[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Dialogs.Shown[0].Buttons, QStringList{"Accept"});
  }

  // Holds the dialogs shown and the answers queued for them.
  TRecordingDialogs Dialogs;
  // Records the programs started and the programs run elevated.
  TRecordingShell Shell;
};

TEST_F(ExeZipLoaderTest, AProgramWithoutArchiveShowsNotValidAndStops) {
  struct TCase {
    const char* Name;
    QByteArray Appended;
  };
  for (const TCase& c :
       {TCase{"nothing appended", {}}, TCase{"bytes that are no archive", "not a zip"}}) {
    SCOPED_TRACE(c.Name);
    Dialogs.Shown.clear();
    // Missing or unreadable archive bytes end the start with exit code 0 after the error dialog.
    const TStart start = Start(MakeAppExecutable(c.Appended));
    EXPECT_TRUE(start.Stopped);
    EXPECT_EQ(start.ExitCode, 0);
    ExpectErrorDialog(NotValid);
    FreeAppState();
  }
  // Neither case created the app's local folder.
  EXPECT_FALSE(QFileInfo::exists(LocalAppData() + DefaultAppSettings().ID));
}

// A missing identity, or an ID that cannot safely name a folder, ends the start silently and
// touches nothing on disk.
TEST_F(ExeZipLoaderTest, MissingOrUnsafeIdentityStopsSilently) {
  struct TCase {
    const char* Name;
    std::function<void(TAppSettings&)> Change;
  };
  const std::vector<TCase> cases = {
      {"empty ID", [](TAppSettings& s) { s.ID.clear(); }},
      {"empty Name", [](TAppSettings& s) { s.Name.clear(); }},
      {"empty DirName", [](TAppSettings& s) { s.DirName.clear(); }},
      {"ID ..", [](TAppSettings& s) { s.ID = ".."; }},
      {"ID .", [](TAppSettings& s) { s.ID = "."; }},
      {"ID with a slash", [](TAppSettings& s) { s.ID = "a/../../x"; }},
      {"ID with a blank", [](TAppSettings& s) { s.ID = "my app"; }},
      {"ID with a backslash", [](TAppSettings& s) { s.ID = "..\\x"; }},
      {"ID with a non-ASCII letter",
       [](TAppSettings& s) { s.ID = QString::fromUtf8("caf\u00e9"); }},
  };
  // The listing is taken beforehand, so the end can show that no entry was added anywhere under
  // local app data.
  const QStringList before =
      QDir(LocalAppData()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppArchiveContent content;
    c.Change(content.Settings);
    const TStart start = Start(content);
    EXPECT_TRUE(start.Stopped);
    EXPECT_EQ(start.ExitCode, 0);
    EXPECT_TRUE(Dialogs.Shown.empty());
    FreeAppState();
  }
  // No entry kvo.ini at all: the same silent end.
  TAppArchiveContent noIni;
  noIni.Ini = QByteArray();
  TEntries entries = noIni.Entries();
  // Only the settings entry is removed and all others stay, so the missing ini alone causes the
  // stop.
  std::erase_if(entries, [](const auto& e) { return e.first == "kvo.ini"; });
  EXPECT_TRUE(Start(MakeAppExecutable(MakeArchive(entries))).Stopped);
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ(QDir(LocalAppData()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(ExeZipLoaderTest, SafeIdsAreAccepted) {
  // Braces, hyphens, underscores and dots are accepted, even "...". Empty text, "." and "..", and
  // any slash, blank, backslash, colon or line break are refused.
  for (const char* id : {"{6F1C2B9A-0D4E-4C1B-9A77-3E5D2F8B1C40}", "my_app.v2", "A-b_9", "..."})
    EXPECT_TRUE(IsSafeAppID(QString::fromLatin1(id))) << id;
  for (const char* id : {"", ".", "..", "a/b", "a b", "a\\b", "a:b", "a\nb"})
    EXPECT_FALSE(IsSafeAppID(QString::fromLatin1(id))) << id;
}

TEST_F(ExeZipLoaderTest, AStartWithTheEngineSetsTheWholeState) {
  // The scripted loader here reports the engine as present.
  TScriptedEngineLoader engine({true});
  TAppArchiveContent content;
  content.Settings.IndexHtml = "Start.html";
  const TStart start = Start(content);
  ASSERT_FALSE(start.Stopped);
  EXPECT_TRUE(Dialogs.Shown.empty());
  const TAppState& state = AppState();
  EXPECT_EQ(state.AppID, content.Settings.ID);
  EXPECT_EQ(state.AppName, "Test App");
  EXPECT_EQ(state.AppDirName, "myapp");
  EXPECT_EQ(state.AppIndexHtml, "Start.html");
  EXPECT_EQ(state.AppLocalDir, LocalDir());
  EXPECT_EQ(state.AppDataDir, DataDir());
  // The loader is written into the data folder under the 64-bit entry name, byte for byte as in
  // the archive.
  EXPECT_EQ(state.LoaderPath, DataDir() + LoaderEntry64);
  EXPECT_EQ(ReadFileBytes(state.LoaderPath), *content.Loader);
  // Once by the engine check, once by the engine loader as it starts.
  EXPECT_EQ(engine.Asked, (QStringList{state.LoaderPath, state.LoaderPath}));
  // The archive stays open in the app state after the start, so the app's pages can be read from
  // it later.
  ASSERT_TRUE(state.AppZip);
  QByteArray page;
  EXPECT_EQ(state.AppZip->Extract("MYAPP/index.html", page),
            Lumetra::Browser::TAppArchiveResult::Success);
  // The engine is pointed at the data folder through the environment.
  EXPECT_EQ(qgetenv("WEBVIEW2_USER_DATA_FOLDER"), DataDir().toUtf8());
  // No installer is written when the engine is present.
  EXPECT_FALSE(QFileInfo::exists(LocalDir() + InstallerEntry));
}

TEST_F(ExeZipLoaderTest, TheWin32BuildUsesItsOwnSubfolderAndLoader) {
  TScriptedEngineLoader engine({true});
  TAppArchiveContent content;
  content.Extra.emplace_back("WebView2LoaderWin32.dll", QByteArray("loader 32"));
  // The build is set directly because `Start` always sets the 64-bit one, and it must be set
  // before `LoadAppFromExe` runs.
  AppState().Build = Win32Build;
  TAppState& state = AppState();
  state.ProgramFilePath = MakeAppExecutable(MakeArchive(content.Entries()));
  ASSERT_NO_THROW(LoadAppFromExe());
  EXPECT_EQ(state.AppDataDir, LocalDir() + "Win32/");
  // The 32-bit loader is written under its own entry name into the Win32 subfolder.
  EXPECT_EQ(ReadFileBytes(LocalDir() + "Win32/WebView2LoaderWin32.dll"), "loader 32");
}

TEST_F(ExeZipLoaderTest, BrowserArgumentsReplaceTheDefaultUnlessBlank) {
  TScriptedEngineLoader engine({true});
  struct TCase {
    QString Stored;
    QString Expected;
  };
  const QString defaults = Lumetra::Shared::DefaultBrowserArguments;
  // Empty or whitespace-only stored text falls back to the defaults; any other text is used as it
  // is, its blanks kept.
  for (const TCase& c : {TCase{"", defaults}, TCase{"   \t ", defaults},
                         TCase{" --disable-gpu ", " --disable-gpu "}}) {
    SCOPED_TRACE(c.Stored.toStdString());
    // Set beforehand so the checks show that the start clears these two variables whatever they
    // held.
    qputenv("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "/somewhere");
    qputenv("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1");
    TAppArchiveContent content;
    content.Settings.WebviewArguments = c.Stored;
    ASSERT_FALSE(Start(content).Stopped);
    EXPECT_EQ(qEnvironmentVariable("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"), c.Expected);
    EXPECT_FALSE(qEnvironmentVariableIsSet("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"));
    FreeAppState();
  }
}

// The loader file is reused while it matches the archive's and written afresh otherwise.
TEST_F(ExeZipLoaderTest, TheLoaderIsExtractedWhenMissingOrDifferent) {
  TScriptedEngineLoader engine({true});
  TAppArchiveContent content;
  const QString exe = MakeAppExecutable(MakeArchive(content.Entries()));
  const QString loader = DataDir() + LoaderEntry64;
  ASSERT_FALSE(Start(exe).Stopped);
  FreeAppState();
  // The first start wrote the loader, and its time is the reference for the checks that follow.
  const QDateTime written = QFileInfo(loader).lastModified();
  // Reused unchanged.
  {
    QFile file(loader);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Backdating by 100 seconds makes a rewrite show as a changed time even when it happens within
    // the same second.
    ASSERT_TRUE(file.setFileTime(written.addSecs(-100), QFileDevice::FileModificationTime));
  }
  ASSERT_FALSE(Start(exe).Stopped);
  FreeAppState();
  // The unchanged time shows that a matching loader was left untouched.
  EXPECT_EQ(QFileInfo(loader).lastModified(), written.addSecs(-100));
  // Three cases: the file missing, and two contents that differ from the archive's.
  for (const QByteArray& damage :
       {QByteArray(), QByteArray("loader libr"), QByteArray("other loader 123")}) {
    SCOPED_TRACE(damage.toStdString());
    if (damage.isEmpty())
      QFile::remove(loader);
    else
      WriteFileBytes(loader, damage);
    ASSERT_FALSE(Start(exe).Stopped);
    FreeAppState();
    EXPECT_EQ(ReadFileBytes(loader), *content.Loader);
  }
  // A link in the loader's place is replaced by the loader; the file it led to is not written.
  const QString elsewhere = NewTempDir(QStringLiteral("elsewhere")) + QStringLiteral("library.so");
  WriteFileBytes(elsewhere, "someone else's library");
  QFile::remove(loader);
  // A symbolic link now sits where the loader goes and points at another file.
  ASSERT_TRUE(QFile::link(elsewhere, loader));
  ASSERT_FALSE(Start(exe).Stopped);
  FreeAppState();
  // The start replaced the link itself with a real file instead of writing through it.
  EXPECT_FALSE(QFileInfo(loader).isSymLink());
  EXPECT_EQ(ReadFileBytes(loader), *content.Loader);
  EXPECT_EQ(ReadFileBytes(elsewhere), "someone else's library");
}

// The program's early read hands over the loader of the file and build it was made for, once;
// a start of another file or build, or after a read that found nothing, reads its own.
TEST_F(ExeZipLoaderTest, TheEarlyReadGivesTheLoaderOfItsOwnFileAndBuildOnly) {
  TScriptedEngineLoader engine({true});
  TAppArchiveContent own;
  own.Loader = QByteArray("the app's own loader");
  own.Extra.emplace_back("WebView2LoaderWin32.dll", QByteArray("the app's 32-bit loader"));
  TAppArchiveContent other;
  other.Loader = QByteArray("another app's loader");
  const QString exe = MakeAppExecutable(MakeArchive(own.Entries()));
  const QString link = NewTempDir(QStringLiteral("link")) + QStringLiteral("app");
  ASSERT_TRUE(QFile::link(exe, link));
  struct TCase {
    const char* Name;
    QString ReadFrom;
    TRuntimeBuild Build;
    std::optional<QByteArray> Handed;
  };
  const TCase cases[] = {
      {"its own file", exe, Win64Build, own.Loader},
      {"its own file through a link", link, Win64Build, own.Loader},
      {"another app's file", MakeAppExecutable(MakeArchive(other.Entries())), Win64Build, {}},
      {"another build's entry", exe, Win32Build, {}},
      {"a file without archive", MakeAppExecutable("not a zip"), Win64Build, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      TAppPreload preload(c.Build, c.ReadFrom);
      // The loader is handed over only when the preload was read from this executable for this
      // build, and only once; the second call gets nothing.
      EXPECT_EQ(preload.TakeLoader(exe, QLatin1String(LoaderEntry64)), c.Handed);
      EXPECT_EQ(preload.TakeLoader(exe, QLatin1String(LoaderEntry64)), std::nullopt);
    }
    // Removing the written loader forces the start to write it again, so the check after it shows
    // the bytes used, whether from the preload or from the start's own read.
    QFile::remove(DataDir() + LoaderEntry64);
    TAppPreload preload(c.Build, c.ReadFrom);
    AppState().Preload = &preload;
    ASSERT_FALSE(Start(exe).Stopped);
    EXPECT_EQ(ReadFileBytes(DataDir() + LoaderEntry64), *own.Loader);
    FreeAppState();
    // Freeing the state clears its pointer to the preload, which is a local that is about to go
    // out of scope.
    EXPECT_EQ(AppState().Preload, nullptr);
  }
  QDir(LocalDir()).removeRecursively();
}

TEST_F(ExeZipLoaderTest, AMissingLoaderEntryIsAnOrderlyStop) {
  TScriptedEngineLoader engine({true});
  TAppArchiveContent content;
  content.Loader.reset();
  const TStart start = Start(content);
  EXPECT_TRUE(start.Stopped);
  EXPECT_EQ(start.ExitCode, 0);
  ExpectErrorDialog(NotValid);
  // The engine is never asked, so the loader entry is checked before the engine is.
  EXPECT_TRUE(engine.Asked.isEmpty());
}

TEST_F(ExeZipLoaderTest, EngineMissingWithoutInstallerShowsMessage6) {
  TScriptedEngineLoader engine({false});
  TAppArchiveContent content;
  content.Settings.EdgeInstaller = false;
  const TStart start = Start(content);
  EXPECT_TRUE(start.Stopped);
  EXPECT_EQ(start.ExitCode, 0);
  ExpectErrorDialog(RuntimeRequired);
  // With the installer turned off in the settings, nothing is run elevated.
  EXPECT_TRUE(Shell.Elevated.empty());
}

// Declining or a failed installation removes only what this start made: a local folder that
// held the browser data of earlier runs stays with everything in it.
TEST_F(ExeZipLoaderTest, DecliningOrAFailedInstallationKeepsEarlierData) {
  struct TCase {
    const char* Name;
    bool EarlierRun;
    QString Answer;  // the button pressed; empty: the close box
    QString Message;
    bool Accept() const { return Answer == "Accept"; }
  };
  for (const TCase& c : {TCase{"declined, first run", false, "Cancel", CannotContinue},
                         TCase{"closed, earlier data", true, "", CannotContinue},
                         TCase{"declined, earlier data", true, "Cancel", CannotContinue},
                         TCase{"failed, first run", false, "Accept", InstallCancelled},
                         TCase{"failed, earlier data", true, "Accept", InstallCancelled}}) {
    SCOPED_TRACE(c.Name);
    // Each case begins without the app's local folder.
    Lumetra::Shared::TSysUtils::DeleteDirectory(LocalDir());
    // A file under the data folder, as an earlier run's browser data would leave it.
    const QString earlierData = DataDir() + "Default/Local Storage/leveldb/000003.log";
    if (c.EarlierRun) WriteFileBytes(earlierData, "the app's data");
    TScriptedEngineLoader engine({false});
    Dialogs.Shown.clear();
    // The queued answer is the button pressed on the confirmation; an empty answer means the close
    // box.
    Dialogs.Answers = {c.Answer};
    Shell.Elevated.clear();
    const TStart start = Start(TAppArchiveContent());
    EXPECT_TRUE(start.Stopped);
    EXPECT_EQ(start.ExitCode, 0);
    ASSERT_EQ(Dialogs.Shown.size(), 2u);
    EXPECT_EQ(Dialogs.Shown[0].Kind, TMessageKind::Confirmation);
    EXPECT_EQ(Dialogs.Shown[0].Caption, "Confirm");
    EXPECT_EQ(Dialogs.Shown[0].Buttons, (QStringList{"Accept", "Cancel"}));
    EXPECT_TRUE(Dialogs.Shown[0].Text.endsWith("Do you want to install it now?"));
    EXPECT_EQ(Dialogs.Shown[1].Text, c.Message);
    EXPECT_EQ(Dialogs.Shown[1].Kind, TMessageKind::Error);
    // The installer is run elevated only after Accept. Because the loader still reports the engine
    // as missing afterwards, that installation counts as failed.
    EXPECT_EQ(Shell.Elevated.size(), c.Accept() ? 1u : 0u);
    EXPECT_FALSE(QFileInfo::exists(LocalDir() + InstallerEntry));
    EXPECT_TRUE(Shell.Started.empty());
    // With earlier data the folder, the data and even the loader are kept; on a first run the
    // whole local folder is removed.
    if (c.EarlierRun) {
      EXPECT_EQ(ReadFileBytes(earlierData), "the app's data");
      EXPECT_TRUE(QFileInfo::exists(DataDir() + LoaderEntry64));
    } else {
      EXPECT_FALSE(QFileInfo::exists(LocalDir()));
    }
    FreeAppState();
  }
}

// Accepting runs the installer of the app's own archive, written afresh over whatever lay at
// its place, elevated with "/silent /install"; once the engine is there the installer is
// deleted and the app starts anew without arguments.
TEST_F(ExeZipLoaderTest, ASuccessfulInstallationRestartsTheApp) {
  // The first check finds no engine; the check after the installation finds it.
  TScriptedEngineLoader engine({false, true});
  TAppArchiveContent content;
  // A file already lies where the installer goes; it must be overwritten by the archive's
  // installer before anything runs.
  WriteFileBytes(LocalDir() + InstallerEntry, "#!/bin/sh\necho planted\n");
  Dialogs.Answers = {"Accept"};
  const QString exe = MakeAppExecutable(MakeArchive(content.Entries()));
  const TStart start = Start(exe, {"ignored", "arguments", "here"});
  EXPECT_TRUE(start.Stopped);
  EXPECT_EQ(start.ExitCode, 0);
  ASSERT_EQ(Dialogs.Shown.size(), 1u);  // only the question
  ASSERT_EQ(Shell.Elevated.size(), 1u);
  EXPECT_EQ(Shell.Elevated[0].Program, LocalDir() + InstallerEntry);
  EXPECT_EQ(Shell.Elevated[0].Arguments, (QStringList{"/silent", "/install"}));
  // The content recorded at elevation is the archive's installer, not the file planted before the
  // start.
  EXPECT_EQ(Shell.Elevated[0].Content, *content.Installer);
  EXPECT_FALSE(QFileInfo::exists(LocalDir() + InstallerEntry));
  ASSERT_EQ(Shell.Started.size(), 1u);
  EXPECT_EQ(Shell.Started[0].Program, exe);
  // The restart is the same executable, and none of the arguments given to this start are passed
  // on.
  EXPECT_TRUE(Shell.Started[0].Arguments.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(DataDir() + LoaderEntry64));
}

TEST_F(ExeZipLoaderTest, AMissingInstallerEntryIsAnOrderlyStop) {
  TScriptedEngineLoader engine({false});
  TAppArchiveContent content;
  content.Installer.reset();
  Dialogs.Answers = {"Accept"};
  const TStart start = Start(content);
  EXPECT_TRUE(start.Stopped);
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  // Without an installer entry, Accept leads to the not-valid error; nothing is run elevated and
  // the local folder is removed.
  EXPECT_EQ(Dialogs.Shown[1].Text, NotValid);
  EXPECT_TRUE(Shell.Elevated.empty());
  EXPECT_FALSE(QFileInfo::exists(LocalDir()));
}

// Only the exact name "Windows" skips the style manager: a name differing in letter case is
// handed to it (and so brings the system look back over a style in use), an unknown name is
// reported and the start goes on.
TEST_F(ExeZipLoaderTest, TheThemeGoesToTheStyleManagerUnlessExactlyWindows) {
  TRecordingMessageDialogs messages;
  TScriptedEngineLoader engine({true});
  // The first known style name, used as a name the manager certainly knows.
  const QString style = Lumetra::Platform::TStyleManager::StyleNames().first();
  struct TCase {
    QString Theme;
    QString ActiveAfter;
    int Messages;
  };
  // The active style carries from one case to the next, so the order matters. "Windows" keeps the
  // style active from case one. "windows" activates "Windows". The upper-cased name brings the
  // first style back. The unknown name shows one message and changes nothing.
  for (const TCase& c :
       {TCase{style, style, 0}, TCase{"Windows", style, 0}, TCase{"windows", "Windows", 0},
        TCase{style.toUpper(), style, 0}, TCase{"No Such Style", style, 1}}) {
    SCOPED_TRACE(c.Theme.toStdString());
    messages.Shown.clear();
    TAppArchiveContent content;
    content.Settings.Theme = c.Theme;
    EXPECT_FALSE(Start(content).Stopped);
    EXPECT_EQ(Lumetra::Platform::TStyleManager::ActiveStyleName(), c.ActiveAfter);
    EXPECT_EQ(messages.Texts().size(), c.Messages);
    FreeAppState();
  }
}

TEST_F(ExeZipLoaderTest, SecondWindowCommandLine) {
  const QString id = DefaultAppSettings().ID;
  // A second-window line is exactly two arguments whose first equals the ID, letter case included.
  EXPECT_TRUE(IsSecondWindowStart({id, "file:///page.html"}, id));
  EXPECT_FALSE(IsSecondWindowStart({id}, id));
  EXPECT_FALSE(IsSecondWindowStart({id, "file:///page.html", "x"}, id));
  EXPECT_FALSE(IsSecondWindowStart({"other", "file:///page.html"}, id));
  EXPECT_FALSE(IsSecondWindowStart({id.toLower(), "file:///page.html"}, id));
}

// Types `Text` into every password prompt and gives up (closes it) when that does not open it.
class TPasswordTyping {
 public:
  explicit TPasswordTyping(QString Text) : FText(std::move(Text)) {
    // Replaces the modal loop of every form. Anything but the password prompt fails the test and
    // is cancelled.
    Lumetra::Shared::TForm::SetModalRunner([this](Lumetra::Shared::TForm& Form) {
      auto* prompt = qobject_cast<TRequirePasswordForm*>(&Form);
      EXPECT_NE(prompt, nullptr);
      if (!prompt) return Lumetra::Shared::TModalResult::Cancel;
      Titles << prompt->windowTitle();
      // The prompt is shown so that key clicks reach its edit field.
      prompt->show();
      // No Enter is pressed. The test expects typing alone to accept the right password, even with
      // a key typed after it, and the runner reports Cancel otherwise.
      QTest::keyClicks(prompt->PasswordEdit, FText);
      return prompt->ModalResult() == Lumetra::Shared::TModalResult::Ok
                 ? Lumetra::Shared::TModalResult::Ok
                 : Lumetra::Shared::TModalResult::Cancel;
    });
  }
  // Restores the default runner, so forms in later code run normally.
  ~TPasswordTyping() { Lumetra::Shared::TForm::SetModalRunner({}); }
  // The title of each prompt shown, in order.
  QStringList Titles;

 private:
  QString FText;
};

TAppArchiveContent WithPassword(const QString& Password) {
  TAppArchiveContent content;
  // Stores a verifier for the clear-text password in the settings; the EXPECT checks that creation
  // succeeded.
  EXPECT_TRUE(Lumetra::Shared::TPasswordVerifier::Create(Password, content.Settings.Password));
  return content;
}

TEST_F(ExeZipLoaderTest, ThePasswordOpensTheAppAndUnlocksItsWindows) {
  struct TCase {
    const char* Name;
    QString Typed;
    bool Opens;
  };
  for (const TCase& c : {TCase{"right", "open sesame", true}, TCase{"wrong", "open sesam", false},
                         TCase{"a beginning", "open sesa", false},
                         TCase{"right, then more keys", "open sesame!", true}}) {
    SCOPED_TRACE(c.Name);
    TScriptedEngineLoader engine({true});
    TPasswordTyping typing(c.Typed);
    const TStart start = Start(WithPassword("open sesame"));
    EXPECT_EQ(start.Stopped, !c.Opens);
    // An opened app returned normally and so keeps -1; a refused one stopped with exit code 0.
    EXPECT_EQ(start.ExitCode, c.Opens ? -1 : 0);
    EXPECT_EQ(typing.Titles, QStringList{"Test App"});
    EXPECT_TRUE(Dialogs.Shown.empty());
    // Only an unlocked instance vouches for the windows it starts.
    EXPECT_EQ(qEnvironmentVariableIsSet(TSecondWindowVerifier::TokenVariable), c.Opens);
    EXPECT_EQ(AppState().InstanceServer && AppState().InstanceServer->IsListening(), c.Opens);
    FreeAppState();
  }
}

TEST_F(ExeZipLoaderTest, OnlyAVerifiedSecondWindowSkipsThePassword) {
  const QString id = DefaultAppSettings().ID;
  struct TCase {
    const char* Name;
    QStringList Arguments;
    bool RunningInstance;
    bool Asked;
  };
  for (const TCase& c :
       {TCase{"plain start", {}, true, true},
        TCase{"second-window line alone", {id, "file:///index.html"}, false, true},
        TCase{"second window of the unlocked instance", {id, "file:///other.html"}, true, false},
        TCase{"other app's ID", {"other", "file:///index.html"}, true, true}}) {
    SCOPED_TRACE(c.Name);
    TScriptedEngineLoader engine({true});
    std::unique_ptr<TInstanceServerThread> instance;
    // A server thread running for the ID lets a second-window line be verified. Without it, the
    // line alone still brings up the prompt.
    if (c.RunningInstance) instance = std::make_unique<TInstanceServerThread>(id);
    TPasswordTyping typing("open sesame");
    const TStart start = Start(WithPassword("open sesame"), c.Arguments);
    EXPECT_FALSE(start.Stopped);
    EXPECT_EQ(typing.Titles.size(), c.Asked ? 1 : 0);
    // The verified flag is set exactly when the prompt was skipped.
    EXPECT_EQ(AppState().VerifiedSecondWindow, !c.Asked);
    FreeAppState();
  }
}

TEST_F(ExeZipLoaderTest, AnAppWithoutPasswordAsksNothing) {
  TScriptedEngineLoader engine({true});
  TPasswordTyping typing("x");
  EXPECT_FALSE(Start(TAppArchiveContent()).Stopped);
  // Without a stored password, the prompt never appears.
  EXPECT_TRUE(typing.Titles.isEmpty());
}

// A second plain start of a single-instance app goes through the whole start-up (the password
// included) and only then ends; a second window and an app allowing instances go on.
TEST_F(ExeZipLoaderTest, TheSingleInstanceCheckComesAfterTheStartUp) {
  const QString id = DefaultAppSettings().ID;
  Lumetra::Platform::TInstanceLock running;
  // The test holds the lock under the app's lock name, so every start here finds another instance
  // running.
  ASSERT_FALSE(running.Acquire(InstanceLockName(id)));
  struct TCase {
    const char* Name;
    QStringList Arguments;
    bool AllowInstances;
    bool Continues;
  };
  for (const TCase& c : {TCase{"plain start", {}, false, false},
                         TCase{"second window", {id, "file:///index.html"}, false, true},
                         TCase{"instances allowed", {}, true, true}}) {
    SCOPED_TRACE(c.Name);
    TScriptedEngineLoader engine({true});
    TPasswordTyping typing("open sesame");
    TAppArchiveContent content = WithPassword("open sesame");
    content.Settings.AllowInstances = c.AllowInstances;
    ASSERT_FALSE(Start(content, c.Arguments).Stopped);
    // Every case was asked for the password, including the one that then ends.
    EXPECT_EQ(typing.Titles.size(), 1);
    bool stopped = false;
    try {
      // The single-instance check is called separately after the start, in the order the start-up
      // uses.
      CheckSingleInstance();
    } catch (const Lumetra::Shared::TProgramExit& Exit) {
      stopped = true;
      EXPECT_EQ(Exit.ExitCode(), 0);
    }
    EXPECT_EQ(stopped, !c.Continues);
    // A lock object is kept in the state only when instances are not allowed.
    EXPECT_EQ(AppState().InstanceLock != nullptr, !c.AllowInstances);
    FreeAppState();
  }
}

}  // namespace
