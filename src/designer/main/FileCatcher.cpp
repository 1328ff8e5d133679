/*
 * Keeps the local-file paths of a drop, in drop order, with the drop point; non-file addresses and
 * empty paths are skipped.
 */
#include "designer/main/FileCatcher.h"

#include <QMimeData>
#include <QUrl>

namespace Lumetra::Designer {

TFileCatcher::TFileCatcher(const QMimeData& Data, const QPoint& DropPoint) : FDropPoint(DropPoint) {
  for (const QUrl& url : Data.urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!path.isEmpty()) FFiles << path;
  }
}

}  // namespace Lumetra::Designer
