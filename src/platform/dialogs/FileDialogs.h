// File and folder dialogs: pick a file to open, a file to save, or a folder. The programs reach
// them through a service that tests replace, so that no modal dialog ever waits for a person
// during a test.
//
// Each of the three dialogs keeps what a call does not set (the folder it last showed) for the
// next call of the same dialog. The dialogs are modal and run a nested event loop: the window
// that owns one may be freed while it is open, which cancels the dialog.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Lumetra::Platform {

// One entry of a dialog's list of file types: the name shown and the one mask it stands for
// ("Text files", "*.txt").
struct TFileType {
  QString DisplayName;
  QString Mask;
  friend bool operator==(const TFileType&, const TFileType&) = default;
};

enum class TFileDialogKind { Open, Save, Folder };

struct TFileDialogOptions {
  // The window title; empty: the dialog's own.
  QString Title;
  // The file name the dialog starts with (open and save only).
  QString FileName;
  // The file types offered, the first one selected; none: every file (open and save only).
  QList<TFileType> FileTypes;
  // Save only: ask before a file that exists is replaced.
  bool OverwritePrompt = false;
  // The text of the button that confirms the choice; empty: the dialog's own.
  QString OkButtonText;
  // Open and save: the extension (without the dot) given to a typed name that has none.
  QString DefaultExtension;
  // The folder the dialog starts in; empty: where this dialog was last left.
  QString Folder;
  // The label of the file name field (open and save only); empty: the dialog's own.
  QString FileNameLabel;
};

class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;
  // Shows the dialog `Kind` modally, owned by the currently active window. The chosen file's
  // or folder's full path (a folder's path as the dialog gives it); none when the dialog was
  // cancelled or its owner was freed while it was open.
  virtual std::optional<QString> Show(TFileDialogKind Kind, const TFileDialogOptions& Options) = 0;
  // The open dialog with several files to choose at once (each must exist): their full paths
  // in the order the dialog gives them; none when cancelled. Unless a service offers that
  // choice, one file is asked for with Show.
  virtual QStringList ShowOpenFiles(const TFileDialogOptions& Options) {
    const std::optional<QString> chosen = Show(TFileDialogKind::Open, Options);
    return chosen ? QStringList{*chosen} : QStringList();
  }
};

// The service in use: the widget toolkit's file dialogs (unless a test has put another in place).
IFileDialogs& FileDialogs();
// Puts `dialogs` in place (not owned); nullptr restores the default.
void SetFileDialogs(IFileDialogs* dialogs);

}  // namespace Lumetra::Platform
