// The icon changer's own code: replaces the main icon of an executable with the images of an
// icon file and answers only through its exit code.
#pragma once

#include <QStringList>

namespace Lumetra::IconChanger {

class TMainModule {
 public:
  explicit TMainModule(const QStringList& Arguments);

  // 0 when the icon was replaced or one of the two paths names no existing file (nothing is
  // done then); 1 when the replacement failed, leaving the executable unchanged.
  void Init();
  int ExitCode() const { return FExitCode; }

 private:
  QStringList FArguments;
  int FExitCode = 0;
};

}  // namespace Lumetra::IconChanger
