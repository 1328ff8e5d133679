#include "shared/ProgramLifetime.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "shared/I18nModule.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramExit.h"

namespace Lumetra::Shared {

namespace {

void StartProgramConfig() {
  if (ProgramConfig) throw std::logic_error("the program configuration exists already");
  ProgramConfig = new TProgramConfig();
}

void EndProgramConfig() {
  // Repairs the recent files, raises the run counter and writes the file.
  delete ProgramConfig;
  ProgramConfig = nullptr;
}

void StartI18nModule() {
  if (I18nModule) throw std::logic_error("the localisation module exists already");
  I18nModule = new TI18nModule();
}

void EndI18nModule() {
  delete I18nModule;
  I18nModule = nullptr;
}

void ReportEndFailure(const QString& Step, const char* Reason) {
  std::fprintf(stderr, "Ending %s failed: %s\n", Step.toLocal8Bit().constData(), Reason);
}

}  // namespace

std::vector<TProgramLifetime::TStep> TProgramLifetime::StepsOf(TProgramKind Kind) {
  const bool withConfiguration =
      Kind == TProgramKind::Designer || Kind == TProgramKind::CommandLineCompiler;
  std::vector<TStep> steps;
  // First: the form base's default corner preference (designer and runtime host).
  // The system utilities' window-title list is made on its first use and needs no step.
  if (withConfiguration)
    steps.push_back(
        {QStringLiteral("program configuration"), &StartProgramConfig, &EndProgramConfig});
  // After the configuration, which it reads while it starts: the localisation module.
  if (withConfiguration)
    steps.push_back({QStringLiteral("localisation module"), &StartI18nModule, &EndI18nModule});
  return steps;
}

TProgramLifetime::TProgramLifetime(TProgramKind Kind) : FSteps(StepsOf(Kind)) {}

TProgramLifetime::TProgramLifetime(std::vector<TStep> Steps) : FSteps(std::move(Steps)) {}

int TProgramLifetime::Run(const std::function<int()>& Body) {
  size_t started = 0;
  int exitCode = 0;
  std::exception_ptr failure;
  try {
    for (const TStep& step : FSteps) {
      if (step.Start) step.Start();
      ++started;
    }
    exitCode = Body();
  } catch (const TProgramExit& exit) {
    exitCode = exit.ExitCode();
  } catch (...) {
    failure = std::current_exception();
  }
  while (started > 0) {
    const TStep& step = FSteps[--started];
    if (!step.End) continue;
    try {
      step.End();
    } catch (const std::exception& error) {
      ReportEndFailure(step.Name, error.what());
    } catch (...) {
      ReportEndFailure(step.Name, "unknown error");
    }
  }
  if (failure) std::rethrow_exception(failure);
  return exitCode;
}

}  // namespace Lumetra::Shared
