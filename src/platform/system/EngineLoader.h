// Whether the browser engine can be used, asked of an engine loader library.
#pragma once

#include <QString>

namespace Lumetra::Platform {

class IEngineLoader {
 public:
  virtual ~IEngineLoader() = default;
  // True when the loader library at `LoaderPath` exists, loads, exports the engine version
  // function and, asked for the system's engine, answers a version that is not empty. The
  // library is unloaded again before the answer.
  virtual bool IsEngineInstalled(const QString& LoaderPath) = 0;
};

// The service in use: the dynamic-linker check unless a test has put another in place.
IEngineLoader& EngineLoader();
// Puts `loader` in place (not owned); nullptr restores the dynamic-linker check.
void SetEngineLoader(IEngineLoader* loader);

}  // namespace Lumetra::Platform
