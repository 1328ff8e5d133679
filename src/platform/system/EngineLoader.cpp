#include "platform/system/EngineLoader.h"

#include "platform/system/DlEngineLoader.h"

namespace Lumetra::Platform {

namespace {
IEngineLoader* g_loader = nullptr;
}

IEngineLoader& EngineLoader() {
  static TDlEngineLoader dl;
  return g_loader ? *g_loader : dl;
}

void SetEngineLoader(IEngineLoader* loader) { g_loader = loader; }

}  // namespace Lumetra::Platform
