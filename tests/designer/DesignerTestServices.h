// Stand-ins for the platform services the designer's forms use, put in place for a test's
// lifetime: file dialogs that answer from a script, message boxes and a shell that record.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/shell/Shell.h"

namespace Lumetra::Designer::Tests {

// Answers every dialog with `Answer` (none: cancelled) and records what was asked.
class TScriptedFileDialogs : public Platform::IFileDialogs {
 public:
  TScriptedFileDialogs() { Platform::SetFileDialogs(this); }
  ~TScriptedFileDialogs() override { Platform::SetFileDialogs(nullptr); }

  std::optional<QString> Answer;
  std::vector<Platform::TFileDialogOptions> Asked;

  std::optional<QString> Show(Platform::TFileDialogKind,
                              const Platform::TFileDialogOptions& Options) override {
    Asked.push_back(Options);
    return Answer;
  }
};

// Records the message boxes and answers each with `Answer`.
class TRecordingMessageDialogs : public Platform::IMessageDialogs {
 public:
  TRecordingMessageDialogs() { Platform::SetMessageDialogs(this); }
  ~TRecordingMessageDialogs() override { Platform::SetMessageDialogs(nullptr); }

  Platform::TMessageButton Answer = Platform::TMessageButton::Ok;
  std::vector<QString> Texts;

  Platform::TMessageButton ShowMessage(const QString& Text, const QString&, Platform::TMessageKind,
                                       Platform::TMessageButtons) override {
    Texts.push_back(Text);
    return Answer;
  }
};

// Records what is opened; starts nothing.
class TRecordingShell : public Platform::IShell {
 public:
  TRecordingShell() { Platform::SetShell(this); }
  ~TRecordingShell() override { Platform::SetShell(nullptr); }

  std::vector<QString> Opened;

  bool Open(const QString& Target) override {
    Opened.push_back(Target);
    return true;
  }
  bool OpenProgram(const QString& FilePath, const QStringList&, QString*) override {
    Opened.push_back(FilePath);
    return true;
  }
  bool Explore(const QString&, QString*) override { return true; }
  Platform::TElevationResult RunElevatedAndWait(const QString&, const QStringList&) override {
    return {};
  }
};

}  // namespace Lumetra::Designer::Tests
