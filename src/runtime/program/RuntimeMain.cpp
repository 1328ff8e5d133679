// The runtime host: the program every compiled app is made of.
#include <QApplication>

#include "platform/webview/AppScheme.h"
#include "runtime/ExeZipLoader.h"

int main(int argc, char** argv) {
  Lumetra::Platform::PrepareWebEngine();
  QApplication application(argc, argv);
  Lumetra::Runtime::TAppState& state = Lumetra::Runtime::AppState();
  state.Build = Lumetra::Runtime::LUMETRA_RUNTIME_BUILD;
  state.ProgramFilePath = QCoreApplication::applicationFilePath();
  state.Arguments = QCoreApplication::arguments().mid(1);
  return Lumetra::Runtime::RunProgramBlock();
}
