// The widget toolkit's file dialogs. Every call makes a new dialog owned by the active window,
// so that freeing that window while the dialog is open frees the dialog with it (and counts as
// cancelled) instead of leaving a dialog that outlives its owner; the folder each of the three
// dialogs last showed is kept here for its next call. Without a graphical application every
// dialog counts as cancelled.
#pragma once

#include <QString>
#include <array>

#include "platform/dialogs/FileDialogs.h"

namespace Lumetra::Platform {

class TQtFileDialogs : public IFileDialogs {
 public:
  std::optional<QString> Show(TFileDialogKind Kind, const TFileDialogOptions& Options) override;
  QStringList ShowOpenFiles(const TFileDialogOptions& Options) override;

  // The dialog's name filter for `Type`: "Text files (*.txt)".
  static QString NameFilter(const TFileType& Type);

 private:
  // The files chosen in the dialog `Kind`, several at once with `Many` (open only); none when
  // cancelled.
  QStringList Run(TFileDialogKind Kind, const TFileDialogOptions& Options, bool Many);

  // The folder each dialog showed when it was last closed; empty before the first call.
  std::array<QString, 3> FLastFolders;
};

}  // namespace Lumetra::Platform
