// The proof that a bridge call has been answered. Only TBridgeCall makes one, by answering
// (success, failure or deliberately no reply), and every handler returns one: a handler with a
// path that does not answer its call does not compile.
#pragma once

namespace Lumetra::Browser {

class TBridgeCall;

class [[nodiscard]] TBridgeAnswer {
 private:
  friend class TBridgeCall;
  TBridgeAnswer() = default;
};

}  // namespace Lumetra::Browser
