// The identity of one build of the runtime host. One source makes both builds; they differ only
// in the subfolder of the app's local folder that holds the loader library and the browser
// data, and in the name of the loader library's archive entry and file.
#pragma once

#include "shared/AppArchiveLayout.h"

namespace Lumetra::Runtime {

struct TRuntimeBuild {
  const char* DataSubfolder;    // with a trailing "/"
  const char* LoaderEntryName;  // the archive entry and the file in the data subfolder
};

inline constexpr TRuntimeBuild Win64Build{"Win64/", Shared::TAppArchiveLayout::LoaderWin64Entry};
inline constexpr TRuntimeBuild Win32Build{"Win32/", Shared::TAppArchiveLayout::LoaderWin32Entry};

}  // namespace Lumetra::Runtime
