// A process runner for tests: in place for its lifetime, it records every program it is asked
// to run and runs it for real, so the test sees both what was run and what it did.
#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/process/ProcessRunner.h"

namespace Lumetra::Tests {

class TRecordingProcessRunner final : public Platform::IProcessRunner {
 public:
  struct TRun {
    QString Program;  // as the caller named it
    QStringList Arguments;
  };

  TRecordingProcessRunner() { Platform::SetProcessRunner(this); }
  ~TRecordingProcessRunner() override {
    if (&Platform::ProcessRunner() == this) Platform::SetProcessRunner(nullptr);
  }
  TRecordingProcessRunner(const TRecordingProcessRunner&) = delete;
  TRecordingProcessRunner& operator=(const TRecordingProcessRunner&) = delete;

  // Each run, first to last, waited for or detached.
  std::vector<TRun> Runs;

  // The runs of the program whose file is named `Name` ("xdg-mime" for "/usr/bin/xdg-mime").
  std::vector<TRun> RunsOf(const QString& Name) const {
    std::vector<TRun> runs;
    for (const TRun& run : Runs)
      if (QFileInfo(run.Program).fileName() == Name) runs.push_back(run);
    return runs;
  }

  Platform::TProcessResult RunAndWait(const QString& Program, const QStringList& Arguments,
                                      const Platform::TProcessOptions& Options) override {
    Runs.push_back({Program, Arguments});
    return FReal.RunAndWait(Program, Arguments, Options);
  }
  bool StartDetached(const QString& Program, const QStringList& Arguments,
                     const Platform::TProcessOptions& Options, qint64* Pid,
                     QString* ErrorText) override {
    Runs.push_back({Program, Arguments});
    return FReal.StartDetached(Program, Arguments, Options, Pid, ErrorText);
  }

 private:
  Platform::TProcessRunner FReal;
};

}  // namespace Lumetra::Tests
