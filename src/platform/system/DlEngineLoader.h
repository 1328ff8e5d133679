// The engine check through the dynamic linker: dlopen, dlsym, one call, dlclose.
#pragma once

#include "platform/system/EngineLoader.h"

namespace Lumetra::Platform {

class TDlEngineLoader final : public IEngineLoader {
 public:
  bool IsEngineInstalled(const QString& LoaderPath) override;
};

}  // namespace Lumetra::Platform
