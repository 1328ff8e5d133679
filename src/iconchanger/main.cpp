// LumetraIcon: the executable's path and the icon file's path as its two arguments.
#include <QStringList>

#include "iconchanger/MainModule.h"
#include "shared/ProgramLifetime.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  Lumetra::Shared::TProgramLifetime lifetime(Lumetra::Shared::TProgramKind::IconChanger);
  return lifetime.Run([&] {
    Lumetra::IconChanger::TMainModule mainModule(arguments);
    mainModule.Init();
    return mainModule.ExitCode();
  });
}
