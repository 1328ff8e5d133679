// Lumetra: the designer. The engine's settings are made before the application object exists;
// the shared services (configuration, localisation) live for the whole run, and the project
// file association is repaired when it is incomplete; then the hint window is put in place and
// the main window runs until it is closed.
#include <QApplication>
#include <QFile>
#include <cstdio>
#include <exception>
#include <vector>

#include "designer/main/ExtensionAssociation.h"
#include "designer/main/MainForm.h"
#include "designer/main/ProgramHint.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/webview/AppScheme.h"
#include "platform/webview/WVLoader.h"
#include "shared/ProgramLifetime.h"
#include "shared/ProgramPaths.h"
#include "shared/SysUtils.h"

namespace {

using Lumetra::Shared::TProgramLifetime;
using Lumetra::Shared::TProgramPaths;

// The switches of every browser of the designer. Web security stays on in all of them.
constexpr char BrowserArguments[] = "--disable-logging --autoplay-policy=no-user-gesture-required";

int RunDesigner() {
  const QString loaderPath = TProgramPaths::GetWebView2LoaderDllWin64Path();
  if (!Lumetra::Shared::TSysUtils::CheckEdgeIsInstalled(loaderPath)) {
    Lumetra::Platform::MessageDialogs().ShowMessage(
        QStringLiteral("Ostrand Lumetra cannot continue because the Edge WebView2 runtime is "
                       "missing. Please, reinstall the product!"),
        QStringLiteral("Fatal error"), Lumetra::Platform::TMessageKind::Error,
        Lumetra::Platform::TMessageButton::Ok);
    return 0;
  }
  qputenv("WEBVIEW2_USER_DATA_FOLDER",
          QFile::encodeName(TProgramPaths::GetLocalAppDataDirPathForEdgeWebView()));
  qputenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", BrowserArguments);
  qunsetenv("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  qunsetenv("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");
  Lumetra::Platform::TWVLoader& loader = Lumetra::Platform::TWVLoader::Global();
  loader.SetLoaderDllPath(loaderPath);
  loader.StartWebView2();

  // Every tip of the designer shows in the designer's own hint window.
  const Lumetra::Designer::TProgramHint programHint;
  Lumetra::Designer::TMainForm mainForm(QApplication::arguments().mid(1));
  mainForm.show();
  return QApplication::exec();
}

// The shared services' start steps, then the designer's own: the project file association is
// written when it is incomplete (so every start repairs it), before the program block.
std::vector<TProgramLifetime::TStep> DesignerSteps() {
  std::vector<TProgramLifetime::TStep> steps =
      TProgramLifetime::StepsOf(Lumetra::Shared::TProgramKind::Designer);
  steps.push_back({QStringLiteral("project file association"),
                   [] { Lumetra::Designer::TExtensionAssociation::AssociateFileExt(false); },
                   {}});
  return steps;
}

}  // namespace

int main(int argc, char** argv) {
  Lumetra::Platform::PrepareWebEngine();
  QApplication application(argc, argv);
  TProgramLifetime lifetime(DesignerSteps());
  try {
    return lifetime.Run(RunDesigner);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Exception: %s\n", error.what());
    return 1;
  }
}
