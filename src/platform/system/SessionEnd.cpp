#include "platform/system/SessionEnd.h"

#include "platform/system/LogindSessionEnd.h"

namespace Lumetra::Platform {

namespace {
ISessionEnd* g_sessionEnd = nullptr;
}

ISessionEnd& SessionEnd() {
  static TLogindSessionEnd logind;
  return g_sessionEnd ? *g_sessionEnd : logind;
}

void SetSessionEnd(ISessionEnd* sessionEnd) { g_sessionEnd = sessionEnd; }

}  // namespace Lumetra::Platform
