/*
 * Shows the toolkit's open, save and folder dialogs modally and returns the chosen paths. Show and
 * ShowOpenFiles both go through Run. Run builds a dialog parented to the active window and points
 * it at the folder that kind of dialog was last left in. SetUp then applies the caller's options
 * over that, and Run executes the dialog, records where it was left and deletes it. A cancelled
 * dialog, a dialog freed with its window, or a process without a widget application gives an empty
 * result.
 */
#include "platform/dialogs/QtFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStringList>

namespace Lumetra::Platform {

namespace {

// Runs after Run has set the remembered folder, so a non-empty Options.Folder overrides it. Folder
// dialogs return early and get no filters, default extension or preselected file.
void SetUp(QFileDialog& Dialog, TFileDialogKind Kind, const TFileDialogOptions& Options) {
  if (!Options.Title.isEmpty()) Dialog.setWindowTitle(Options.Title);
  if (!Options.Folder.isEmpty()) Dialog.setDirectory(Options.Folder);
  if (!Options.OkButtonText.isEmpty())
    Dialog.setLabelText(QFileDialog::Accept, Options.OkButtonText);
  if (!Options.FileNameLabel.isEmpty() && Kind != TFileDialogKind::Folder)
    Dialog.setLabelText(QFileDialog::FileName, Options.FileNameLabel);
  if (Kind == TFileDialogKind::Folder) {
    Dialog.setFileMode(QFileDialog::Directory);
    Dialog.setOption(QFileDialog::ShowDirsOnly);
    return;
  }
  if (Kind == TFileDialogKind::Open) {
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setFileMode(QFileDialog::AnyFile);
    // OverwritePrompt false turns the toolkit's overwrite confirmation off; true keeps it.
    Dialog.setOption(QFileDialog::DontConfirmOverwrite, !Options.OverwritePrompt);
  }
  // The list shows the display names only, as they were given.
  Dialog.setOption(QFileDialog::HideNameFilterDetails);
  QStringList filters;
  for (const TFileType& type : Options.FileTypes) filters << TQtFileDialogs::NameFilter(type);
  // With no file types the dialog keeps its own filter list.
  if (!filters.isEmpty()) Dialog.setNameFilters(filters);
  if (!Options.DefaultExtension.isEmpty()) Dialog.setDefaultSuffix(Options.DefaultExtension);
  if (!Options.FileName.isEmpty()) Dialog.selectFile(Options.FileName);
}

}  // namespace

QString TQtFileDialogs::NameFilter(const TFileType& Type) {
  return Type.DisplayName + QStringLiteral(" (") + Type.Mask + QLatin1Char(')');
}

std::optional<QString> TQtFileDialogs::Show(TFileDialogKind Kind,
                                            const TFileDialogOptions& Options) {
  const QStringList chosen = Run(Kind, Options, false);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first();
}

QStringList TQtFileDialogs::ShowOpenFiles(const TFileDialogOptions& Options) {
  return Run(TFileDialogKind::Open, Options, true);
}

QStringList TQtFileDialogs::Run(TFileDialogKind Kind, const TFileDialogOptions& Options,
                                bool Many) {
  // Widgets need a QApplication; a console-only core application gets the cancelled result.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
  QString& lastFolder = FLastFolders[static_cast<size_t>(Kind)];
  // Owned by the active window: freed with it, which the guard notices.
  QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
  // Each dialog starts where it was last left, the first time in the working folder (not where
  // another dialog was left).
  dialog->setDirectory(lastFolder.isEmpty() ? QDir::currentPath() : lastFolder);
  SetUp(*dialog, Kind, Options);
  if (Many && Kind == TFileDialogKind::Open) dialog->setFileMode(QFileDialog::ExistingFiles);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  // The guard is null when the owning window was freed during exec, which also freed the dialog.
  if (!dialog) return {};
  // Stored even when cancelled, so the next dialog of this kind reopens where the user navigated.
  lastFolder = dialog->directory().absolutePath();
  const QStringList chosen = dialog->selectedFiles();
  delete dialog.data();
  if (!accepted) return {};
  return chosen;
}

}  // namespace Lumetra::Platform
