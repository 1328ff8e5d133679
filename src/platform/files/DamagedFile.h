// Setting aside a file that could not be used (not readable, or not of its form), so that a new
// one can take its place while the old contents stay on disk for the user to look at or mend.
#pragma once

#include <QString>

namespace Lumetra::Platform {

// Which name the file gets aside.
enum class TAsideName {
  Fixed,   // exactly `Path` + `Suffix`; a file an earlier run set aside there is replaced
  Unused,  // `Path` + `Suffix`, else the first of "-2" to "-999" after it that nothing has
};

// Renames the file `Path` to its name aside and syncs its folder, so the rename survives a
// power cut. Returns the file's new path, or the empty text when it could not be renamed (it
// stays where it was; with `Unused`, also when every name is taken).
QString SetDamagedFileAside(const QString& Path, const QString& Suffix, TAsideName Name);

}  // namespace Lumetra::Platform
