#include "iconchanger/MainModule.h"

#include <QFileInfo>
#include <exception>

#include "shared/ExeUtils.h"

namespace Lumetra::IconChanger {

namespace {

bool IsExistingFile(const QStringList& Arguments, int Index) {
  return Index < Arguments.size() && QFileInfo(Arguments.at(Index)).isFile();
}

}  // namespace

TMainModule::TMainModule(const QStringList& Arguments) : FArguments(Arguments) {}

void TMainModule::Init() {
  FExitCode = 0;
  if (!IsExistingFile(FArguments, 1) || !IsExistingFile(FArguments, 2)) return;
  Shared::TExeUtils exeUtils;
  try {
    exeUtils.ChangeExeIcon(FArguments.at(1), FArguments.at(2));
  } catch (const std::exception&) {
    // The message is not shown anywhere: the exit code is the only answer.
    FExitCode = 1;
  }
}

}  // namespace Lumetra::IconChanger
