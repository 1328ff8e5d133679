// Small programs that tests put in place of real ones (shell scripts recording how they were
// called), and waiting for what a detached program leaves behind.
#pragma once

#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QThread>

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace Lumetra::Tests {

// Writes an executable "/bin/sh" script with `body` at `path`.
inline void WriteScript(const QString& path, const QString& body) {
  WriteFileBytes(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                  QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

// Script lines that write the script's arguments, one per line, to `recordPath`; the file
// appears complete or not at all.
inline QString RecordArgumentsTo(const QString& recordPath) {
  return QStringLiteral(
             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part' && "
             "mv '%1.part' '%1'")
      .arg(recordPath);
}

// Script lines that write the script's own path ($0) and then its arguments, one per line, to
// "<script>.args" beside it; the file appears complete or not at all. No path is spelled in the
// script, so it may lie in a folder of any name (blanks, quotes, "$").
inline QString RecordCallBesideScript() {
  return QStringLiteral(
      "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > "
      "\"$0.args.part\" && mv \"$0.args.part\" \"$0.args\"");
}

// Waits (processing events) until `path` exists; false after `timeoutMs`.
inline bool WaitForFile(const QString& path, int timeoutMs = ReadyTimeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!QFileInfo::exists(path)) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  return true;
}

// The lines of a recorded file, without the last line's end.
inline QStringList RecordedLines(const QString& path) {
  QString text = QString::fromUtf8(ReadFileBytes(path));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// For its lifetime, the test process's standard input is a pipe that stays open and never
// gets a byte, as a terminal nobody types into: a program that inherits it and reads waits.
class THeldOpenStandardInput {
 public:
  THeldOpenStandardInput() {
    FSaved = ::dup(STDIN_FILENO);
    if (::pipe(FPipe) == 0) ::dup2(FPipe[0], STDIN_FILENO);
  }
  ~THeldOpenStandardInput() {
    if (FSaved >= 0) ::dup2(FSaved, STDIN_FILENO);
    for (const int handle : {FSaved, FPipe[0], FPipe[1]})
      if (handle >= 0) ::close(handle);
  }
  THeldOpenStandardInput(const THeldOpenStandardInput&) = delete;
  THeldOpenStandardInput& operator=(const THeldOpenStandardInput&) = delete;

 private:
  int FSaved = -1;
  int FPipe[2] = {-1, -1};
};

// Script lines that read standard input to its end, waiting 60 s at most, and append how the
// read ended to `recordPath`: "0" when the end came, "124" when it was still waiting.
inline QString ReadStandardInputTo(const QString& recordPath) {
  return QStringLiteral("timeout 60 cat > /dev/null; echo $? >> '%1'").arg(recordPath);
}

}  // namespace Lumetra::Tests
