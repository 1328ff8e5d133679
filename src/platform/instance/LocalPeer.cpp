/*
 * Asks the kernel, through SO_PEERCRED, for the peer's user id and compares it with the effective
 * user; a bad descriptor or failed query gives false.
 */
#include "platform/instance/LocalPeer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace Lumetra::Platform {

bool IsSameUserPeer(qintptr Descriptor) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (Descriptor < 0 ||
      ::getsockopt(int(Descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
    return false;
  return credentials.uid == ::geteuid();
}

}  // namespace Lumetra::Platform
