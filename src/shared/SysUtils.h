// System utilities: processes and shell, special folders, file and folder operations.
// Every function reports failure through its result and raises nothing of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QWidget;

namespace Lumetra::Shared {

class TSysUtils {
 public:
  TSysUtils() = delete;

  // Result of ExecAndWait and ExecCmd when the program could not be started or its end could
  // not be read. No exit status of a program equals it.
  static constexpr quint32 ExecFailed = 0xFFFFFFFFu;
  // Result of ShellExecAsAdminAndWait when the application quit while the program still ran.
  static constexpr quint32 StillActive = 259;

  // --- Processes and shell ---

  // Starts the command line and waits for its end without time limit; its exit code (128 + the
  // signal number when a signal ended it), or ExecFailed. The command line is split into
  // program and arguments with double quotes grouping (no shell is involved).
  static quint32 ExecAndWait(const QString& CommandLine);
  static quint32 ExecAndWait(const QString& Program, const QStringList& Arguments);
  // Starts the command line in a process group of its own, standard input at end of file,
  // waiting for its end when `Wait`. Waiting: the exit code or ExecFailed; not waiting: 0 once
  // started, or ExecFailed.
  static quint32 ExecCmd(const QString& CMD, bool Wait);
  static quint32 ExecCmd(const QString& Program, const QStringList& Arguments, bool Wait);
  // Runs `CommandLine` with /bin/sh -c in `WorkingDir` (empty: the current folder), standard
  // input at end of file, and returns everything it wrote to standard output and standard
  // error, in the order written, decoded as UTF-8 once it has ended (bytes that are no UTF-8
  // become U+FFFD, NUL bytes stay U+0000); empty when it cannot be started. Blocks until the
  // command has ended, without time limit. `ShowWindow` has no effect: the command gets no
  // console window.
  static QString GetDosOutput(const QString& CommandLine, const QString& WorkingDir,
                              bool ShowWindow);
  // Runs the program as administrator (pkexec) with `Params` split as a command line, waiting
  // while the event loop keeps running; its exit code, 0 when it cannot be started or the user
  // declines, StillActive when the application quits meanwhile. `AHandle` is not used: the
  // desktop places its own authentication dialog.
  static quint32 ShellExecAsAdminAndWait(QWidget* AHandle, const QString& FilePath,
                                         const QString& Params);
  // An executable file is started with `Arguments` (split as a command line); a document,
  // folder or address is opened with its usual program. False when nothing could be started,
  // with the reason in *ErrorText when that is given.
  static bool ShellExec(const QString& FilePath, const QString& Arguments,
                        QString* ErrorText = nullptr);
  // Opens a file, folder or address with its usual program.
  static bool ShellOpen(const QString& FilePath);
  // Shows the file selected in the file manager (or opens its folder). False when the file is
  // not there or neither could be reached, with the reason in *ErrorText when that is given.
  static bool ShellExplore(const QString& FilePath, QString* ErrorText = nullptr);
  // Starts the running program's own file anew, then asks the application to quit.
  static void RestartApplication();

  // --- Special folders ---
  // Each with a trailing "/". A folder that the environment does not name lies below the
  // account's home folder; an empty text when not even that is known (never "/").
  static QString GetUserDocumentsDirPath();
  static QString GetUserDesktopDirPath();
  static QString GetUserAppDataDirPath();
  static QString GetLocalAppDataDirPath();
  static QString GetTempDirPath();

  // --- Files and folders ---

  // Deletes the folder (or file) with everything in it, permanently. A symbolic link is
  // removed itself, never what it points to. False for a missing path, for "/" and when
  // anything could not be deleted.
  static bool DeleteDirectory(const QString& DirPath);
  // Copies the folder: to `ToDirPath` itself when that does not exist (creating the folders
  // above it), else into a folder of the source's name inside it; existing files are
  // replaced. False when the source is no folder, the target lies inside the source, or
  // anything could not be copied.
  static bool CopyDirectory(const QString& FromDirPath, const QString& ToDirPath);
  // Copies a file to `ToPath`, replacing an existing file. False when the source is no file,
  // when `ToPath` is a folder (or a link to one) and when the copy fails.
  static bool CopyFile(const QString& FromPath, const QString& ToPath);
  // `FileName` made absolute against `BaseDir` when it is relative, then normalised ("." and
  // ".." removed). An empty name gives `BaseDir` with a trailing "/".
  static QString ExpandFileNameRelBaseDir(const QString& FileName, const QString& BaseDir);
  // The full path of `Path` + "/.." with a trailing "/".
  static QString GetParentDirPath(const QString& Path);
  // Replaces the content of `FileList` with the full paths of the top-level entries of
  // `RootDir` whose names match `FileMask` ("*" and "?"; "*.*" matches every name): first the
  // folders (only when `IncludeDirs`), then the files, each by name.
  static void GetDirectoryFiles(const QString& RootDir, bool IncludeDirs, QStringList& FileList,
                                const QString& FileMask);
  // Number of folders at the top level of `DirPath`; 0 when it does not exist.
  static qint64 GetSubdirectoriesCount(const QString& DirPath);
  // Size in bytes of the file (0 for a folder); the last name may hold "*" and "?", then the
  // first match counts. -1 when nothing matches.
  static qint64 GetSizeOfFile(const QString& FilePath);
  // Sum of the sizes of the top-level files of `DirPath` (folders count 0).
  static qint64 GetSizeOfDir(const QString& DirPath, bool IncludeSubdirs);
  // True when both files were last written at the same millisecond; a missing file counts as
  // time zero.
  static bool FilesHaveSameDateTime(const QString& File1Path, const QString& File2Path);
  // Removes a leading UTF-8 byte order mark, replacing the file as a whole. False when the file
  // cannot be read or written (it then stays as it was).
  static bool RemoveUTFBoomFromFile(const QString& FilePath);
  // "1.5 KB", "1024 MB", "12 bytes": up to two decimals, the user's decimal separator.
  static QString FormatByteSize(qint64 Bytes);

  // --- System information and windows ---

  // True when the engine loader library at `EdgeLoaderDllPath` exists, loads, and reports an
  // installed browser engine (a non-empty version text).
  static bool CheckEdgeIsInstalled(const QString& EdgeLoaderDllPath);
  // Replaces the content of `List` with one line per network adapter: its kind letter ("E"
  // Ethernet, "W" wireless, "U" other), a comma and its hardware address; adapters whose
  // address is all zero are left out.
  static void GetMacAddresses(QStringList& List);
  // Replaces the content of the list with the titles of all top-level windows, visible or not;
  // titles of blanks only are left out, others are listed untrimmed.
  static void GetWindowsCaptions(QStringList& WindowsCaptionsList);
  // Logs the user off, restarts or shuts down as the flags (EWX_LOGOFF, EWX_REBOOT,
  // EWX_SHUTDOWN, EWX_POWEROFF) say; false when the system refuses. Other programs are never
  // forced closed. `ErrorText`, when given, receives the system's reason for a refusal.
  static bool ExitWindows(quint32 RebootParam, QString* ErrorText = nullptr);

  // The computer's name; empty when it cannot be read.
  static QString GetComputerNetName();
  // The signed-in user's account name; "Unknown" when it cannot be read.
  static QString GetUserFromWindows();
};

}  // namespace Lumetra::Shared
