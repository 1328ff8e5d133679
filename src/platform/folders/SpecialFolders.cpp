#include "platform/folders/SpecialFolders.h"

#include "platform/folders/XdgSpecialFolders.h"

namespace Lumetra::Platform {

namespace {
ISpecialFolders* g_folders = nullptr;
}

ISpecialFolders& SpecialFolders() {
  static TXdgSpecialFolders xdg;
  return g_folders ? *g_folders : xdg;
}

void SetSpecialFolders(ISpecialFolders* folders) { g_folders = folders; }

}  // namespace Lumetra::Platform
