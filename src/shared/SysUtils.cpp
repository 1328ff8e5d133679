/*
 * Implements the system utilities on a POSIX desktop, handing most work to the platform layer: the
 * process runner, shell actions, special folders, session end, network adapters and window titles.
 * Command lines are split into program and arguments before running, and only a finished run
 * yields its own exit code; every other result becomes ExecFailed. Folder paths come from the
 * platform first and otherwise from places below the account's home in the user database. File
 * operations use the error-code overloads of std::filesystem, so a failed step ends the operation
 * with a false result, and single files are written by copying beside the target and renaming into
 * place.
 */
#include "shared/SysUtils.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSysInfo>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/files/AtomicFile.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/process/ProcessRunner.h"
#include "platform/shell/Shell.h"
#include "platform/system/EngineLoader.h"
#include "platform/system/NetworkAdapters.h"
#include "platform/system/SessionEnd.h"
#include "platform/system/WindowTitles.h"
#include "shared/ByteOrderMark.h"

namespace Lumetra::Shared {

namespace fs = std::filesystem;
using Platform::ProcessRunner;
using Platform::SpecialFolders;
using Platform::TElevationOutcome;
using Platform::TProcessOptions;
using Platform::TProcessOutcome;
using Platform::TProcessResult;
using Platform::TSpecialFolder;

namespace {

// An empty path becomes "/", which is why SpecialFolderPath tests for empty before calling it.
QString WithTrailingSlash(const QString& path) {
  return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// "." and ".." removed from an absolute path; ".." above the root stays at the root.
QString CleanPath(const QString& path) {
  QString cleaned = QDir::cleanPath(path);
  // A leading ".." can remain on an absolute path after cleanPath; each pass drops one, so
  // "/../../b" becomes "/../b" and then "/b", and "/.." alone becomes "/".
  while (cleaned == QLatin1String("/..") || cleaned.startsWith(QLatin1String("/../")))
    cleaned = cleaned.size() == 3 ? QStringLiteral("/") : cleaned.mid(3);
  return cleaned;
}

// --- Special folders ---

// The account's home folder from the user database; empty when unknown or "/".
QString AccountHome() {
  // The 16384 bytes hold the entry's strings; when they do not fit, getpwuid_r reports an error
  // and the home counts as unknown.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir)
    return QString();
  const QString home = QDir::cleanPath(QFile::decodeName(found->pw_dir));
  // A relative or root home is refused, so no fallback folder is ever built directly under the
  // filesystem root.
  return home.startsWith(QLatin1Char('/')) && home != QLatin1String("/") ? home : QString();
}

// Where a folder lies when the environment does not say: its usual place below the account's
// home folder.
QString FallbackFolder(TSpecialFolder folder) {
  // The temporary folder does not depend on the home folder, so it is answered before the database
  // lookup.
  if (folder == TSpecialFolder::Temp) return QStringLiteral("/tmp");
  const QString home = AccountHome();
  if (home.isEmpty()) return QString();
  switch (folder) {
    case TSpecialFolder::Documents:
      return home + QStringLiteral("/Documents");
    case TSpecialFolder::Desktop:
      return home + QStringLiteral("/Desktop");
    case TSpecialFolder::AppData:
      return home + QStringLiteral("/.config");
    case TSpecialFolder::LocalAppData:
      return home + QStringLiteral("/.local/share");
    default:
      return QString();
  }
}

QString SpecialFolderPath(TSpecialFolder folder) {
  QString path = SpecialFolders().Path(folder);
  if (path.isEmpty()) path = FallbackFolder(folder);
  // The platform path and the fallback can both be empty; only a non-empty path gets the trailing
  // slash.
  return path.isEmpty() ? QString() : WithTrailingSlash(path);
}

// --- Processes ---

quint32 ExitCodeOf(const TProcessResult& result) {
  return result.Finished() ? static_cast<quint32>(result.ExitCode) : TSysUtils::ExecFailed;
}

// Program and arguments of a command line (double quotes group, as on the Windows command line).
bool SplitCommandLine(const QString& commandLine, QString& program, QStringList& arguments) {
  arguments = QProcess::splitCommand(commandLine);
  // A blank command line gives no words, so the callers return ExecFailed without starting
  // anything.
  if (arguments.isEmpty()) return false;
  program = arguments.takeFirst();
  return true;
}

quint32 RunAndWaitHidden(const QString& program, const QStringList& arguments) {
  TProcessOptions options;
  options.Hidden = true;
  return ExitCodeOf(ProcessRunner().RunAndWait(program, arguments, options));
}

quint32 RunInOwnGroup(const QString& program, const QStringList& arguments, bool wait) {
  TProcessOptions options;
  options.NewProcessGroup = true;
  // The program inherits none of the caller's handles: standard input is at its end, so a tool
  // that asks a question (a signing tool's password prompt) fails at once instead of waiting
  // for an answer nobody can give while the caller waits for it.
  options.CloseStdin = true;
  // When not waiting, success only means the start worked; the program's own exit code is never
  // seen.
  if (!wait)
    return ProcessRunner().StartDetached(program, arguments, options) ? 0 : TSysUtils::ExecFailed;
  return ExitCodeOf(ProcessRunner().RunAndWait(program, arguments, options));
}

// --- Files ---

fs::path FsPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

// The path without trailing "/" (a lone "/" stays).
QString WithoutTrailingSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

bool PathExists(const fs::path& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing; a failed lookup
  // reads as missing instead of throwing.
  return fs::exists(fs::symlink_status(path, ec));
}

// Copies one file beside its target, then renames it into place: a failed copy leaves the
// target as it was. The permission bits and the last-write time go along.
bool CopyOneFile(const fs::path& from, const fs::path& to) {
  QString error;
  return Platform::CopyFileAtomically(QFile::decodeName(from.c_str()),
                                      QFile::decodeName(to.c_str()), error);
}

bool CopySymlink(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // copy_symlink does not overwrite, so whatever stands at the target is removed first; a failed
  // removal stops before the copy.
  if (PathExists(to)) fs::remove(to, ec);
  if (!ec) fs::copy_symlink(from, to, ec);
  return !ec;
}

bool IsInside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  // weakly_canonical resolves links and ".." in the existing part of the path, so a target reached
  // through a link into the source is still caught.
  const fs::path a = fs::weakly_canonical(inner, ec);
  if (ec) return false;
  const fs::path b = fs::weakly_canonical(outer, ec);
  if (ec) return false;
  // The outer path contains the inner one when all its components are a prefix of the inner one's:
  // /a/b contains /a/b/c and also /a/b itself, but not /a/bc, because "bc" differs from "b" as a
  // component.
  auto [end, ignored] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return end == b.end();
}

// Windows masks: "*.*" matches every name, with or without a dot.
QStringList NameFilters(const QString& mask) {
  return {mask == QLatin1String("*.*") ? QStringLiteral("*") : mask};
}

QStringList MatchingPaths(const QString& rootDir, const QString& mask, QDir::Filters kinds) {
  QStringList paths;
  const QDir dir(rootDir);
  const QFileInfoList entries =
      dir.entryInfoList(NameFilters(mask), kinds | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QFileInfo& entry : entries) paths << entry.absoluteFilePath();
  return paths;
}

// Folders and other non-files count as 0 bytes, so a listing that mixes them can be summed.
qint64 SizeOf(const QFileInfo& info) { return info.isFile() ? info.size() : 0; }

qint64 LastWriteMSecs(const QString& path) {
  const QFileInfo info(path);
  // A missing file gives 0, the same value as a file last written at the epoch.
  return info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
}

// "#.##": up to two decimals without trailing zeros, no digit before the point when the
// integer part is zero, and no digit at all for zero.
QString FormatTwoDecimals(double value) {
  // Example: 1.499 gives "1.50" and then "1.5"; 0.5 gives "0.50", then "0.5", then ".5"; 0.001
  // gives "0.00", then "0", then an empty text.
  QString text = QString::number(value, 'f', 2);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  if (text == QLatin1String("0") || text == QLatin1String("-0")) return QString();
  if (text.startsWith(QLatin1String("0."))) text.remove(0, 1);
  if (text.startsWith(QLatin1String("-0."))) text.remove(1, 1);
  // The point is swapped for the default locale's decimal separator only at the end, after the
  // text tests above.
  return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

}  // namespace

// --- Processes and shell ---

quint32 TSysUtils::ExecAndWait(const QString& CommandLine) {
  QString program;
  QStringList arguments;
  return SplitCommandLine(CommandLine, program, arguments) ? RunAndWaitHidden(program, arguments)
                                                           : ExecFailed;
}

quint32 TSysUtils::ExecAndWait(const QString& Program, const QStringList& Arguments) {
  return RunAndWaitHidden(Program, Arguments);
}

quint32 TSysUtils::ExecCmd(const QString& CMD, bool Wait) {
  QString program;
  QStringList arguments;
  return SplitCommandLine(CMD, program, arguments) ? RunInOwnGroup(program, arguments, Wait)
                                                   : ExecFailed;
}

quint32 TSysUtils::ExecCmd(const QString& Program, const QStringList& Arguments, bool Wait) {
  return RunInOwnGroup(Program, Arguments, Wait);
}

QString TSysUtils::GetDosOutput(const QString& CommandLine, const QString& WorkingDir,
                                bool ShowWindow) {
  Q_UNUSED(ShowWindow);
  TProcessOptions options;
  options.WorkingDir = WorkingDir;
  options.CaptureOutput = true;
  options.CloseStdin = true;
  const TProcessResult result = ProcessRunner().RunAndWait(
      QStringLiteral("/bin/sh"), {QStringLiteral("-c"), CommandLine}, options);
  // Decoded as a whole, so that no character is split between two reads, and with every byte:
  // a NUL byte in the output does not cut the text short.
  return result.Started() ? QString::fromUtf8(result.Output) : QString();
}

quint32 TSysUtils::ShellExecAsAdminAndWait(QWidget* AHandle, const QString& FilePath,
                                           const QString& Params) {
  Q_UNUSED(AHandle);
  const Platform::TElevationResult result =
      Platform::Shell().RunElevatedAndWait(FilePath, QProcess::splitCommand(Params));
  switch (result.Outcome) {
    case TElevationOutcome::Finished:
      return static_cast<quint32>(result.ExitCode);
    case TElevationOutcome::StillRunning:
      return StillActive;
    case TElevationOutcome::NotStarted:
    case TElevationOutcome::Declined:
      break;
  }
  // Not started and declined both end here with 0, the same value a program that exits with 0
  // returns.
  return 0;
}

bool TSysUtils::ShellExec(const QString& FilePath, const QString& Arguments, QString* ErrorText) {
  return Platform::Shell().OpenProgram(FilePath, QProcess::splitCommand(Arguments), ErrorText);
}

bool TSysUtils::ShellOpen(const QString& FilePath) { return Platform::Shell().Open(FilePath); }

bool TSysUtils::ShellExplore(const QString& FilePath, QString* ErrorText) {
  return Platform::Shell().Explore(FilePath, ErrorText);
}

void TSysUtils::RestartApplication() {
  // The own file is a program: it is started, not opened as a document.
  ShellExec(QCoreApplication::applicationFilePath(), QString());
  // The start is requested before quitting, and its result is not checked, so the application
  // quits either way; quit takes effect once control returns to the event loop.
  QCoreApplication::quit();
}

// --- Special folders ---

QString TSysUtils::GetUserDocumentsDirPath() {
  return SpecialFolderPath(TSpecialFolder::Documents);
}
QString TSysUtils::GetUserDesktopDirPath() { return SpecialFolderPath(TSpecialFolder::Desktop); }
QString TSysUtils::GetUserAppDataDirPath() { return SpecialFolderPath(TSpecialFolder::AppData); }
QString TSysUtils::GetLocalAppDataDirPath() {
  return SpecialFolderPath(TSpecialFolder::LocalAppData);
}
QString TSysUtils::GetTempDirPath() { return SpecialFolderPath(TSpecialFolder::Temp); }

// --- Files and folders ---

bool TSysUtils::DeleteDirectory(const QString& DirPath) {
  // Without trailing "/": "link/" would stand for the folder a link points to.
  const QString path = WithoutTrailingSlash(DirPath);
  // A path ending in "." or ".." names a folder other than the last name suggests, e.g.
  // "/home/user/.." is all of /home, so such paths are refused.
  const QString name = QFileInfo(path).fileName();
  if (path.isEmpty() || path == QLatin1String("/") || name == QLatin1String(".") ||
      name == QLatin1String(".."))
    return false;
  const fs::path target = FsPath(path);
  // A missing path gives false rather than success; a dangling link still exists here and is
  // removed as a link.
  if (!PathExists(target)) return false;
  std::error_code ec;
  fs::remove_all(target, ec);
  return !ec;
}

bool TSysUtils::CopyDirectory(const QString& FromDirPath, const QString& ToDirPath) {
  // Trailing slashes are dropped so that from.filename() below is the folder's name: for "/a/src/"
  // it would be empty.
  const QString fromText = WithoutTrailingSlash(FromDirPath);
  const QString toText = WithoutTrailingSlash(ToDirPath);
  if (fromText.isEmpty() || toText.isEmpty()) return false;
  const fs::path from = FsPath(fromText);
  std::error_code ec;
  if (!fs::is_directory(from, ec)) return false;
  fs::path target = FsPath(toText);
  // An existing target folder receives a folder of the source's name: copying /a/src to an
  // existing /b writes /b/src.
  if (fs::is_directory(target, ec)) target /= from.filename();
  // Tested before anything is created, because a copy inside the source would be found again by
  // the iterator while it walks the source.
  if (IsInside(target, from)) return false;
  fs::create_directories(target, ec);
  if (ec || !fs::is_directory(target, ec)) return false;

  // The iterator does not descend into linked folders, so the contents of a link's target are
  // never walked.
  fs::recursive_directory_iterator it(from, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    const fs::directory_entry& entry = *it;
    // Lexically: a link must be copied under its own name, not its target's.
    const fs::path destination = target / entry.path().lexically_relative(from);
    bool copied = true;
    // The link test comes first because is_directory and is_regular_file follow links and would
    // copy a link's target instead.
    if (entry.is_symlink(ec)) {
      copied = CopySymlink(entry.path(), destination);
    } else if (entry.is_directory(ec)) {
      fs::create_directories(destination, ec);
      copied = !ec;
    } else if (entry.is_regular_file(ec)) {
      copied = CopyOneFile(entry.path(), destination);
    }  // sockets, pipes and devices are not copied
    if (!copied) return false;
  }
  // ec holds the status of the last step, so an error from the final increment is still reported.
  return !ec;
}

bool TSysUtils::CopyFile(const QString& FromPath, const QString& ToPath) {
  if (FromPath.isEmpty() || ToPath.isEmpty()) return false;
  const fs::path from = FsPath(FromPath);
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  // A folder standing at the target's name is no file to replace: copying into it would leave
  // a stray file there and report a copy that was never made.
  const fs::path target = FsPath(WithoutTrailingSlash(ToPath));
  if (fs::is_directory(target, ec)) return false;
  // Missing parent folders are created; if that fails, the copy below fails too.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  return CopyOneFile(from, target);
}

QString TSysUtils::ExpandFileNameRelBaseDir(const QString& FileName, const QString& BaseDir) {
  const QString joined =
      FileName.startsWith(QLatin1Char('/')) ? FileName : WithTrailingSlash(BaseDir) + FileName;
  const QString cleaned = CleanPath(joined);
  // Cleaning drops a trailing "/", which is put back when the joined path had one: "sub/" with
  // "/a" gives "/a/sub/", and an empty name with "/a" gives "/a/".
  if (joined.endsWith(QLatin1Char('/')) && !cleaned.endsWith(QLatin1Char('/')))
    return cleaned + QLatin1Char('/');
  return cleaned;
}

QString TSysUtils::GetParentDirPath(const QString& Path) {
  // A relative Path is resolved against the current folder. Example: "/a/b" gives "/a/b/..",
  // cleaned to "/a" and returned as "/a/"; for "/" the ".." above the root stays at "/".
  const QString parent = CleanPath(QDir(Path).absoluteFilePath(QStringLiteral("..")));
  return WithTrailingSlash(parent);
}

void TSysUtils::GetDirectoryFiles(const QString& RootDir, bool IncludeDirs, QStringList& FileList,
                                  const QString& FileMask) {
  FileList.clear();
  // A missing root, or one that is no folder, leaves the list empty.
  if (RootDir.isEmpty() || !QFileInfo(RootDir).isDir()) return;
  if (IncludeDirs) FileList << MatchingPaths(RootDir, FileMask, QDir::Dirs);
  // System adds entries that are neither plain files nor folders, such as broken links and device
  // files, so these are listed with the files.
  FileList << MatchingPaths(RootDir, FileMask, QDir::Files | QDir::System);
}

qint64 TSysUtils::GetSubdirectoriesCount(const QString& DirPath) {
  if (DirPath.isEmpty() || !QFileInfo(DirPath).isDir()) return 0;
  // "*.*" matches every name, so all folders are counted, hidden ones included.
  return MatchingPaths(DirPath, QStringLiteral("*.*"), QDir::Dirs).size();
}

qint64 TSysUtils::GetSizeOfFile(const QString& FilePath) {
  if (FilePath.isEmpty()) return -1;
  const QFileInfo info(FilePath);
  // QFileInfo reports a dangling link as not existing, yet it is the named entry; being no file it
  // gives 0 instead of going on to the wildcard search.
  if (info.exists() || info.isSymLink()) return SizeOf(info);
  const QString mask = info.fileName();
  // Without a wildcard, a missing name has nothing else to try.
  if (!mask.contains(QLatin1Char('*')) && !mask.contains(QLatin1Char('?'))) return -1;
  const QStringList matches =
      MatchingPaths(info.path(), mask, QDir::Dirs | QDir::Files | QDir::System);
  // Matches are sorted by name, so the alphabetically first one counts; if that is a folder the
  // result is 0.
  return matches.isEmpty() ? -1 : SizeOf(QFileInfo(matches.first()));
}

qint64 TSysUtils::GetSizeOfDir(const QString& DirPath, bool IncludeSubdirs) {
  QStringList entries;
  GetDirectoryFiles(DirPath, IncludeSubdirs, entries, QStringLiteral("*.*"));
  qint64 total = 0;
  // qMax turns -1, for an entry gone since the listing, into 0; folder entries add 0 anyway.
  for (const QString& entry : entries) total += qMax<qint64>(GetSizeOfFile(entry), 0);
  return total;
}

bool TSysUtils::FilesHaveSameDateTime(const QString& File1Path, const QString& File2Path) {
  return LastWriteMSecs(File1Path) == LastWriteMSecs(File2Path);
}

bool TSysUtils::RemoveUTFBoomFromFile(const QString& FilePath) {
  QFile in(FilePath);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray mark = ByteOrderMark(TTextEncoding::Utf8);
  // A file shorter than the mark, or starting with other bytes, is left untouched and counts as
  // success; after a match the read position sits just past the mark, so only the rest is copied.
  if (in.read(mark.size()) != mark) return true;
  Platform::TAtomicFile out(FilePath);
  QString error;
  if (!out.Open(error)) return false;
  // Copying in blocks of 1 MiB keeps memory use bounded for large files.
  constexpr qint64 BlockSize = 1024 * 1024;
  while (!in.atEnd()) {
    const QByteArray block = in.read(BlockSize);
    if (block.isEmpty() && in.error() != QFileDevice::NoError) return false;  // out discarded
    if (!out.Write(block, error)) return false;
  }
  return out.Commit(error);
}

QString TSysUtils::FormatByteSize(qint64 Bytes) {
  constexpr qint64 KB = 1024, MB = 1048576, GB = 1073741824;
  // The strict comparisons keep exact powers in the unit below: 1024 gives "1024 bytes" and
  // 1048576 gives "1024 KB", while 1536 gives 1.5 and so "1.5 KB".
  if (Bytes > GB) return FormatTwoDecimals(double(Bytes) / GB) + QStringLiteral(" GB");
  if (Bytes > MB) return FormatTwoDecimals(double(Bytes) / MB) + QStringLiteral(" MB");
  if (Bytes > KB) return FormatTwoDecimals(double(Bytes) / KB) + QStringLiteral(" KB");
  // Zero formats to an empty number, so 0 bytes gives " bytes" with a leading space.
  return FormatTwoDecimals(double(Bytes)) + QStringLiteral(" bytes");
}

// --- System information ---

bool TSysUtils::CheckEdgeIsInstalled(const QString& EdgeLoaderDllPath) {
  return Platform::EngineLoader().IsEngineInstalled(EdgeLoaderDllPath);
}

void TSysUtils::GetMacAddresses(QStringList& List) { List = Platform::NetworkAdapterLines(); }

void TSysUtils::GetWindowsCaptions(QStringList& WindowsCaptionsList) {
  WindowsCaptionsList = Platform::WindowTitles().TopLevelWindowTitles();
}

bool TSysUtils::ExitWindows(quint32 RebootParam, QString* ErrorText) {
  return Platform::SessionEnd().EndSession(RebootParam, ErrorText);
}

// The host name is cut to at most 256 characters.
QString TSysUtils::GetComputerNetName() { return QSysInfo::machineHostName().left(256); }

QString TSysUtils::GetUserFromWindows() {
  // This uses the effective user id, while AccountHome uses the real one; the two differ only when
  // the program runs with another user's rights.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_name || !*found->pw_name)
    return QStringLiteral("Unknown");
  // The name is decoded with the local 8-bit encoding and cut to at most 260 characters.
  return QString::fromLocal8Bit(found->pw_name).left(260);
}

}  // namespace Lumetra::Shared
