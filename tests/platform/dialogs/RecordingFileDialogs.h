// A file-dialog service for tests: it records every file or folder dialog instead of showing
// it and answers as the test says.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/dialogs/FileDialogs.h"

namespace Lumetra::Tests {

// Records every file or folder dialog instead of showing it and answers with `Answer` (none:
// cancelled); `OnShow` stands for the time the modal dialog is open.
class TRecordingFileDialogs : public Platform::IFileDialogs {
 public:
  struct TShown {
    Platform::TFileDialogKind Kind;
    Platform::TFileDialogOptions Options;
  };
  std::vector<TShown> Shown;
  std::optional<QString> Answer;
  std::function<void()> OnShow;

  std::optional<QString> Show(Platform::TFileDialogKind Kind,
                              const Platform::TFileDialogOptions& Options) override {
    Shown.push_back({Kind, Options});
    if (OnShow) OnShow();
    return Answer;
  }
};

}  // namespace Lumetra::Tests
