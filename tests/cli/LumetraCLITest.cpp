// The command-line compiler, run from the staged installation tree as users and batch files run
// it.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include "support/TestSupport.h"

using namespace Lumetra::Tests;

namespace {

const QString Tree = QStringLiteral(LUMETRA_INSTALL_TREE_PATH "/");
const QString Cli = Tree + QStringLiteral("LumetraCLI.exe");

struct TCliRun {
  int ExitCode = -1;
  QStringList Lines;  // standard output, line by line
  QString Errors;
};

// Runs `Program` with standard input at its end, so a wait for Enter ends at once.
TCliRun RunCli(const QStringList& Arguments, const QString& Program = Cli) {
  QProcess process;
  process.start(Program, Arguments);
  process.closeWriteChannel();
  TCliRun run;
  if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << "the command-line compiler did not finish";
    return run;
  }
  run.ExitCode = process.exitCode();
  run.Lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
  if (!run.Lines.isEmpty() && run.Lines.constLast().isEmpty()) run.Lines.removeLast();
  run.Errors = QString::fromUtf8(process.readAllStandardError());
  return run;
}

// The texts of the "hh:nn:ss.zzz :: text" lines, in order.
QStringList LogTexts(const QStringList& Lines) {
  static const QRegularExpression log(QStringLiteral("^ \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d :: (.*)$"));
  QStringList texts;
  for (const QString& line : Lines)
    if (const auto match = log.match(line); match.hasMatch()) texts << match.captured(1);
  return texts;
}

// Every line begins with exactly one blank; an empty line is a single blank.
void ExpectOneLeadingBlank(const QStringList& Lines) {
  for (const QString& line : Lines)
    EXPECT_TRUE(line == QLatin1String(" ") ||
                (line.startsWith(QLatin1Char(' ')) && !line.startsWith(QLatin1String("  "))))
        << "[" << line.toStdString() << "]";
}

const QString Title = QStringLiteral("Ostrand Lumetra CLI 2026.10");
const QString Rule = QLatin1Char(' ') + QString(Title.size(), QLatin1Char('-'));
const QStringList Banner = {" ", Rule, QLatin1Char(' ') + Title, Rule, " ", " "};

// A copy of the staged sample in a folder of its own; the path of its project file.
QString SampleProject() {
  const QString folder = NewTempDir(QStringLiteral("sample")) + QStringLiteral("HelloLumetra/");
  EXPECT_EQ(QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), Tree + QStringLiteral("Samples/HelloLumetra/."),
                               folder}),
            0);
  return folder + QStringLiteral("HelloLumetra.kvo");
}

}  // namespace

TEST(LumetraCLI, WithoutAProjectShowsTheUsageAndEndsWithZero) {
  for (const QStringList& arguments :
       {QStringList{}, QStringList{TestRoot() + QStringLiteral("/missing.kvo")},
        QStringList{TestRoot()},  // a folder is no project file
        QStringList{QStringLiteral("/debug"), SampleProject()}}) {
    SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
    const TCliRun run = RunCli(arguments);
    EXPECT_EQ(run.ExitCode, 0);
    ASSERT_GE(run.Lines.size(), 6 + 15 + 6);
    EXPECT_EQ(run.Lines.mid(0, 6), Banner);
    EXPECT_EQ(run.Lines.at(6), QStringLiteral(" Usage:"));
    EXPECT_EQ(run.Lines.at(8), QStringLiteral(" LumetraCLI.exe \"Path\""));
    EXPECT_EQ(run.Lines.at(20),
              QStringLiteral(" the provided app's project file, which is the only one required argument."));
    EXPECT_TRUE(LogTexts(run.Lines).isEmpty());
    ExpectOneLeadingBlank(run.Lines);
  }
}

// The usage text waits for Enter, and only for it.
TEST(LumetraCLI, UsageWaitsForEnter) {
  QProcess process;
  process.start(Cli, {});
  ASSERT_TRUE(process.waitForStarted());
  EXPECT_FALSE(process.waitForFinished(1500));
  process.write("\n");
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0);
}

TEST(LumetraCLI, CompilesTheSample) {
  const QString project = SampleProject();
  const TCliRun run = RunCli({project});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  EXPECT_EQ(run.Lines.mid(0, 6), Banner);
  const QStringList texts = LogTexts(run.Lines);
  ASSERT_GE(texts.size(), 3);
  EXPECT_EQ(texts.first(), QStringLiteral("Compilation starts."));
  EXPECT_EQ(texts.at(1), QStringLiteral("Loading app project file"));
  EXPECT_EQ(texts.last(), QStringLiteral("Success."));
  EXPECT_TRUE(texts.contains(QStringLiteral("Adding \"app/index.html\"")))
      << texts.join(QLatin1Char('|')).toStdString();
  static const QRegularExpression elapsed(
      QStringLiteral("^ Elapsed time: \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
  EXPECT_EQ(run.Lines.filter(elapsed).size(), 1);
  ExpectOneLeadingBlank(run.Lines);
  const QString app = QFileInfo(project).absolutePath() + QStringLiteral("/app/");
  EXPECT_TRUE(QFileInfo::exists(app + QStringLiteral("Hello Lumetra_Win64.exe")));
  EXPECT_TRUE(QFileInfo::exists(app + QStringLiteral("Hello Lumetra_Win32.exe")));
}

TEST(LumetraCLI, ProjectErrorsFailWithExitCodeOne) {
  const QString project = NewTempDir(QStringLiteral("bad")) + QStringLiteral("broken.kvo");
  WriteFileBytes(project, "<Lumetra><NoApp/></Lumetra>");
  const TCliRun run = RunCli({project});
  EXPECT_EQ(run.ExitCode, 1);
  const QStringList texts = LogTexts(run.Lines);
  EXPECT_TRUE(texts.contains(QStringLiteral("Missing \"App\" node in the app project file")))
      << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(texts.last(), QStringLiteral("Failed."));
}

// An incomplete installation stops before the banner with exit code 1; the configuration is
// still written with the run counter raised.
TEST(LumetraCLI, IncompleteInstallationStopsWithExitCodeOne) {
  const QString tree = NewTempDir(QStringLiteral("tree"));
  ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), Tree + QStringLiteral("."), tree}), 0);
  ASSERT_TRUE(QFile::remove(tree + QStringLiteral("Binaries/Win64/LumetraRuntime.dll")));
  const TCliRun run = RunCli({}, tree + QStringLiteral("LumetraCLI.exe"));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Lines.isEmpty()) << run.Lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("Fatal error"))) << run.Errors.toStdString();
  const QString config = qEnvironmentVariable("HOME") + QStringLiteral("/Documents/Ostrand/Lumetra/Config/General.xml");
  EXPECT_TRUE(ReadFileBytes(config).contains("<ExecCount>1</ExecCount>"));
}
