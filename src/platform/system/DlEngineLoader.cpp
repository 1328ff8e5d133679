/*
 * Loads the given library, calls its exported engine-version function for the system's engine, and
 * reports whether a non-empty version came back. Once the library has loaded, it is closed again
 * on every path.
 */
#include "platform/system/DlEngineLoader.h"

#include <dlfcn.h>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "platform/system/EngineLoaderAbi.h"

namespace Lumetra::Platform {

bool TDlEngineLoader::IsEngineInstalled(const QString& LoaderPath) {
  const QFileInfo info(LoaderPath);
  if (LoaderPath.isEmpty() || !info.isFile()) return false;
  // An absolute path keeps the dynamic linker from searching its own folders for the name.
  const QByteArray path = QFile::encodeName(info.absoluteFilePath());
  // RTLD_NOW makes a library with unresolved symbols fail here, and RTLD_LOCAL keeps its symbols
  // away from other libraries.
  void* library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  bool installed = false;
  if (auto* getVersion =
          reinterpret_cast<TGetEngineVersionFunc>(dlsym(library, LUMETRA_ENGINE_VERSION_EXPORT))) {
    char16_t* version = nullptr;
    const int32_t result = getVersion(nullptr, &version);
    if (result == 0 && version) {
      installed = version[0] != u'\0';
      std::free(version);
    }
  }
  dlclose(library);
  return installed;
}

}  // namespace Lumetra::Platform
