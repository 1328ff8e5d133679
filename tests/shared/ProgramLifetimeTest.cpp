/*
 * Checks how TProgramLifetime runs a program: the steps' starts run in order, then the body, then
 * the ends of the started steps in reverse order, and the body's result is returned. TRecorder
 * makes steps that append to one shared log and can be made to throw, so each case compares the
 * whole log and the exit code. Later tests build the lifetime from a program kind and check which
 * kinds load and save the configuration file, in this process and in a separate fixture process.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <stdexcept>

#include "shared/ProgramConfig.h"
#include "shared/ProgramExit.h"
#include "shared/ProgramLifetime.h"
#include "support/TestSupport.h"

using namespace Lumetra::Shared;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::WriteFileBytes;

namespace {

// Steps that note their starts and ends; the step named in `FailingStart` throws `Failure`.
struct TRecorder {
  QStringList Log;
  // Called by the start named in FailingStart before that start logs, so a failing start leaves no
  // entry in the log.
  std::function<void()> Failure;
  QString FailingStart;
  QString FailingEnd;

  // The lambdas capture this, so the recorder must outlive the lifetime that runs these steps.
  std::vector<TProgramLifetime::TStep> Steps(const QStringList& Names) {
    std::vector<TProgramLifetime::TStep> steps;
    for (const QString& name : Names)
      steps.push_back({name,
                       [this, name] {
                         if (name == FailingStart) Failure();
                         Log << QStringLiteral("start ") + name;
                       },
                       [this, name] {
                         Log << QStringLiteral("end ") + name;
                         if (name == FailingEnd) throw std::runtime_error("end failed");
                       }});
    return steps;
  }
};

const QStringList Names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

TEST(ProgramLifetime, StartsInOrderAndEndsInReverse) {
  struct TCase {
    const char* Name;
    std::function<int(TRecorder&)> Body;
    QString FailingStart;
    int ExitCode;
    QStringList Log;
  };
  const QStringList full = {"start A", "start B", "start C", "body", "end C", "end B", "end A"};
  const TCase cases[] = {
      {"normal end",
       [](TRecorder& r) {
         r.Log << "body";
         return 7;
       },
       {},
       7,
       full},
      {"orderly stop from the body",
       [](TRecorder& r) -> int {
         r.Log << "body";
         throw TProgramExit(1);
       },
       {},
       1,
       full},
      {"orderly stop from a start: only the started steps end",
       [](TRecorder& r) {
         // C's start throws TProgramExit(3) before logging, so neither the body nor C's end runs,
         // and Run returns 3.
         r.Log << "body";
         return 0;
       },
       "C",
       3,
       {"start A", "start B", "end B", "end A"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecorder recorder;
    recorder.FailingStart = c.FailingStart;
    // Only the third case names a failing start, so its exit code comes from here.
    recorder.Failure = [] { throw TProgramExit(3); };
    TProgramLifetime lifetime(recorder.Steps(Names));
    EXPECT_EQ(lifetime.Run([&] { return c.Body(recorder); }), c.ExitCode);
    EXPECT_EQ(recorder.Log, c.Log);
  }
}

TEST(ProgramLifetime, OtherFailuresRunTheEndsAndGoOn) {
  TRecorder recorder;
  TProgramLifetime lifetime(recorder.Steps(Names));
  // Any exception other than TProgramExit still runs all three ends and then reaches the caller
  // unchanged.
  EXPECT_THROW(lifetime.Run([]() -> int { throw std::runtime_error("body failed"); }),
               std::runtime_error);
  EXPECT_EQ(recorder.Log,
            QStringList({"start A", "start B", "start C", "end C", "end B", "end A"}));

  // An end that fails is reported and the earlier steps still end.
  TRecorder failingEnd;
  // B's end logs and then throws. Run still ends A, returns the body's 0 and reports the failure
  // on stderr.
  failingEnd.FailingEnd = QStringLiteral("B");
  TProgramLifetime second(failingEnd.Steps(Names));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(second.Run([] { return 0; }), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Ending B failed: end failed"),
            std::string::npos);
  EXPECT_EQ(failingEnd.Log,
            QStringList({"start A", "start B", "start C", "end C", "end B", "end A"}));
}

TEST(ProgramLifetime, ConfigurationLivesAroundTheBodyOfTheProgramsThatCarryIt) {
  const QString file = TProgramConfig::GetConfigFilePath();
  for (const TProgramKind kind : {TProgramKind::Designer, TProgramKind::CommandLineCompiler}) {
    // On a fresh test root, Designer reads ExecCount 0 and stores 1. CommandLineCompiler then
    // finds the file, reads 1 and stores 2.
    const qint64 before = QFileInfo::exists(file) ? 1 : 0;
    const int code = TProgramLifetime(kind).Run([&] {
      EXPECT_NE(ProgramConfig, nullptr);
      if (ProgramConfig) {
        EXPECT_EQ(ProgramConfig->Behaviour->ExecCount, before);
      }
      // An orderly stop still saves and releases the configuration, and the return below is never
      // reached.
      throw TProgramExit(1);
      return 0;
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ProgramConfig, nullptr);
    EXPECT_TRUE(ReadFileBytes(file).contains(
        QStringLiteral("<ExecCount>%1</ExecCount>").arg(before + 1).toUtf8()));
  }
  QFile::remove(file);
  for (const TProgramKind kind : {TProgramKind::RuntimeHost, TProgramKind::IconChanger}) {
    // These kinds run without a configuration, so the body returns 0 and no file appears.
    EXPECT_EQ(TProgramLifetime(kind).Run([] { return ProgramConfig ? 9 : 0; }), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
  }
}

TEST(ProgramLifetime, RealProcessWritesTheConfigurationOnEveryOrderlyEnd) {
  const QString project = NewTempDir(QStringLiteral("projects")) + QStringLiteral("app.kvo");
  WriteFileBytes(project, "project");
  struct TCase {
    QString Mode;
    int ExitCode;
  };
  const TCase cases[] = {{QStringLiteral("normal"), 0}, {QStringLiteral("stop"), 1}};
  qint64 runs = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode.toStdString());
    QProcess process;
    // A separate executable whose path this macro holds, started with the mode and the project
    // path as arguments.
    process.start(QStringLiteral(LUMETRA_LIFETIME_FIXTURE), {c.Mode, project});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.ExitCode) << process.readAllStandardError().toStdString();
    // The fixture prints the ExecCount it read, so the first run's 0 requires the configuration
    // file to be absent when this test starts.
    EXPECT_EQ(process.readAllStandardOutput(), QStringLiteral("ExecCount %1\n").arg(runs).toUtf8());
    ++runs;
    const QByteArray file = ReadFileBytes(TProgramConfig::GetConfigFilePath());
    EXPECT_TRUE(file.contains(QStringLiteral("<ExecCount>%1</ExecCount>").arg(runs).toUtf8()));
    EXPECT_TRUE(file.contains("<l0>" + project.toUtf8() + "</l0>"));
  }
}

}  // namespace
