// The engine loader of a process: one per process, started by the program's start-up before
// any browser host exists. Starting it passes the engine settings of the environment on to the
// engine and checks the loader library at once (the engine itself starts with the first
// browser); browser hosts created while it has not started yet poll it until it is ready.
//
// The environment it reads when started:
//   WEBVIEW2_USER_DATA_FOLDER              the folder of the persistent profile (storage, cache)
//   WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS  the engine's command-line switches; they go to the
//                                          engine through QTWEBENGINE_CHROMIUM_FLAGS, so the
//                                          loader must start before the engine's first use
//
// Web security is always on: the switch that turns the same-origin policy off
// ("--disable-web-security") never reaches the engine, whatever the arguments say, and the
// engine takes no switch from the program's own command line.
#pragma once

#include <QString>

namespace Lumetra::Platform {

class TWVLoader {
 public:
  enum class TState { NotStarted, Initializing, Initialized, Error };

  TWVLoader() = default;
  TWVLoader(const TWVLoader&) = delete;
  TWVLoader& operator=(const TWVLoader&) = delete;

  // The process's loader (a test may put another in place with SetGlobal).
  static TWVLoader& Global();
  // Puts `Loader` in place as the process's loader (not owned); nullptr restores the own.
  static void SetGlobal(TWVLoader* Loader);

  // The loader library whose engine check decides whether the engine can be used.
  const QString& LoaderDllPath() const { return FLoaderDllPath; }
  void SetLoaderDllPath(const QString& Value) { FLoaderDllPath = Value; }

  // Passes the environment on to the engine and checks the loader library; false (and
  // nothing done) when it was started before.
  bool StartWebView2();

  // The engine's switches: `Own` (what QTWEBENGINE_CHROMIUM_FLAGS held) followed by
  // `Arguments` (the browser arguments), split and quoted as the engine reads them, without the
  // switch that turns web security off.
  static QString EngineSwitches(const QString& Own, const QString& Arguments);

  TState State() const { return FState; }
  bool Initialized() const { return FState == TState::Initialized; }
  bool InitializationError() const { return FState == TState::Error; }
  // Why the engine cannot be used; empty unless InitializationError().
  const QString& ErrorMessage() const { return FErrorMessage; }

  // The folder of the persistent profile, with a trailing "/": WEBVIEW2_USER_DATA_FOLDER as
  // found at the start, else the program's local application-data folder.
  const QString& UserDataFolder() const { return FUserDataFolder; }

 private:
  void CheckLoader();

  QString FLoaderDllPath;
  QString FUserDataFolder;
  QString FErrorMessage;
  TState FState = TState::NotStarted;
};

}  // namespace Lumetra::Platform
