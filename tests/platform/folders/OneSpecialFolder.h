// A special-folder service for tests, in place while it exists: it gives Value for one folder
// and no folder for every other.
#pragma once

#include <QString>

#include "platform/folders/SpecialFolders.h"

namespace Lumetra::Platform::Tests {

class TOneSpecialFolder final : public ISpecialFolders {
 public:
  explicit TOneSpecialFolder(TSpecialFolder Folder) : FFolder(Folder) { SetSpecialFolders(this); }
  ~TOneSpecialFolder() override { SetSpecialFolders(nullptr); }
  TOneSpecialFolder(const TOneSpecialFolder&) = delete;
  TOneSpecialFolder& operator=(const TOneSpecialFolder&) = delete;

  QString Value;

  QString Path(TSpecialFolder Folder) const override {
    return Folder == FFolder ? Value : QString();
  }

 private:
  TSpecialFolder FFolder;
};

}  // namespace Lumetra::Platform::Tests
