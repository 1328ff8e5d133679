// The replies of xcb, which the caller frees with free(), held so that they are.
#pragma once

#include <cstdlib>
#include <memory>

namespace Lumetra::Platform {

template <typename T>
using TXcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
TXcbReply<T> AdoptXcbReply(T* Reply) {
  return TXcbReply<T>(Reply, &std::free);
}

}  // namespace Lumetra::Platform
