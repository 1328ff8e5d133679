// The ordered start and end of a program's shared services. Every program's main runs its body
// through one TProgramLifetime: the start steps run in order before the body, the end steps in
// reverse order after it, also when the body stops the program with TProgramExit (a failed
// installation check) or fails with an exception.
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace Lumetra::Shared {

enum class TProgramKind {
  Designer,
  CommandLineCompiler,
  RuntimeHost,
  IconChanger,
};

class TProgramLifetime {
 public:
  struct TStep {
    QString Name;
    std::function<void()> Start;
    std::function<void()> End;  // runs only when Start returned
  };

  // The shared services that `Kind` of program carries, in their start order.
  explicit TProgramLifetime(TProgramKind Kind);
  explicit TProgramLifetime(std::vector<TStep> Steps);

  // Starts every step, runs `Body` and ends the started steps in reverse order. Returns the
  // body's result, or the code of a TProgramExit thrown by the body or a start step. Any other
  // exception is thrown on after the ends have run. An end step that throws is reported on
  // standard error and the other ends still run.
  int Run(const std::function<int()>& Body);

  const std::vector<TStep>& Steps() const { return FSteps; }
  static std::vector<TStep> StepsOf(TProgramKind Kind);

 private:
  std::vector<TStep> FSteps;
};

}  // namespace Lumetra::Shared
