// The command-line compiler's own code: compiles one app project file with the shared compiler
// and prints what happens on the console.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <memory>

#include "shared/Translator.h"

namespace Lumetra::Shared {
class TCompilerModule;
class TRequisitesModule;
}  // namespace Lumetra::Shared

namespace Lumetra::Command {

class TMainModule {
 public:
  // Runs the installation check, which stops the program with exit code 1 when the
  // installation is incomplete.
  explicit TMainModule(const QStringList& Arguments);
  ~TMainModule();

  // The whole run: banner, then the usage text and the wait for Enter, or the compile. The
  // exit code is 0 after a successful compile and after the usage for a run without arguments;
  // 1 after a failed compile and after the usage for a project path that names no file.
  void Init();
  int ExitCode() const { return FExitCode; }

  void WriteConsoleLine(const QString& Text);
  void WriteConsoleLog(const QString& Text);

 private:
  void DataModuleCreate();
  void RequisitesError();
  void ShowHeader();
  void ShowUsage();
  void ShowFooter();
  void HandleCompilerStatus(const QString& Msg, bool& Cancel);
  void HandleCompilerError(const QString& ErrorMsg);
  bool HasDebugSwitch() const;

  QStringList FArguments;
  Shared::TTranslator Translator;
  std::unique_ptr<Shared::TRequisitesModule> FRequisitesModule;
  int FExitCode = 0;
};

}  // namespace Lumetra::Command
