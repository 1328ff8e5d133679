// Included by every test program that runs the browser engine: prepares the engine before
// main constructs the application object. (The test main disables the engine's sandbox, which
// cannot run as root.)
#pragma once

#include "platform/webview/AppScheme.h"

namespace Lumetra::Tests {

inline const bool WebEnginePrepared = [] {
  Platform::PrepareWebEngine();
  return true;
}();

}  // namespace Lumetra::Tests
