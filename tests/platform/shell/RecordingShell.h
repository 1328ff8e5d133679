// A shell service for tests: in place for its lifetime, it records what it is asked to open,
// start, show or run elevated, starts nothing and answers as the test says.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/shell/Shell.h"

namespace Lumetra::Tests {

class TRecordingShell : public Platform::IShell {
 public:
  struct TRun {
    QString Program;
    QStringList Arguments;
    // Elevated runs only: the program file's bytes at the moment it was run.
    QByteArray Content;
  };

  TRecordingShell() { Platform::SetShell(this); }
  ~TRecordingShell() override {
    if (&Platform::Shell() == this) Platform::SetShell(nullptr);
  }
  TRecordingShell(const TRecordingShell&) = delete;
  TRecordingShell& operator=(const TRecordingShell&) = delete;

  // Each call, first to last: the targets opened, the programs started, the files shown in the
  // file manager and the elevated runs.
  QStringList Opened;
  std::vector<TRun> Started;
  QStringList Explored;
  std::vector<TRun> Elevated;

  // What Open, OpenProgram and Explore answer; when false, `Reason` goes to the callers that
  // ask for one.
  bool Answer = true;
  QString Reason;
  Platform::TElevationResult ElevationResult{Platform::TElevationOutcome::Finished, 0};
  // Runs while the elevated program "runs".
  std::function<void()> DuringElevation;

  bool Open(const QString& Target) override {
    Opened << Target;
    return Answer;
  }
  bool OpenProgram(const QString& FilePath, const QStringList& Arguments,
                   QString* ErrorText) override {
    Started.push_back({FilePath, Arguments, {}});
    return Answered(ErrorText);
  }
  bool Explore(const QString& FilePath, QString* ErrorText) override {
    Explored << FilePath;
    return Answered(ErrorText);
  }
  Platform::TElevationResult RunElevatedAndWait(const QString& FilePath,
                                                const QStringList& Arguments) override {
    QFile file(FilePath);
    Elevated.push_back(
        {FilePath, Arguments, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
    if (DuringElevation) DuringElevation();
    return ElevationResult;
  }

 private:
  bool Answered(QString* ErrorText) const {
    if (!Answer && ErrorText) *ErrorText = Reason;
    return Answer;
  }
};

}  // namespace Lumetra::Tests
