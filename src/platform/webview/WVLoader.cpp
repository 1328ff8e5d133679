#include "platform/webview/WVLoader.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/system/EngineLoader.h"

namespace Lumetra::Platform {

namespace {

TWVLoader* GlobalReplacement = nullptr;

QString WithTrailingSlash(const QString& Path) {
  return Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}

}  // namespace

TWVLoader& TWVLoader::Global() {
  static TWVLoader own;
  return GlobalReplacement ? *GlobalReplacement : own;
}

void TWVLoader::SetGlobal(TWVLoader* Loader) { GlobalReplacement = Loader; }

bool TWVLoader::StartWebView2() {
  if (FState != TState::NotStarted) return false;
  FState = TState::Initializing;

  const QString userData = qEnvironmentVariable("WEBVIEW2_USER_DATA_FOLDER");
  FUserDataFolder = WithTrailingSlash(
      userData.isEmpty()
          ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
          : QDir::cleanPath(userData));

  // The engine reads its switches once, when it starts; switches given to the engine
  // directly stay in front of the program's.
  const QString arguments =
      qEnvironmentVariable("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS").trimmed();
  if (!arguments.isEmpty()) {
    const QString own = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            (own.isEmpty() ? arguments : own + QLatin1Char(' ') + arguments).toLocal8Bit());
  }

  // Checked here rather than later from the event loop: a host form created next finds the
  // loader ready and makes its browser at once instead of at its first poll, 300 ms on.
  CheckLoader();
  return true;
}

void TWVLoader::CheckLoader() {
  if (!FLoaderDllPath.isEmpty() && EngineLoader().IsEngineInstalled(FLoaderDllPath)) {
    FState = TState::Initialized;
    return;
  }
  FState = TState::Error;
  FErrorMessage =
      FLoaderDllPath.isEmpty()
          ? QStringLiteral("The browser engine cannot be started: no engine loader was given.")
          : QStringLiteral("The browser engine cannot be started: the engine loader \"%1\" is "
                           "missing or finds no browser engine installed.")
                .arg(QDir::toNativeSeparators(FLoaderDllPath));
}

}  // namespace Lumetra::Platform
