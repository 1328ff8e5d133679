// The script that compiles the current app outside the designer with the command-line
// compiler: it asks for the target file and writes it. A Windows batch file (UTF-8 with a
// byte-order mark, CR LF line ends) when the chosen name ends with ".bat", else a shell script
// that does the same job here (UTF-8 without a mark, LF line ends, executable), which the save
// dialog offers first since a batch file cannot run on this system.
//
// A module lives for one use: the batch compiler dialog makes it, sets Debug and Pause from its
// check boxes, calls SaveBatFile and frees it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "platform/dialogs/FileDialogs.h"
#include "shared/MessageError.h"
#include "shared/Translator.h"

namespace Lumetra::Designer {

// A script that could not be written; the message names the file and the reason, ready to be
// shown.
class TBatFileError : public Shared::TMessageError {
 public:
  using TMessageError::TMessageError;
};

class TBatFileModule : public QObject {
  Q_OBJECT

 public:
  explicit TBatFileModule(QObject* Parent = nullptr);

  // The compiler's debug switch on the compiler's command line (false after creation).
  bool Debug() const { return FDebug; }
  void SetDebug(bool Value) { FDebug = Value; }
  // A pause at the end of the script, to see the results (true after creation).
  bool Pause() const { return FPause; }
  void SetPause(bool Value) { FPause = Value; }

  // The save dialog's setup: its title, button, default extension, the shell script type first
  // and the batch file type, and the prompt before a file is replaced.
  const Platform::TFileDialogOptions& SaveDialog() const { return FSaveDialog; }

  // Asks for the target file, starting in the project file's folder with the project file's
  // name and the first type's extension suggested, and writes it (replacing an existing one),
  // then shows it in the file manager. Cancelling writes nothing. Without a current app that
  // has a project file nothing happens. A project file that is not there (nothing is asked
  // then), a path that the chosen format cannot carry and a file that cannot be written throw
  // TBatFileError (nothing is shown then).
  void SaveBatFile();

  // The contents written for the project file `AppFilePath` and the compiler at
  // TProgramPaths::GetProgramCLIPath, with the current Debug and Pause. The shell script holds
  // each path's bytes as they are, in single quotes, and ends with the compiler's exit status.
  // The batch file doubles each "%" of a path; a path holding a double quote or a control
  // character (a line break) cannot stand in a batch line and throws TBatFileError.
  QByteArray BatFileBytes(const QString& AppFilePath) const;
  QByteArray ShellScriptBytes(const QString& AppFilePath) const;
  // Whether `FilePath` gets a batch file (its name ends with ".bat", any letter case) rather
  // than a shell script.
  static bool IsBatFilePath(const QString& FilePath);

 private:
  // Writes the script for the current app to `FilePath`, replacing an existing file.
  void WriteBatFile(const QString& FilePath, const QString& AppFilePath);
  // The remarks both formats carry, translated; the batch file's own words, "REM" first.
  QString CreatedRemark() const;
  QString InformationRemark() const;

  Shared::TTranslator FTranslator;
  Platform::TFileDialogOptions FSaveDialog;
  bool FDebug = false;
  bool FPause = true;
};

}  // namespace Lumetra::Designer
