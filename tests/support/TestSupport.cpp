/*
 * Helpers that keep test files inside the private root whose path the test main passes in
 * LUMETRA_TEST_ROOT. They also read and write whole files, throwing std::runtime_error on failure,
 * and run outside programs through QProcess. ToolOutput builds on RunProgram and adds a gtest
 * check.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <stdexcept>

namespace Lumetra::Tests {

QString TestRoot() { return QString::fromLocal8Bit(qgetenv("LUMETRA_TEST_ROOT")); }

QString NewTempDir(const QString& hint) {
  // Twelve hex digits of a fresh UUID keep folders with the same hint apart, as in
  // work/dir-3f2a9c0b1d4e/.
  const QString path = TestRoot() + QStringLiteral("/work/") + hint + QLatin1Char('-') +
                       QUuid::createUuid().toString(QUuid::Id128).left(12) + QLatin1Char('/');
  if (!QDir().mkpath(path)) throw std::runtime_error("cannot create a test folder");
  return path;
}

QString TestLabel() { return QString::fromLocal8Bit(qgetenv("LUMETRA_TEST_LABEL")); }

QString SourceDir() { return QStringLiteral(LUMETRA_TEST_SOURCE_DIR "/"); }
QString BinaryDir() { return QStringLiteral(LUMETRA_TEST_BINARY_DIR "/"); }

QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  // The mkpath result goes unchecked; a missing folder shows up as a failed open below.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A short write counts as a failure, as a failed open does.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

TProgramRun RunProgram(const QString& program, const QStringList& arguments, int timeoutMs) {
  QProcess process;
  process.start(program, arguments);
  TProgramRun run;
  // On timeout the process is killed and waited on for up to 5 s, and Finished stays false.
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(5000);
  } else {
    run.Finished = process.exitStatus() == QProcess::NormalExit;
  }
  // ExitCode stays -1 unless the program ended normally.
  if (run.Finished) run.ExitCode = process.exitCode();
  run.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.Err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

QString ToolOutput(const QString& program, const QStringList& arguments) {
  const TProgramRun run = RunProgram(program, arguments);
  // The check does not stop the test, which goes on with whatever standard output came back.
  EXPECT_TRUE(run.Finished && run.ExitCode == 0)
      << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
      << run.Err.toStdString();
  return run.Out;
}

}  // namespace Lumetra::Tests
