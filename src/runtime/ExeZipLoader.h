// The start-up of a compiled app, from process start until its main window exists: the archive
// appended to the program's own file, the app settings in it, the theme, the app's local folder
// with the engine loader library and the browser's data folder, the engine's environment, the
// engine check with the installer the app carries, the password, the engine loader's start and
// the single-instance check.
//
// Every stop of the start-up ends the program with exit code 0: the start-up throws
// Shared::TProgramExit, which the program's main catches after the event loop's objects are
// gone.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "runtime/RuntimeBuild.h"
#include "shared/AppSettingsFile.h"

namespace Lumetra::Shared {
class TExeUtils;
}
namespace Lumetra::Browser {
class TAppArchive;
}
namespace Lumetra::Platform {
class TInstanceLock;
}

namespace Lumetra::Runtime {

class TAppPreload;
class TSecondWindowVerifier;

// The process-wide state of the start-up, made once by LoadAppFromExe and read by the program
// block and the main window.
struct TAppState {
  // Set by the program before the start-up: the build's identity, the program file whose
  // archive is read (empty: the running program's own file) and the command line's arguments
  // after the program's name.
  TRuntimeBuild Build = Win64Build;
  QString ProgramFilePath;
  QStringList Arguments;
  // The early read of the program file, when the program began one; the start-up takes the
  // loader from it. Not owned; cleared by FreeAppState.
  TAppPreload* Preload = nullptr;

  std::unique_ptr<Shared::TExeUtils> AppExeUtils;
  // The app's archive, opened with the archive password over AppZipStream's bytes.
  std::unique_ptr<Browser::TAppArchive> AppZip;
  // The whole attached archive, copied out of the program file.
  std::unique_ptr<QBuffer> AppZipStream;
  // The content of the entry kvo.ini.
  Shared::TAppSettings AppIni;
  QString AppID;
  QString AppName;
  QString AppDirName;
  QString AppIndexHtml;
  // The app's folder in the user's local application data, with a trailing "/", and its
  // subfolder of this build: the loader library and the browser's user data.
  QString AppLocalDir;
  QString AppDataDir;
  QString LoaderPath;

  // True when this process is a second window whose start an unlocked instance confirmed.
  bool VerifiedSecondWindow = false;
  // Held from the single-instance check until the process ends.
  std::unique_ptr<Platform::TInstanceLock> InstanceLock;
  // Answers the second windows this instance starts, once it is unlocked.
  std::unique_ptr<TSecondWindowVerifier> InstanceServer;
};

// The one state of the process.
TAppState& AppState();
// Frees the state in the order archive, executable utilities, settings, archive bytes, then
// the rest (run before the application object goes).
void FreeAppState();

// True for an app ID that can name a folder, a lock and a socket: one path component of
// letters, digits, "-", "_", "{", "}" and ".", and neither "." nor "..".
bool IsSafeAppID(const QString& ID);

// True when `Arguments` (the command line after the program's name) is the second-window
// command line of the app `AppID`: exactly two arguments, the first equal to the ID.
bool IsSecondWindowStart(const QStringList& Arguments, const QString& AppID);

// The entry kvo.ini of the archive into AppIni. False when the entry is there but cannot be
// read (it fails its check, or opens under no password of ours). Every setting stays at its
// default then, and also when there is no such entry (a start that then ends silently for want
// of an ID).
bool LoadProjectIni();

// Runs the start-up into AppState(); returns with all of it set, or throws TProgramExit.
void LoadAppFromExe();

// The name of the single-instance mark of the app `AppID` (see Platform::TInstanceLock).
QString InstanceLockName(const QString& AppID);

// The single-instance check after the start-up: unless the app allows several instances, the
// app's mark is taken; when it existed already, or cannot be taken, only a second-window start
// goes on (throws TProgramExit otherwise).
void CheckSingleInstance();

// The program block after the application object exists: the start-up, the single-instance
// check, the main window and the event loop. Returns the exit code; every stop gives 0.
int RunProgramBlock();

}  // namespace Lumetra::Runtime
