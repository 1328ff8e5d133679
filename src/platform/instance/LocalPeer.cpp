#include "platform/instance/LocalPeer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace Lumetra::Platform {

qint64 LocalPeerUserId(qintptr Descriptor) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (Descriptor < 0 ||
      ::getsockopt(int(Descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
    return -1;
  return qint64(credentials.uid);
}

bool IsSameUserPeer(qintptr Descriptor) {
  return LocalPeerUserId(Descriptor) == qint64(::geteuid());
}

}  // namespace Lumetra::Platform
