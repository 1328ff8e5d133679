// Compiles one app project with the app compiler, as the command-line compiler would:
//   CompileBenchmark <project file> <installation folder>
// Prints the number of statuses and the outcome; exit code 0 on success.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <exception>

#include "shared/CompilerModule.h"
#include "shared/ProgramPaths.h"

using namespace Lumetra::Shared;

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 3) {
    std::fprintf(stderr, "usage: CompileBenchmark <project file> <installation folder>\n");
    return 2;
  }
  TProgramPaths::SetProgramDirPath(arguments[2]);
  TCompilerModule module;
  module.SetInCommandLineMode(true);
  int statuses = 0;
  QElapsedTimer timer;
  // The archives are written straight into the outputs, from "Compiling app files" to the
  // first "Compiling the app for Windows ..." status; the rest is preparing the outputs
  // before and announcing (and signing) them after.
  qint64 archiveStart = 0, archiveEnd = -1;
  module.OnCompilerStatus = [&](TCompilerModule*, const QString& Msg, bool&) {
    ++statuses;
    if (Msg == QLatin1String("Compiling app files")) archiveStart = timer.elapsed();
    if (Msg.startsWith(QLatin1String("Compiling the app for Windows")) && archiveEnd < 0) {
      archiveEnd = timer.elapsed();
      std::printf("archives written in %.2f s\n", double(archiveEnd - archiveStart) / 1000.0);
    }
  };
  module.OnCompilerError = [](TCompilerModule*, const QString& Msg) {
    std::fprintf(stderr, "error: %s\n", Msg.toLocal8Bit().constData());
  };
  timer.start();
  try {
    module.CompileFromFile(arguments[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "failed: %s\n", error.what());
    return 1;
  }
  std::printf("compile: %s, %d statuses, %.2f s inside the program\n",
              module.Success() ? "success" : "failed", statuses, double(timer.elapsed()) / 1000.0);
  return module.Success() ? 0 : 1;
}
