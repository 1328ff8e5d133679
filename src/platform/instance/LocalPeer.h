// Who is at the other end of a connected local (Unix domain) socket, as the kernel tells it.
#pragma once

#include <QtGlobal>

namespace Lumetra::Platform {

// The user id of the process at the other end of the connected local socket `Descriptor`; -1
// when unknown.
qint64 LocalPeerUserId(qintptr Descriptor);
// Whether that process runs as this process's effective user.
bool IsSameUserPeer(qintptr Descriptor);

}  // namespace Lumetra::Platform
