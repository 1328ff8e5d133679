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

// The switch that turns the same-origin policy off for every page.
const QLatin1String WebSecuritySwitch("disable-web-security");

// `Switches` split as the engine splits its switch variable: at blanks, with double quotes
// grouping (and removed).
QStringList SplitSwitches(const QString& Switches) {
  QStringList arguments;
  QString argument;
  bool quoted = false;
  bool inArgument = false;
  for (const QChar c : Switches) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      inArgument = true;
    } else if (c == QLatin1Char(' ') && !quoted) {
      if (inArgument && !argument.isEmpty()) arguments.append(argument);
      argument.clear();
      inArgument = false;
    } else {
      argument += c;
      inArgument = true;
    }
  }
  if (!argument.isEmpty()) arguments.append(argument);
  return arguments;
}

bool IsWebSecuritySwitch(const QString& Argument) {
  QStringView name(Argument);
  if (name.startsWith(QLatin1String("--")))
    name = name.mid(2);
  else if (name.startsWith(QLatin1Char('-')))
    name = name.mid(1);
  else
    return false;
  const qsizetype equals = name.indexOf(QLatin1Char('='));
  if (equals >= 0) name = name.left(equals);
  return name.compare(WebSecuritySwitch, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString TWVLoader::EngineSwitches(const QString& Own, const QString& Arguments) {
  QStringList kept;
  for (const QString& argument : SplitSwitches(Own + QLatin1Char(' ') + Arguments)) {
    if (IsWebSecuritySwitch(argument)) continue;
    kept.append(argument.contains(QLatin1Char(' ')) ? QLatin1Char('"') + argument + QLatin1Char('"')
                                                    : argument);
  }
  return kept.join(QLatin1Char(' '));
}

namespace {}  // namespace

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
      userData.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                         : QDir::cleanPath(userData));

  // The engine reads its switches once, when it starts; switches given to the engine
  // directly stay in front of the program's. The variable is always set: the engine then
  // takes no switch from the program's own command line.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
          EngineSwitches(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"),
                         qEnvironmentVariable("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"))
              .toLocal8Bit());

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
          : QStringLiteral(
                "The browser engine cannot be started: the engine loader \"%1\" is "
                "missing or finds no browser engine installed.")
                .arg(QDir::toNativeSeparators(FLoaderDllPath));
}

}  // namespace Lumetra::Platform
