// The orderly stop of a program with an exit code, for the places that must end the run (a
// failed installation check). Throw it from the program's body outside a running event loop;
// TProgramLifetime::Run catches it, runs every end step (so the configuration is still written)
// and returns the code. It deliberately derives from no standard exception, so the handlers of
// ordinary errors (which catch std::exception) never swallow it.
#pragma once

namespace Lumetra::Shared {

class TProgramExit {
 public:
  explicit TProgramExit(int ExitCode) : FExitCode(ExitCode) {}
  int ExitCode() const { return FExitCode; }

 private:
  int FExitCode;
};

}  // namespace Lumetra::Shared
