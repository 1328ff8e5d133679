// Whether a local file lies inside one of a set of folders, by its path as written and by the
// path its links lead to: a ".." step or a link that leads out of a folder counts as outside.
#pragma once

#include <QString>
#include <QStringList>

class QUrl;

namespace Lumetra::Platform {

class TLocalFolders {
 public:
  TLocalFolders() = delete;

  // True when `FilePath` (absolute) lies below one of `Folders` (absolute paths, with or
  // without a final "/"). A file that exists is also followed through its links; a folder is
  // never inside itself.
  static bool Contains(const QStringList& Folders, const QString& FilePath);
  // True for a `file:` address of a file that Contains() `Folders`; false for every other
  // address.
  static bool ContainsAddress(const QStringList& Folders, const QUrl& Address);
};

}  // namespace Lumetra::Platform
