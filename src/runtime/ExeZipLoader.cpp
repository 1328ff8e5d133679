#include "runtime/ExeZipLoader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include "browser/AppArchive.h"
#include "platform/files/AtomicFile.h"
#include "platform/instance/InstanceLock.h"
#include "platform/webview/WVLoader.h"
#include "runtime/AppPreload.h"
#include "runtime/MainForm.h"
#include "runtime/SecondWindowVerifier.h"
#include "runtime/StartupDialogs.h"
#include "shared/AppArchiveLayout.h"
#include "shared/Calculations.h"
#include "shared/CompilerModule.h"
#include "shared/DefaultBrowserArguments.h"
#include "shared/ExeUtils.h"
#include "shared/ProgramExit.h"
#include "shared/StreamError.h"
#include "shared/SysUtils.h"

namespace Lumetra::Runtime {

using Shared::TSysUtils;

namespace {

constexpr char InstallerArguments[] = "/silent /install";

[[noreturn]] void Stop() { throw Shared::TProgramExit(0); }

[[noreturn]] void StopWithError(TLocalizedMessageIndex MessageIndex) {
  TStartupDialogs::ShowError(MessageIndex);
  Stop();
}

// Writes `Bytes` as the file `Path` through a file beside it that is renamed into place, so
// the file is either whole or as it was; a link or a file standing at `Path` is replaced, never
// written through.
bool WriteWholeFile(const QString& Path, const QByteArray& Bytes, QFile::Permissions Permissions) {
  const unsigned bits = unsigned(Permissions.toInt());
  Platform::TAtomicWriteOptions options;
  options.Permissions = ((bits >> 12) & 7) << 6 | ((bits >> 4) & 7) << 3 | (bits & 7);
  options.Links = Platform::TLinkHandling::Replace;
  QString error;
  return Platform::WriteFileAtomically(Path, Bytes, error, options);
}

bool FileHolds(const QString& Path, const QByteArray& Bytes) {
  const QFileInfo info(Path);
  if (!info.isFile() || info.isSymLink() || info.size() != Bytes.size()) return false;
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) && file.readAll() == Bytes;
}

// Makes `Path` (ending with "/") with its missing parents; `Created` tells whether it was
// missing.
bool MakeFolder(const QString& Path, bool& Created) {
  const QFileInfo info(Path);
  Created = !info.exists();
  if (info.isDir()) return true;
  return !info.exists() && QDir().mkpath(Path);
}

// What this start made in the app's local folder, removed again when the start ends because
// the engine is missing. Folders that existed before the start are kept with everything in
// them: they hold the browser data of earlier runs.
struct TStartupLeftovers {
  bool CreatedLocalDir = false;
  bool CreatedDataDir = false;
  QString InstallerPath;

  void Remove(const TAppState& State) const {
    if (!InstallerPath.isEmpty()) QFile::remove(InstallerPath);
    if (CreatedLocalDir)
      TSysUtils::DeleteDirectory(State.AppLocalDir);
    else if (CreatedDataDir)
      TSysUtils::DeleteDirectory(State.AppDataDir);
  }
};

TStartupLeftovers& Leftovers() {
  static TStartupLeftovers leftovers;
  return leftovers;
}

void OpenArchive(TAppState& State) {
  State.AppZipStream = std::make_unique<QBuffer>();
  // The archive is read where it lies in the program file, mapped for the life of the process
  // (a running program file cannot be written to), so a large app neither waits for a copy
  // of its archive nor holds one; a file that cannot be mapped is copied into memory.
  const QByteArray mapped = State.AppExeUtils->MapZipFromExe();
  if (!mapped.isEmpty()) {
    State.AppZipStream->setData(mapped);
    State.AppZipStream->open(QIODevice::ReadOnly);
  } else {
    try {
      State.AppExeUtils->GetZipFromExe(*State.AppZipStream);
    } catch (const Shared::TStreamError&) {
      StopWithError(TLocalizedMessageIndex::NotValidApplication);
    }
  }
  State.AppZipStream->seek(0);
  if (State.AppZip->Open(State.AppZipStream->data(), Shared::GetArchivePassword()) !=
      Browser::TAppArchiveResult::Success)
    StopWithError(TLocalizedMessageIndex::NotValidApplication);
}

void ReadIdentity(TAppState& State) {
  State.AppID = State.AppIni.ID;
  State.AppName = State.AppIni.Name;
  State.AppDirName = State.AppIni.DirName;
  State.AppIndexHtml = State.AppIni.IndexHtml;
  // An ID that could not safely name a folder, a lock or a deletion ends the start as a
  // missing one does.
  if (State.AppID.isEmpty() || State.AppName.isEmpty() || State.AppDirName.isEmpty() ||
      !IsSafeAppID(State.AppID))
    Stop();
}

void PrepareLocalFolder(TAppState& State) {
  const QString localAppData = TSysUtils::GetLocalAppDataDirPath();
  if (localAppData.isEmpty()) StopWithError(TLocalizedMessageIndex::CannotContinue);
  State.AppLocalDir = localAppData + State.AppID + QLatin1Char('/');
  State.AppDataDir = State.AppLocalDir + QLatin1String(State.Build.DataSubfolder);
  State.LoaderPath = State.AppDataDir + QLatin1String(State.Build.LoaderEntryName);
  TStartupLeftovers& leftovers = Leftovers();
  if (!MakeFolder(State.AppLocalDir, leftovers.CreatedLocalDir) ||
      !MakeFolder(State.AppDataDir, leftovers.CreatedDataDir))
    StopWithError(TLocalizedMessageIndex::CannotContinue);
  // The loader comes from the app's own archive; a file that differs from it (left half
  // written, or from an older build of the app) is replaced.
  const QString entry = QLatin1String(State.Build.LoaderEntryName);
  std::optional<QByteArray> early =
      State.Preload ? State.Preload->TakeLoader(State.ProgramFilePath, entry) : std::nullopt;
  QByteArray loader = early ? std::move(*early) : QByteArray();
  if (!early && State.AppZip->Extract(entry, loader) != Browser::TAppArchiveResult::Success)
    StopWithError(TLocalizedMessageIndex::NotValidApplication);
  if (!FileHolds(State.LoaderPath, loader) &&
      !WriteWholeFile(State.LoaderPath, loader,
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
    StopWithError(TLocalizedMessageIndex::CannotContinue);
}

void SetEngineEnvironment(const TAppState& State) {
  qputenv("WEBVIEW2_USER_DATA_FOLDER", QFile::encodeName(State.AppDataDir));
  const QString& arguments = State.AppIni.WebviewArguments;
  qputenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
          (arguments.trimmed().isEmpty() ? QString(Shared::DefaultBrowserArguments) : arguments)
              .toLocal8Bit());
  qunsetenv("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  qunsetenv("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");
}

[[noreturn]] void StopForMissingEngine(const TAppState& State,
                                       TLocalizedMessageIndex MessageIndex) {
  Leftovers().Remove(State);
  StopWithError(MessageIndex);
}

// The engine is missing: offer the installer the app carries, run it, and start the app anew
// when the engine is there afterwards. Never returns.
[[noreturn]] void InstallEngine(TAppState& State) {
  if (!State.AppIni.EdgeInstaller) StopWithError(TLocalizedMessageIndex::RuntimeRequired);
  if (!TStartupDialogs::Confirm(TLocalizedMessageIndex::InstallRuntimeQuestion))
    StopForMissingEngine(State, TLocalizedMessageIndex::CannotContinue);
  // Only the installer of the app's own archive is run, written afresh: a file found at its
  // place is never run elevated.
  const QString installer =
      State.AppLocalDir + QLatin1String(Shared::TAppArchiveLayout::InstallerEntry);
  QByteArray bytes;
  if (State.AppZip->Extract(QLatin1String(Shared::TAppArchiveLayout::InstallerEntry), bytes) !=
      Browser::TAppArchiveResult::Success)
    StopForMissingEngine(State, TLocalizedMessageIndex::NotValidApplication);
  Leftovers().InstallerPath = installer;
  if (!WriteWholeFile(installer, bytes, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
    StopForMissingEngine(State, TLocalizedMessageIndex::CannotContinue);
  const std::unique_ptr<QWidget> busy = TStartupDialogs::ShowInstallerProgress(State.AppIni);
  TSysUtils::ShellExecAsAdminAndWait(QApplication::activeWindow(), installer,
                                     QLatin1String(InstallerArguments));
  if (TSysUtils::CheckEdgeIsInstalled(State.LoaderPath)) {
    QFile::remove(installer);
    TSysUtils::ShellExec(State.AppExeUtils->ExePath(), QString());
    Stop();
  }
  StopForMissingEngine(State, TLocalizedMessageIndex::InstallationCancelled);
}

void CheckPassword(TAppState& State) {
  const QString& password = State.AppIni.Password;
  const bool secondWindow = IsSecondWindowStart(State.Arguments, State.AppID);
  // The proof is taken out of the environment whatever the start, so that this process never
  // hands on another instance's token.
  State.VerifiedSecondWindow = secondWindow && TSecondWindowVerifier::VerifyStart(State.AppID);
  if (!secondWindow) {
    qunsetenv(TSecondWindowVerifier::ServerVariable);
    qunsetenv(TSecondWindowVerifier::TokenVariable);
  }
  if (password.isEmpty()) return;
  if (!State.VerifiedSecondWindow && !TStartupDialogs::AskPassword(State.AppName, password)) Stop();
  // Unlocked: the windows this instance starts may skip the password.
  State.InstanceServer = std::make_unique<TSecondWindowVerifier>();
  State.InstanceServer->Start(State.AppID);
}

}  // namespace

TAppState& AppState() {
  static TAppState state;
  return state;
}

void FreeAppState() {
  TAppState& state = AppState();
  state.AppZip.reset();
  state.AppExeUtils.reset();
  state.AppIni = Shared::TAppSettings();
  state.AppZipStream.reset();
  state.InstanceServer.reset();
  state.InstanceLock.reset();
  state.Preload = nullptr;
  for (QString* text : {&state.AppID, &state.AppName, &state.AppDirName, &state.AppIndexHtml,
                        &state.AppLocalDir, &state.AppDataDir, &state.LoaderPath})
    text->clear();
}

bool IsSafeAppID(const QString& ID) {
  // The same rule the compiler applies before it builds an app.
  return Shared::TCompilerModule::IsValidAppID(ID);
}

bool IsSecondWindowStart(const QStringList& Arguments, const QString& AppID) {
  return Arguments.size() == 2 && Arguments.at(0) == AppID;
}

bool LoadProjectIni() {
  TAppState& state = AppState();
  QByteArray bytes;
  state.AppIni = Shared::TAppSettings();
  if (!state.AppZip) return true;
  switch (state.AppZip->Extract(QLatin1String(Shared::TAppArchiveLayout::SettingsEntry), bytes)) {
    case Browser::TAppArchiveResult::Success:
      state.AppIni = Shared::TAppSettingsFile::LoadFromBytes(bytes);
      return true;
    case Browser::TAppArchiveResult::EntryNotFound:
      return true;
    default:
      return false;
  }
}

void LoadAppFromExe() {
  TAppState& state = AppState();
  Leftovers() = TStartupLeftovers();
  state.AppExeUtils = std::make_unique<Shared::TExeUtils>();
  state.AppExeUtils->SetExePath(state.ProgramFilePath);
  state.AppZip = std::make_unique<Browser::TAppArchive>();
  state.AppIni = Shared::TAppSettings();

  if (!state.AppExeUtils->ExeHasAttachedStub())
    StopWithError(TLocalizedMessageIndex::NotValidApplication);
  OpenArchive(state);
  // Settings that fail their check are a damaged app, as a damaged loader is; settings that
  // lack the identity end the start silently.
  if (!LoadProjectIni()) StopWithError(TLocalizedMessageIndex::NotValidApplication);
  ReadIdentity(state);
  TStartupDialogs::ApplyTheme(state.AppIni.Theme);
  PrepareLocalFolder(state);
  SetEngineEnvironment(state);
  if (!TSysUtils::CheckEdgeIsInstalled(state.LoaderPath)) InstallEngine(state);
  CheckPassword(state);
  Platform::TWVLoader& loader = Platform::TWVLoader::Global();
  loader.SetLoaderDllPath(state.LoaderPath);
  loader.StartWebView2();
}

QString InstanceLockName(const QString& AppID) { return QStringLiteral("app-") + AppID; }

void CheckSingleInstance() {
  TAppState& state = AppState();
  if (state.AppIni.AllowInstances) return;
  state.InstanceLock = std::make_unique<Platform::TInstanceLock>();
  if (state.InstanceLock->Acquire(InstanceLockName(state.AppID)) &&
      !IsSecondWindowStart(state.Arguments, state.AppID))
    Stop();
}

int RunProgramBlock() {
  int exitCode = 0;
  try {
    LoadAppFromExe();
    CheckSingleInstance();
    TMainForm mainForm;
    Shared::TForm::SetMainForm(&mainForm);
    mainForm.show();
    exitCode = QApplication::exec();
    Shared::TForm::SetMainForm(nullptr);
  } catch (const Shared::TProgramExit& Exit) {
    exitCode = Exit.ExitCode();
  }
  FreeAppState();
  return exitCode;
}

}  // namespace Lumetra::Runtime
