// Lumetra: the designer. The engine's settings are made before the application object exists;
// the shared services (configuration, localisation) live for the whole run, and the project
// file association is repaired when it is incomplete; then the hint window is put in place and
// the main window runs until it is closed.
//
// One designer runs per user: a later start hands its command line to the running one and ends
// with exit code 0 before it makes any window, writing nothing. The instance is given up only
// after the configuration has been written, so a designer started anew (the restart after a
// change of look) finds it free.
#include <QApplication>
#include <QFile>
#include <cstdio>
#include <exception>
#include <vector>

#include "designer/main/DesignerTestHook.h"
#include "designer/main/ExtensionAssociation.h"
#include "designer/main/MainForm.h"
#include "designer/main/ProgramHint.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/instance/AppInstances.h"
#include "platform/webview/AppScheme.h"
#include "platform/webview/WVLoader.h"
#include "shared/DefaultBrowserArguments.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramLifetime.h"
#include "shared/ProgramPaths.h"
#include "shared/RequisitesModule.h"
#include "shared/SysUtils.h"
#include "shared/Translator.h"

namespace {

using Lumetra::Platform::TAppInstances;
using Lumetra::Shared::TProgramLifetime;
using Lumetra::Shared::TProgramPaths;

// The single-instance check: false when the running designer took this start's command line.
bool IsFirstInstance(TAppInstances& Instances, const QStringList& Arguments) {
  if (Instances.Start(Arguments) != TAppInstances::TStartResult::HandedOver) return true;
  // Nothing of this run is written: the running designer owns the configuration.
  if (Lumetra::Shared::ProgramConfig) Lumetra::Shared::ProgramConfig->DiscardAtEnd();
  return false;
}

int RunDesigner(TAppInstances& JvAppInstances) {
  Lumetra::Designer::TDesignerTestHook::WatchMessages();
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
  // The one default switch text of every browser of the designer; the engine's loader leaves
  // out the switch that would turn the same-origin rule off.
  qputenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
          QByteArray(Lumetra::Shared::DefaultBrowserArguments.data(),
                     Lumetra::Shared::DefaultBrowserArguments.size()));
  qunsetenv("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  qunsetenv("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");
  Lumetra::Platform::TWVLoader& loader = Lumetra::Platform::TWVLoader::Global();
  loader.SetLoaderDllPath(loaderPath);
  loader.StartWebView2();

  const QStringList arguments = QApplication::arguments().mid(1);
  if (!IsFirstInstance(JvAppInstances, arguments)) return 0;
  // The installation is checked as the main window begins, before any of it exists: a broken
  // one is told and ends the program (exit code 1).
  Lumetra::Shared::TRequisitesModule requisitesModule;
  requisitesModule.OnRequisiteError = [](Lumetra::Shared::TRequisitesModule*) {
    constexpr Lumetra::Shared::TTranslator translator;
    Lumetra::Platform::MessageDialogs().ShowMessage(
        translator.T("Ostrand Lumetra detect a problem with the program requisites and cannot "
                     "solve it. Please, reinstall Ostrand Lumetra. The program cannot continue "
                     "and must be terminated now."),
        Lumetra::Platform::ProgramTitle(), Lumetra::Platform::TMessageKind::Error,
        Lumetra::Platform::TMessageButton::Ok);
  };
  requisitesModule.CheckRequisites();
  // Every tip of the designer shows in the designer's own hint window.
  const Lumetra::Designer::TProgramHint programHint;
  Lumetra::Designer::TMainForm mainForm(arguments);
  mainForm.JvAppInstances = &JvAppInstances;
  QObject::connect(&JvAppInstances, &TAppInstances::CmdLineReceived, &mainForm,
                   &Lumetra::Designer::TMainForm::JvAppInstancesCmdLineReceived);
  // Once the window has closed, later starts wait for this designer to end.
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &JvAppInstances,
                   &TAppInstances::SetEnding);
  mainForm.show();
  const int exitCode = QApplication::exec();
  JvAppInstances.SetEnding();
  return exitCode;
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
  // The boxes are titled with the program's name, not its file's ("Lumetra.exe"); the
  // application's name stays, as it names the folders of the program's data.
  Lumetra::Platform::SetProgramTitle(QStringLiteral("Lumetra"));
  TAppInstances instances(QStringLiteral("designer"));
  TProgramLifetime lifetime(DesignerSteps());
  int exitCode = 1;
  try {
    exitCode = lifetime.Run([&instances] { return RunDesigner(instances); });
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Exception: %s\n", error.what());
  }
  // The configuration is written: the instance is free for the next designer (and a restart
  // asked for by the window starts now).
  instances.Release();
  return exitCode;
}
