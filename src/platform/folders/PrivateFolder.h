// Folders that only their user can reach, for the files another user must not read, replace or
// take first under a known name: single-instance locks and local sockets.
#pragma once

#include <QString>

namespace Lumetra::Platform {

// Opens `Path` (absolute) as a private folder of the effective user: a real folder, not a
// symbolic link to one, owned by the user, with no permission for its group or for others.
// When `Create` is set and the folder is missing it is created with mode 0700 (its parent must
// exist). The open folder's descriptor, which the caller closes; -1 when the folder is missing,
// refused or cannot be opened.
int OpenPrivateFolder(const QString& Path, bool Create);

// Whether `Path` is such a folder (made first when `Create` is set and it is missing).
bool IsPrivateFolder(const QString& Path, bool Create);

}  // namespace Lumetra::Platform
