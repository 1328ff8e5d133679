// The installation check of the designer and the command-line compiler: once at start it makes
// sure that the installation tree holds every file compiling needs and that the user has a
// samples folder, and otherwise tells its owner and stops the program with exit code 1.
#pragma once

#include <functional>

namespace Lumetra::Shared {

class TRequisitesModule {
 public:
  using TNotifyEvent = std::function<void(TRequisitesModule* Sender)>;

  // Fired once, without a reason, before the program is stopped.
  TNotifyEvent OnRequisiteError;

  // Returns only when everything is in place. Otherwise fires OnRequisiteError and throws
  // TProgramExit(1), the orderly stop that still ends every started service (the configuration
  // is written).
  void CheckRequisites();

 private:
  bool InstallationFilesExist() const;
  bool UserSamplesExist() const;
};

}  // namespace Lumetra::Shared
