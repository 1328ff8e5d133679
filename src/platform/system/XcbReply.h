// The replies of xcb, which the caller frees with free(), held so that they are.
#pragma once

#include <xcb/xcb.h>
#include <cstdlib>
#include <memory>

namespace Lumetra::Platform {

template <typename T>
using TXcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
TXcbReply<T> AdoptXcbReply(T* Reply) {
  return TXcbReply<T>(Reply, &std::free);
}

// The reply that `ReplyFunction` (an xcb_..._reply) gives for `Cookie`; empty on an error, which
// is taken here: left to the connection, it would reach the event queue of the connection's
// owner (the toolkit's, when its connection is used) as an X error.
template <typename TReplyFunction, typename TCookie>
auto XcbReply(xcb_connection_t* Connection, TReplyFunction ReplyFunction, TCookie Cookie) {
  xcb_generic_error_t* error = nullptr;
  auto reply = AdoptXcbReply(ReplyFunction(Connection, Cookie, &error));
  std::free(error);
  return reply;
}

}  // namespace Lumetra::Platform
