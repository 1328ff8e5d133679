// LumetraCLI: compiles the app project file given as the first argument; "/debug" allows the
// developer tools of the compiled apps.
#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "cli/MainModule.h"
#include "shared/ProgramLifetime.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Lumetra::Shared::TProgramLifetime lifetime(Lumetra::Shared::TProgramKind::CommandLineCompiler);
  try {
    return lifetime.Run([] {
      Lumetra::Command::TMainModule mainModule(QCoreApplication::arguments());
      mainModule.Init();
      return mainModule.ExitCode();
    });
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Exception: %s\n", error.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "Exception: unknown error\n");
    return 1;
  }
}
