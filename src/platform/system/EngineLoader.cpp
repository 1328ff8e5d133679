/*
 * Hands out the process's engine loader, the dynamic-linker check by default, through a service
 * slot that tests can replace.
 */
#include "platform/system/EngineLoader.h"

#include "platform/ServiceSlot.h"
#include "platform/system/DlEngineLoader.h"

namespace Lumetra::Platform {

using EngineLoaderSlot = TServiceSlot<IEngineLoader, TDlEngineLoader>;

IEngineLoader& EngineLoader() { return EngineLoaderSlot::Current(); }

void SetEngineLoader(IEngineLoader* loader) { EngineLoaderSlot::Replace(loader); }

}  // namespace Lumetra::Platform
