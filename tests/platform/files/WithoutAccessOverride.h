// Takes the power to write where the permission bits forbid it from the calling thread while it
// lives, so that a read-only file or folder is read-only for a test run as root too.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Lumetra::Tests {

class TWithoutAccessOverride {
 public:
  TWithoutAccessOverride() {
    if (::syscall(SYS_capget, &FHeader, FSaved) != 0) return;
    __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    FActive = ::syscall(SYS_capset, &FHeader, reduced) == 0;
  }
  ~TWithoutAccessOverride() {
    if (FActive) ::syscall(SYS_capset, &FHeader, FSaved);
  }
  TWithoutAccessOverride(const TWithoutAccessOverride&) = delete;
  TWithoutAccessOverride& operator=(const TWithoutAccessOverride&) = delete;

 private:
  __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FSaved[2]{};
  bool FActive = false;
};

}  // namespace Lumetra::Tests
