// Who is at the other end of a connected local (Unix domain) socket, as the kernel tells it.
#pragma once

#include <QtGlobal>

namespace Lumetra::Platform {

// Whether the process at the other end of the connected local socket `Descriptor` runs as this
// process's effective user; false when that cannot be told.
bool IsSameUserPeer(qintptr Descriptor);

}  // namespace Lumetra::Platform
