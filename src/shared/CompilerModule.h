// The app compiler: turns one app project file into one or two standalone executables beside
// the start page, "<Name>_Win32.exe" and "<Name>_Win64.exe". Each is a copy of the runtime host
// program of that build carrying the author's version details and icon, followed by the app's
// archive (stored entries under the traditional PKWARE encryption with the archive password,
// laid out as TAppArchiveLayout says). The archive is written once, straight after the
// prepared program, never through a temporary file.
//
// The module talks to its caller through two events (a status event that can cancel, and an
// error event for a project that cannot be compiled) and the flags Success and Cancelled. All
// work runs on the caller's thread; while the archives are written the event loop keeps
// running. A module serves one compile: Cancelled is never cleared.
//
// Safety rules of this system on top of the compile's steps:
// - `ID` must be one safe path component and `Name` a usable file name (see IsValidAppID and
//   IsValidAppName); otherwise the compile stops with a project error before anything is
//   written.
// - Each compile has a folder of its own inside the user Temp folder and deletes only that
//   folder.
// - Each output is made under a fixed hidden name beside it (".<Name>_Win64.partial.exe") and
//   renamed over the output only once it is whole, signature included. A compile that fails,
//   is cancelled or is killed (an archive that cannot be written completely, a full disk, a
//   power cut) leaves the output of an earlier compile byte for byte as it was; what a killed
//   compile left under the hidden name goes at the next compile of that output, and is never
//   packed.
// - The project file being compiled is never packed, whatever its name, nor are the program's
//   own user folders (Temp and Config) where they lie inside the app folder.
// - A runtime host program that cannot be copied stops the compile like a failed append. A
//   failed append's status is followed by a status with the system's reason ("Reason: ...").
// - The icon changer and the signing tool run with argument vectors, never through a shell;
//   an icon changer that cannot be started counts as a failed icon, and a signing tool that
//   cannot be started or ends with an exit code other than 0 shows a status line. So does an
//   app that names a signing tool no entry of the configuration has: its executables are
//   written unsigned, and the compile still succeeds.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "shared/ExeUtils.h"
#include "shared/ProjectFile.h"
#include "shared/Translator.h"

namespace Lumetra::Shared {

class TCompilerModule;
class TCompilerArchive;

// Fired with the text of a project error that stops the compile; for a project file that is not
// well-formed XML, fired once more with the reader's reason (its line and column).
using TOnCompilerError = std::function<void(TCompilerModule* Sender, const QString& ErrorMsg)>;
// Fired for every step. `Cancel` is the module's own Cancelled flag: setting it cancels the
// compile at its next check.
using TOnCompilerStatus =
    std::function<void(TCompilerModule* Sender, const QString& Msg, bool& Cancel)>;

class TCompilerModule : public QObject {
  Q_OBJECT

 public:
  // The project errors, passed to OnCompilerError untranslated.
  static constexpr const char* MissingAppNodeError = "Missing \"App\" node in the app project file";
  static constexpr const char* EmptyAppIDError = "The App ID cannot be an empty string.";
  static constexpr const char* MissingIndexHtmlError =
      "This app do not have any existing index.html file.";
  static constexpr const char* InvalidAppIDError =
      "The App ID can only hold the letters a to z and A to Z, the digits 0 to 9 and the "
      "characters \"-\", \"_\", \"{\", \"}\" and \".\"; it cannot be \".\" or \"..\".";
  static constexpr const char* EmptyAppNameError = "The App name cannot be an empty string.";
  static constexpr const char* InvalidAppNameError =
      "The App name cannot hold \"/\", \"\\\" or control characters.";

  explicit TCompilerModule(QObject* Owner = nullptr);
  ~TCompilerModule() override;

  // Success := false, then compiles the project file. A project file that cannot be read
  // raises TStreamError; any other error (a missing loader library, an app file that cannot
  // be read, an archive that cannot be written) is raised after the clean-up.
  void CompileFromFile(const QString& AppFilePath);

  // True when the last compile ran to its end without cancel or error.
  bool Success() const { return FSuccess; }
  // Set by a status handler (through Cancel) or the caller to stop the compile.
  bool Cancelled() const { return FCancelled; }
  void SetCancelled(bool Value) { FCancelled = Value; }
  // Fallbacks of the app settings of the same names, for projects that do not set them.
  bool AllowDebug() const { return FAllowDebug; }
  void SetAllowDebug(bool Value) { FAllowDebug = Value; }
  bool AllowZoom() const { return FAllowZoom; }
  void SetAllowZoom(bool Value) { FAllowZoom = Value; }
  // Set by the command-line compiler; the compile does not consult it.
  bool InCommandLineMode() const { return FInCommandLineMode; }
  void SetInCommandLineMode(bool Value) { FInCommandLineMode = Value; }

  TOnCompilerStatus OnCompilerStatus;
  TOnCompilerError OnCompilerError;
  // For callers to assign; the module never fires it.
  TOnCompilerStatus OnCompilerStatusEx;

  // The translator of the status texts (English text as key).
  TTranslator Translator;

  // An app ID becomes a folder name, a lock name and a target of recursive deletion: one path
  // component of ASCII letters, digits, "-", "_", "{", "}" and ".", other than "." and "..".
  static bool IsValidAppID(const QString& ID);
  // An app name becomes a file name: not empty, without "/", "\" or control characters.
  static bool IsValidAppName(const QString& Name);

 private:
  void Compile();
  void CompileSteps();
  // The steps of the compile, in their order.
  void MakeCompileTempDirPath();
  void LoadProject();
  void ReadProjectValues();
  void MakeOutputPaths();
  void StartArchives();
  void PrepareOutput(bool Win64);
  void AddLoadersToArchives();
  void AddInstallerToArchives();
  // Adds the app files, the settings and the page script, and writes the archive.
  void WriteArchive(std::unique_ptr<TCompilerArchive>& Archive);
  void AddAppFilesToArchive(TCompilerArchive& Archive);
  void AddAppIniToArchive(TCompilerArchive& Archive);
  void FinishOutput(bool Win64);
  // Signs each output built, or says that the app's signing tool is not configured.
  void SignOutputs();
  void SignOutput(bool Win64);
  void PutOutputsInPlace();
  void ArchiveProgress();
  void ArchiveItemProgress(const QString& EntryName);
  void DoCompilerStatus(const QString& Msg);
  void DoCompilerError(const QString& ErrorMsg);
  // Stops the compile with a project error, followed by its reason when there is one.
  [[noreturn]] void ProjectError(const char* ErrorMsg, const QString& Reason = QString());
  // Stops the compile with the append failure of the output, followed by its reason.
  [[noreturn]] void AppendFailure(bool Win64, const QString& Reason);
  // The signing tool's program and arguments for the executable; empty for none.
  QStringList GetSigningCommand(const QString& ExePath) const;
  void CheckCancelled();
  void ResetAnnouncedEntries();
  void DeleteUserTempDir();
  void DiscardOutputs();
  void ReleaseArchives();
  void SetBusyCursor();
  void RestoreCursor();

  QString FAppFilePath;
  // The loaded project.
  TProjectFileData FXMLDoc;
  QString FAppID;
  QString FAppName;
  QString FIndexHtmlFilePath;
  QString FIcoPath;
  QString FAppDir;   // the start page's folder, with a trailing "/"
  QString FDirName;  // its name in lower case: the first path part of the app entries
  bool FOutputWin32 = false;
  bool FOutputWin64 = true;
  bool FEdgeInstaller = false;
  QString FAppSigningToolName;
  QString FOutputWin32FilePath;
  QString FOutputWin64FilePath;
  // Where each output is made before it replaces the output (Platform::StagingPathOf).
  QString FStagedWin32FilePath;
  QString FStagedWin64FilePath;
  QStringList FExcludeMasks;
  QStringList FZipAddedFiles;
  TExeUtils FExeUtils;
  // This compile's own folder inside the user Temp folder, and the two archives.
  QString FCompileTempDir;
  std::unique_ptr<TCompilerArchive> FZipWin32;
  std::unique_ptr<TCompilerArchive> FZipWin64;
  QByteArray FWebviewJavascript;
  bool FSuccess = false;
  bool FCancelled = false;
  bool FAllowDebug = false;
  bool FAllowZoom = false;
  bool FInCommandLineMode = false;
  bool FBusyCursor = false;
};

}  // namespace Lumetra::Shared
