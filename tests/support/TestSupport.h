// Helpers shared by the test programs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Lumetra::Tests {

// How long a test waits for something that has to come: a server's answer, a window, a page,
// a program's end. The whole suite runs in parallel on machines that are busy with other work,
// where a start that takes a second alone can take a minute, so the limit is long; it still
// ends well inside the time each test may run (300 s), so what never comes fails with its own
// message. Waits that show that something does NOT happen keep their own short limits.
constexpr int ReadyTimeoutMs = 120000;

// The private folder of the running test process; HOME, the XDG folders, TMPDIR and
// XDG_RUNTIME_DIR all lie inside it. Removed when the process ends.
QString TestRoot();

// A fresh, empty folder inside TestRoot(), with a trailing "/".
QString NewTempDir(const QString& hint = QStringLiteral("dir"));

// The label ctest runs the test with (tests/CMakeLists.txt): "unit", "engine" or "desktop";
// empty when a test program is run by hand.
QString TestLabel();

// Source folder of the tests (for fixture files kept in the repository) and their build folder
// (for fixtures made by the build), both with a trailing "/".
QString SourceDir();
QString BinaryDir();

QByteArray ReadFileBytes(const QString& path);

// What a program run to its end gave back.
struct TProgramRun {
  bool Finished = false;  // false: not started, not ended in time, or ended by a signal
  int ExitCode = -1;
  QString Out;
  QString Err;
};
// Runs `program` with `arguments` (no shell) and waits at most `timeoutMs` for its end.
TProgramRun RunProgram(const QString& program, const QStringList& arguments = {},
                       int timeoutMs = ReadyTimeoutMs);
// The standard output of a tool that must end with exit code 0; a test failure otherwise.
QString ToolOutput(const QString& program, const QStringList& arguments);
void WriteFileBytes(const QString& path, const QByteArray& bytes);

}  // namespace Lumetra::Tests
