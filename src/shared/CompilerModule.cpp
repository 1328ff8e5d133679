#include "shared/CompilerModule.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <algorithm>

#include "platform/files/AtomicFile.h"
#include "shared/AppArchiveLayout.h"
#include "shared/AppSettingsFile.h"
#include "shared/Calculations.h"
#include "shared/CompilerArchive.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "shared/SigningTools.h"
#include "shared/StrUtils.h"
#include "shared/StreamError.h"
#include "shared/SysUtils.h"

namespace Lumetra::Shared {

namespace {

// Raised inside the compile to stop it at once; the clean-up follows.
struct TCompileStop {};

const QString TempNameChars =
    QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");
constexpr int TempNameLength = 10;

// Whether `Name` matches the wildcard `Mask` ("*" any run, "?" one character), without regard
// to case; "*.*" matches every name, with or without a dot.
bool MatchesMask(const QString& Name, const QString& Mask) {
  if (Mask == QLatin1String("*.*")) return true;
  const QString name = Name.toCaseFolded();
  const QString mask = Mask.toCaseFolded();
  qsizetype n = 0, m = 0, starMask = -1, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == QLatin1Char('?') || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == QLatin1Char('*')) {
      starMask = m++;
      starName = n;
    } else if (starMask >= 0) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == QLatin1Char('*')) ++m;
  return m == mask.size();
}

QString CanonicalPath(const QString& Path) {
  const QString canonical = QFileInfo(Path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(Path).absoluteFilePath()) : canonical;
}

}  // namespace

TCompilerModule::TCompilerModule(QObject* Owner) : QObject(Owner) {}

TCompilerModule::~TCompilerModule() = default;

bool TCompilerModule::IsValidAppID(const QString& ID) {
  if (ID.isEmpty() || ID == QLatin1String(".") || ID == QLatin1String("..")) return false;
  return std::all_of(ID.begin(), ID.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '_' || u == '{' || u == '}' || u == '.';
  });
}

bool TCompilerModule::IsValidAppName(const QString& Name) {
  if (Name.isEmpty()) return false;
  return std::none_of(Name.begin(), Name.end(), [](QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
  });
}

void TCompilerModule::CompileFromFile(const QString& AppFilePath) {
  FSuccess = false;
  FAppFilePath = AppFilePath.isEmpty() ? AppFilePath : QFileInfo(AppFilePath).absoluteFilePath();
  Compile();
}

void TCompilerModule::Compile() {
  try {
    CompileSteps();
  } catch (const TCompileStop&) {
    ReleaseArchives();
    DiscardOutputs();
    DeleteUserTempDir();
    RestoreCursor();
  } catch (...) {
    ReleaseArchives();
    DiscardOutputs();
    DeleteUserTempDir();
    RestoreCursor();
    throw;
  }
}

// The compile, step by step; every step may stop it (a project error, a cancel, a failure).
void TCompilerModule::CompileSteps() {
  if (FCancelled) throw TCompileStop();
  MakeCompileTempDirPath();
  DoCompilerStatus(QStringLiteral("Loading app project file"));
  LoadProject();
  ReadProjectValues();
  CheckCancelled();
  SetBusyCursor();
  MakeOutputPaths();
  StartArchives();
  CheckCancelled();
  if (FOutputWin64) PrepareOutput(true);
  if (FOutputWin32) PrepareOutput(false);
  AddLoadersToArchives();
  AddInstallerToArchives();
  CheckCancelled();
  DoCompilerStatus(Translator.T("Compiling app files"));
  CheckCancelled();
  for (std::unique_ptr<TCompilerArchive>* archive : {&FZipWin32, &FZipWin64})
    if (*archive) WriteArchive(*archive);
  ReleaseArchives();
  CheckCancelled();
  if (FOutputWin64) FinishOutput(true);
  CheckCancelled();
  if (FOutputWin32) FinishOutput(false);
  SignOutputs();
  DeleteUserTempDir();
  RestoreCursor();
  CheckCancelled();
  PutOutputsInPlace();
  FSuccess = true;
}

void TCompilerModule::MakeCompileTempDirPath() {
  FCompileTempDir = TProgramPaths::GetUserTempDir() +
                    TStrUtils::GetRandomString(TempNameLength, TempNameChars) + QLatin1Char('/');
}

void TCompilerModule::LoadProject() {
  QFile file(FAppFilePath);
  if (!file.open(QIODevice::ReadOnly))
    throw TStreamError(QStringLiteral("Cannot open the app project file \"%1\": %2")
                           .arg(QDir::toNativeSeparators(FAppFilePath), file.errorString()),
                       FAppFilePath);
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw TStreamError(QStringLiteral("Cannot read the app project file \"%1\": %2")
                           .arg(QDir::toNativeSeparators(FAppFilePath), file.errorString()),
                       FAppFilePath);
  FXMLDoc = TProjectFileData();
  // The compiler's properties stand for the two settings a project does not give.
  FXMLDoc.AllowDebug = FAllowDebug;
  FXMLDoc.AllowZoom = FAllowZoom;
  // A document that does not parse has no App element either; the reader's reason (with the
  // line and column of the fault) follows the error.
  TProjectFile codec;
  if (!codec.LoadFromBytes(bytes, FAppFilePath, FXMLDoc))
    ProjectError(MissingAppNodeError,
                 codec.Error() == TProjectFileError::NotWellFormed ? codec.ErrorText() : QString());
}

void TCompilerModule::ReadProjectValues() {
  FAppID = FXMLDoc.ID;
  if (FAppID.isEmpty()) ProjectError(EmptyAppIDError);
  if (!IsValidAppID(FAppID)) ProjectError(InvalidAppIDError);
  FIndexHtmlFilePath = FXMLDoc.IndexHtmlFilePath;
  if (!QFileInfo(FIndexHtmlFilePath).isFile()) ProjectError(MissingIndexHtmlError);
  FAppName = FXMLDoc.AppName;
  if (FAppName.isEmpty()) ProjectError(EmptyAppNameError);
  if (!IsValidAppName(FAppName)) ProjectError(InvalidAppNameError);
  FOutputWin32 = FXMLDoc.OutputWin32;
  FOutputWin64 = FXMLDoc.OutputWin64 || !FXMLDoc.OutputWin32;
  FEdgeInstaller = FXMLDoc.IncludeEdgeInstaller;
  FAppSigningToolName = FXMLDoc.SigningToolName;
  FWebviewJavascript = FXMLDoc.WebviewJavascript.toUtf8();
  FIcoPath = TProjectFile::ResolveIcoPath(FXMLDoc.IcoPath, FAppFilePath);
  FAppDir = QFileInfo(FIndexHtmlFilePath).absolutePath();
  if (!FAppDir.endsWith(QLatin1Char('/'))) FAppDir += QLatin1Char('/');
  FDirName = TAppSettingsFile::GetAppDirName(FIndexHtmlFilePath);
}

void TCompilerModule::MakeOutputPaths() {
  FOutputWin32FilePath = FAppDir + FAppName + QStringLiteral("_Win32.exe");
  FOutputWin64FilePath = FAppDir + FAppName + QStringLiteral("_Win64.exe");
  FStagedWin32FilePath = Platform::StagingPathOf(FOutputWin32FilePath);
  FStagedWin64FilePath = Platform::StagingPathOf(FOutputWin64FilePath);
  FExcludeMasks =
      QStringLiteral("%1;%2;%3;%4")
          .arg(TProjectFile::FileNameOf(FAppName), QFileInfo(FOutputWin32FilePath).fileName(),
               QFileInfo(FOutputWin64FilePath).fileName(), FXMLDoc.ExcludeMasks)
          .split(QLatin1Char(';'), Qt::SkipEmptyParts);
  ResetAnnouncedEntries();
}

// Each archive is written straight after the runtime host in its output (still under its
// staged name), once the output is prepared: the archive's bytes are written once, and no copy
// of them waits in a temporary file.
void TCompilerModule::StartArchives() {
  if (!QDir().mkdir(FCompileTempDir))
    throw TStreamError(QStringLiteral("Cannot create the temporary folder \"%1\"")
                           .arg(QDir::toNativeSeparators(FCompileTempDir)),
                       FCompileTempDir);
  const QString password = GetArchivePassword();
  const auto makeArchive = [this, &password](const QString& Output) {
    auto archive =
        std::make_unique<TCompilerArchive>(Output, password, TCompilerArchive::TTarget::FileEnd);
    archive->OnItemOpen = [this](const QString& Name) { ArchiveItemProgress(Name); };
    archive->OnProgress = [this]() { ArchiveProgress(); };
    archive->IsCancelled = [this]() { return FCancelled; };
    return archive;
  };
  if (FOutputWin32) FZipWin32 = makeArchive(FStagedWin32FilePath);
  if (FOutputWin64) FZipWin64 = makeArchive(FStagedWin64FilePath);
}

void TCompilerModule::AddLoadersToArchives() {
  DoCompilerStatus(Translator.T("Compiling the Edge WebView2 loader"));
  CheckCancelled();
  if (FOutputWin32)
    FZipWin32->AddFile(QString::fromLatin1(TAppArchiveLayout::LoaderWin32Entry),
                       TProgramPaths::GetWebView2LoaderDllWin32Path());
  CheckCancelled();
  if (FOutputWin64)
    FZipWin64->AddFile(QString::fromLatin1(TAppArchiveLayout::LoaderWin64Entry),
                       TProgramPaths::GetWebView2LoaderDllWin64Path());
  CheckCancelled();
}

void TCompilerModule::AddInstallerToArchives() {
  if (!FEdgeInstaller) {
    DoCompilerStatus(Translator.T("Skipping the optional Edge WebView2 installer"));
    return;
  }
  DoCompilerStatus(Translator.T("Compiling the optional Edge WebView2 installer"));
  CheckCancelled();
  const QString installer = TProgramPaths::GetAppEdgeInstallerPath();
  const QString entry = QString::fromLatin1(TAppArchiveLayout::InstallerEntry);
  if (FOutputWin32) FZipWin32->AddFile(entry, installer);
  if (FOutputWin64) FZipWin64->AddFile(entry, installer);
}

void TCompilerModule::PrepareOutput(bool Win64) {
  // Every step works on the staged file beside the output, which replaces the output only once
  // it is whole (PutOutputsInPlace).
  const QString& output = Win64 ? FStagedWin64FilePath : FStagedWin32FilePath;
  DoCompilerStatus(Win64 ? Translator.T("Preparing the app for Windows 64 bits")
                         : Translator.T("Preparing the app for Windows 32 bits"));
  CheckCancelled();
  const QString stub = Win64 ? TProgramPaths::GetLumetraRuntimeDllWin64Path()
                             : TProgramPaths::GetLumetraRuntimeDllWin32Path();
  // The staged file starts as the runtime host, in place of what a killed compile left. A
  // runtime host that cannot be copied stops the compile here as a failed append.
  QString error;
  if (!Platform::StartStagedCopy(stub, Win64 ? FOutputWin64FilePath : FOutputWin32FilePath, error))
    AppendFailure(Win64, error);
  if (Win64) CheckCancelled();

  DoCompilerStatus(Win64 ? Translator.T("Adding author information for Windows 64 bits")
                         : Translator.T("Adding author information for Windows 32 bits"));
  CheckCancelled();
  const QString defaultVersion = Win64 ? QString() : QStringLiteral("1.0.0.0");
  const auto orDefault = [](const QString& Value, const QString& Default) {
    return Value.isEmpty() ? Default : Value;
  };
  FExeUtils.UpdateExeInfo(output, FXMLDoc.CompanyName, FXMLDoc.FileDescription,
                          orDefault(FXMLDoc.FileVersion, defaultVersion), FXMLDoc.InternalName,
                          FXMLDoc.LegalCopyright, FXMLDoc.LegalTrademarks,
                          orDefault(FXMLDoc.OriginalFileName, FAppName + QStringLiteral(".exe")),
                          FXMLDoc.ProgramID, FAppName,
                          orDefault(FXMLDoc.ProductVersion, defaultVersion), FXMLDoc.Comments);
  if (!Win64) CheckCancelled();

  if (!FIcoPath.isEmpty() && QFileInfo(FIcoPath).isFile()) {
    DoCompilerStatus(Win64 ? Translator.T("Adding the icon for the Windows 64 bits app")
                           : Translator.T("Adding the icon for the Windows 32 bits app"));
    CheckCancelled();
    // A changer that cannot be started (ExecFailed) failed as much as one that says so.
    const quint32 exitCode =
        TSysUtils::ExecAndWait(TProgramPaths::GetLumetraIconChangerExePath(), {output, FIcoPath});
    if (exitCode != 0)
      DoCompilerStatus(Win64 ? Translator.T("Error adding the icon for the Windows 64 bits app")
                             : Translator.T("Error adding the icon for the Windows 32 bits app"));
  }
}

void TCompilerModule::AddAppFilesToArchive(TCompilerArchive& Archive) {
  const QString projectFile = CanonicalPath(FAppFilePath);
  // The program's own user folders are never app files, even where they lie inside the app
  // folder (an app kept in the documents folder itself): the Temp folder holds the working
  // files of compiles, and the Config folder the program's configuration. This compile's own
  // folder is named too, for an app folder that is the Temp folder itself. (The outputs are
  // left out by name.)
  const QStringList ownFolders = {CanonicalPath(TProgramPaths::GetUserTempDir()),
                                  CanonicalPath(FCompileTempDir),
                                  CanonicalPath(TProgramPaths::GetUserConfigDir())};
  // Nor are the outputs' staged files, of both builds: the one filled first lies beside the
  // app files, carrying its archive, while the other archive is written, and one that a
  // killed compile left may lie there too.
  const QStringList stagedFiles = {CanonicalPath(FStagedWin32FilePath),
                                   CanonicalPath(FStagedWin64FilePath)};
  // Files of a folder by name, then its subfolders by name; symbolic links to folders are not
  // followed. Only regular files (or links to them) are read: named pipes, sockets and devices
  // have no content to pack.
  const std::function<void(const QString&, const QString&)> walk = [&](const QString& Folder,
                                                                       const QString& Relative) {
    const QDir dir(Folder);
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : files) {
      if (!info.isFile()) continue;
      const QString name = info.fileName();
      if (std::any_of(FExcludeMasks.begin(), FExcludeMasks.end(),
                      [&](const QString& Mask) { return MatchesMask(name, Mask); }))
        continue;
      // The project file holds the app password in clear: it is never packed.
      const QString path = CanonicalPath(info.absoluteFilePath());
      if (path == projectFile || stagedFiles.contains(path)) continue;
      Archive.AddFile(TAppArchiveLayout::AppFileEntry(FDirName, Relative + name),
                      info.absoluteFilePath());
    }
    const QFileInfoList folders = dir.entryInfoList(
        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& info : folders)
      if (!ownFolders.contains(CanonicalPath(info.absoluteFilePath())))
        walk(info.absoluteFilePath(), Relative + info.fileName() + QLatin1Char('/'));
  };
  walk(FAppDir, QString());
}

void TCompilerModule::AddAppIniToArchive(TCompilerArchive& Archive) {
  TAppSettingsCompilerValues values;
  values.StartPagePath = FIndexHtmlFilePath;
  values.ID = FAppID;
  values.Name = FAppName;
  values.AllowDebug = FXMLDoc.AllowDebug;
  values.AllowZoom = FXMLDoc.AllowZoom;
  values.EdgeInstaller = FEdgeInstaller;
  TAppSettings settings;
  if (!TAppSettingsFile::FromProject(FXMLDoc, values, settings))
    throw std::runtime_error("Cannot make the password verifier of the app settings");
  Archive.AddBytes(QString::fromLatin1(TAppArchiveLayout::SettingsEntry),
                   TAppSettingsFile::SaveToBytes(settings));
}

void TCompilerModule::WriteArchive(std::unique_ptr<TCompilerArchive>& Archive) {
  AddAppFilesToArchive(*Archive);
  AddAppIniToArchive(*Archive);
  Archive->AddBytes(QString::fromLatin1(TAppArchiveLayout::PageScriptEntry), FWebviewJavascript);
  // An archive that cannot be written raises: an output without its archive is no app, so the
  // clean-up discards the staged outputs, and the earlier outputs stay.
  if (Archive->Close() == TCompilerArchive::TCloseResult::Written) return;
  // The user cancelled while the archive was written.
  DeleteUserTempDir();
  FCancelled = true;
  DiscardOutputs();
  throw TCompileStop();
}

// The output carries its archive already; what stays of the append is its announcement.
void TCompilerModule::FinishOutput(bool Win64) {
  DoCompilerStatus(Win64 ? Translator.T("Compiling the app for Windows 64 bits")
                         : Translator.T("Compiling the app for Windows 32 bits"));
  CheckCancelled();
  DoCompilerStatus(
      Translator.T("Output at: %s", {Win64 ? FOutputWin64FilePath : FOutputWin32FilePath}));
}

void TCompilerModule::SignOutputs() {
  if (FAppSigningToolName.isEmpty()) return;
  // A name that no well-formed entry has exactly (a tool removed or renamed since the app chose
  // it) is said, rather than leaving an unsigned build to look like a signed one.
  if (!ProgramConfig ||
      !TSigningTools::Find(ProgramConfig->SigningTools->SigningTools, FAppSigningToolName)) {
    DoCompilerStatus(Translator.T(
        "The signing tool \"%s\" is not configured; the app executables are not signed",
        {FAppSigningToolName}));
    return;
  }
  if (FOutputWin64) SignOutput(true);
  if (FOutputWin32) SignOutput(false);
}

// The signing tool signs the staged file: the signature belongs to the output that is put in
// place.
void TCompilerModule::SignOutput(bool Win64) {
  const QStringList command =
      GetSigningCommand(Win64 ? FStagedWin64FilePath : FStagedWin32FilePath);
  if (command.isEmpty()) return;
  DoCompilerStatus(Win64 ? Translator.T("Signing the app executable for Windows 64 bits")
                         : Translator.T("Signing the app executable for Windows 32 bits"));
  const quint32 exitCode = TSysUtils::ExecCmd(command.first(), command.mid(1), true);
  if (exitCode == TSysUtils::ExecFailed)
    DoCompilerStatus(Translator.T("The signing tool could not be started"));
  else if (exitCode != 0)
    DoCompilerStatus(
        Translator.T("The signing tool ended with exit code %d", {QString::number(exitCode)}));
}

QStringList TCompilerModule::GetSigningCommand(const QString& ExePath) const {
  if (FAppSigningToolName.isEmpty() || !ProgramConfig) return {};
  const std::optional<TSigningTool> tool =
      TSigningTools::Find(ProgramConfig->SigningTools->SigningTools, FAppSigningToolName);
  if (!tool) return {};
  // The command line is split first; the executable's path then takes the place of every
  // "%EXE%" inside its argument, so no character of the path can change the command.
  QStringList command = QProcess::splitCommand(tool->CommandLine);
  for (QString& argument : command)
    argument.replace(TSigningTools::ExePlaceholder, ExePath, Qt::CaseInsensitive);
  return command;
}

void TCompilerModule::ArchiveProgress() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void TCompilerModule::ArchiveItemProgress(const QString& EntryName) {
  ArchiveProgress();
  if (!OnCompilerStatus || FZipAddedFiles.contains(EntryName)) return;
  FZipAddedFiles.append(EntryName);
  const qsizetype cut =
      std::max(EntryName.lastIndexOf(QLatin1Char('\\')), EntryName.lastIndexOf(QLatin1Char(':')));
  DoCompilerStatus(Translator.T("Adding \"%s\"", {EntryName.mid(cut + 1)}));
}

void TCompilerModule::DoCompilerStatus(const QString& Msg) {
  if (OnCompilerStatus) OnCompilerStatus(this, Msg, FCancelled);
}

void TCompilerModule::DoCompilerError(const QString& ErrorMsg) {
  if (OnCompilerError) OnCompilerError(this, ErrorMsg);
}

void TCompilerModule::ProjectError(const char* ErrorMsg, const QString& Reason) {
  DeleteUserTempDir();
  DoCompilerError(QString::fromUtf8(ErrorMsg));
  if (!Reason.isEmpty()) DoCompilerError(Reason);
  throw TCompileStop();
}

void TCompilerModule::AppendFailure(bool Win64, const QString& Reason) {
  DoCompilerStatus(
      Win64 ? QStringLiteral(
                  "Sorry, an error occur and the 64 bits compilation fails, please, try again")
            : QStringLiteral(
                  "Sorry, an error occur and the 32 bits compilation fails, please, try again"));
  DoCompilerStatus(Translator.T("Reason: %s", {Reason}));
  FSuccess = false;
  DiscardOutputs();
  throw TCompileStop();
}

void TCompilerModule::CheckCancelled() {
  if (!FCancelled) return;
  DeleteUserTempDir();
  DiscardOutputs();
  throw TCompileStop();
}

void TCompilerModule::ResetAnnouncedEntries() {
  FZipAddedFiles = {QString::fromLatin1(TAppArchiveLayout::SettingsEntry),
                    QString::fromLatin1(TAppArchiveLayout::PageScriptEntry),
                    QString::fromLatin1(TAppArchiveLayout::InstallerEntry),
                    QString::fromLatin1(TAppArchiveLayout::LoaderWin64Entry),
                    QString::fromLatin1(TAppArchiveLayout::LoaderWin32Entry)};
}

void TCompilerModule::DeleteUserTempDir() {
  // Only this compile's own folder: another compile may be using the Temp folder.
  if (!FCompileTempDir.isEmpty() && QFileInfo(FCompileTempDir).isDir())
    TSysUtils::DeleteDirectory(FCompileTempDir);
}

// Only the staged files of this compile's outputs: the outputs of an earlier compile stay as
// they were.
void TCompilerModule::DiscardOutputs() {
  if (FOutputWin32 && !FOutputWin32FilePath.isEmpty())
    Platform::DiscardStagedFile(FOutputWin32FilePath);
  if (FOutputWin64 && !FOutputWin64FilePath.isEmpty())
    Platform::DiscardStagedFile(FOutputWin64FilePath);
}

// The outputs are whole (archive and signature included): each replaces the earlier one in a
// single step. One that cannot be put in place fails the compile as a failed append.
void TCompilerModule::PutOutputsInPlace() {
  QString error;
  if (FOutputWin64 && !Platform::CommitStagedFile(FOutputWin64FilePath, error))
    AppendFailure(true, error);
  if (FOutputWin32 && !Platform::CommitStagedFile(FOutputWin32FilePath, error))
    AppendFailure(false, error);
}

void TCompilerModule::ReleaseArchives() {
  FZipWin32.reset();
  FZipWin64.reset();
  FWebviewJavascript.clear();
}

void TCompilerModule::SetBusyCursor() {
  if (FBusyCursor || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  FBusyCursor = true;
}

void TCompilerModule::RestoreCursor() {
  if (!FBusyCursor) return;
  QGuiApplication::restoreOverrideCursor();
  FBusyCursor = false;
}

}  // namespace Lumetra::Shared
