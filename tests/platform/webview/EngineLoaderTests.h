// What the tests of the engine loader and of the forms that use it share: an engine loader check
// that answers as told, and the process's engine loader made ready for the forms of a test.
#pragma once

#include <QString>

#include "platform/system/EngineLoader.h"
#include "platform/webview/WVLoader.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

namespace Lumetra::Tests {

// Answers every check with `Installed`, and counts the checks.
class TFakeEngineLoader : public Platform::IEngineLoader {
 public:
  bool IsEngineInstalled(const QString& LoaderPath) override {
    ++Checks;
    LastPath = LoaderPath;
    return Installed;
  }
  bool Installed = true;
  int Checks = 0;
  QString LastPath;
};

// A loader of its own in place of the process's, its check answered by a fake; the real
// check and the process's loader come back at the end.
class TTestLoader {
 public:
  TTestLoader() {
    Platform::SetEngineLoader(&Check);
    Platform::TWVLoader::SetGlobal(&Loader);
    Loader.SetLoaderDllPath(TestRoot() + QStringLiteral("/WebView2Loader.dll"));
  }
  ~TTestLoader() {
    Platform::TWVLoader::SetGlobal(nullptr);
    Platform::SetEngineLoader(nullptr);
  }
  TTestLoader(const TTestLoader&) = delete;
  TTestLoader& operator=(const TTestLoader&) = delete;

  // Starts the loader and waits until its check has answered; whether it is initialised.
  bool StartAndWait() {
    Loader.StartWebView2();
    WaitUntil([this] { return Loader.State() != Platform::TWVLoader::TState::Initializing; });
    return Loader.Initialized();
  }

  TFakeEngineLoader Check;
  Platform::TWVLoader Loader;
};

}  // namespace Lumetra::Tests
