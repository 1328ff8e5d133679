// The runtime host: the program every compiled app is made of.
#include <QApplication>

#include "platform/webview/AppScheme.h"
#include "runtime/AppPreload.h"
#include "runtime/ExeZipLoader.h"

int main(int argc, char** argv) {
  Lumetra::Platform::PrepareWebEngine();
  // The program file's slow reads need no toolkit: they run while it starts.
  Lumetra::Runtime::TAppPreload preload(Lumetra::Runtime::LUMETRA_RUNTIME_BUILD);
  QApplication application(argc, argv);
  Lumetra::Runtime::TAppState& state = Lumetra::Runtime::AppState();
  state.Build = Lumetra::Runtime::LUMETRA_RUNTIME_BUILD;
  state.ProgramFilePath = QCoreApplication::applicationFilePath();
  state.Arguments = QCoreApplication::arguments().mid(1);
  state.Preload = &preload;
  return Lumetra::Runtime::RunProgramBlock();
}
