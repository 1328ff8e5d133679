/*
 * Checks TDlEngineLoader::IsEngineInstalled against a table of paths, each paired with the answer
 * it should give: build fixtures, a file that is no shared object, a missing file, a folder and an
 * empty path. After each check, IsStillLoaded asks the dynamic linker whether the file is still
 * resident, so each library the check opens must be closed again.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <QFile>

#include "platform/system/DlEngineLoader.h"
#include "support/TestSupport.h"

using Lumetra::Platform::TDlEngineLoader;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::WriteFileBytes;

namespace {

struct TLoaderCase {
  const char* Name;
  QString Path;
  bool Installed;
};

// dlopen with RTLD_NOLOAD returns a handle only for a library already loaded and never loads one
// itself. The dlclose gives back the reference that this probe took.
bool IsStillLoaded(const QString& path) {
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

}  // namespace

TEST(EngineLoader, AnswersByTheLoadersVersionExport) {
  const QString dir = NewTempDir();
  WriteFileBytes(dir + "not-a-library.dll", "MZ this is no shared object\n");
  const TLoaderCase cases[] = {
      {"version 1.0", ENGINE_LOADER_FIXTURE_VERSION, true},
      {"no export", ENGINE_LOADER_FIXTURE_NO_EXPORT, false},
      {"empty version", ENGINE_LOADER_FIXTURE_EMPTY, false},
      {"success without a version", ENGINE_LOADER_FIXTURE_NULL_VERSION, false},
      {"failure result", ENGINE_LOADER_FIXTURE_FAILURE, false},
      {"not a library", dir + "not-a-library.dll", false},
      {"missing file", dir + "missing.dll", false},
      {"a folder", dir, false},
      {"empty path", QString(), false},
  };
  TDlEngineLoader loader;
  for (const TLoaderCase& c : cases) {
    EXPECT_EQ(loader.IsEngineInstalled(c.Path), c.Installed) << c.Name;
    // An empty path names no file, so there is nothing to probe.
    if (!c.Path.isEmpty()) {
      EXPECT_FALSE(IsStillLoaded(c.Path)) << c.Name << ": the library stays loaded";
    }
  }
}

// The same versioned fixture, copied under the loader's installed file name, must still be
// accepted and unloaded.
TEST(EngineLoader, LoadsTheLoaderUnderItsInstalledFileName) {
  const QString path = NewTempDir() + "WebView2Loader.dll";
  ASSERT_TRUE(QFile::copy(ENGINE_LOADER_FIXTURE_VERSION, path));
  TDlEngineLoader loader;
  EXPECT_TRUE(loader.IsEngineInstalled(path));
  EXPECT_FALSE(IsStillLoaded(path));
}
