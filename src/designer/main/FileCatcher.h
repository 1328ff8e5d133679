// One drop of files on a window, as the window received it: the paths of the dropped files in
// the order the drop gave them, and the point where they were let go. Only files of this machine
// count as dropped files: an address of another kind in the same drop (a web page, say) is left
// out.
//
// The catcher keeps its own copy of the drop, so the window may finish the drop at once and
// act on the files afterwards.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QMimeData;

namespace Lumetra::Designer {

class TFileCatcher {
 public:
  // `Data`: what was dropped; `DropPoint`: where, in the client coordinates of the window that
  // received the drop.
  TFileCatcher(const QMimeData& Data, const QPoint& DropPoint);

  // The number of dropped files.
  int FileCount() const { return static_cast<int>(FFiles.size()); }
  QPoint DropPoint() const { return FDropPoint; }
  // The path of the dropped file `Idx` (0 to FileCount() - 1), in the system's own notation.
  QString GetFile(int Idx) const { return FFiles.at(Idx); }

 private:
  QStringList FFiles;
  QPoint FDropPoint;
};

}  // namespace Lumetra::Designer
