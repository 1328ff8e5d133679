// The command-line compiler, run from the staged installation tree as users and batch files run
// it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <functional>

#include "StubPaths.h"
#include "platform/resources/ResourceFixtures.h"
#include "shared/Calculations.h"
#include "shared/ExeUtils.h"
#include "shared/ProgramConfig.h"
#include "shared/ProjectFile.h"
#include "support/FakePrograms.h"
#include "support/TestSupport.h"

using namespace Lumetra::Shared;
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
  static const QRegularExpression log(
      QStringLiteral("^ \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d :: (.*)$"));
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

// The entry names of the archive attached to `Exe`, once Info-ZIP's unzip has tested every
// entry with the archive password.
QStringList TestedArchiveNames(const QString& Exe) {
  const QString zip = NewTempDir(QStringLiteral("zip")) + QStringLiteral("archive.zip");
  TExeUtils utils;
  utils.SetExePath(Exe);
  utils.ExtractZipFromExe(zip);
  const TProgramRun test =
      RunProgram(QStringLiteral("unzip"),
                 {QStringLiteral("-t"), QStringLiteral("-P"), GetArchivePassword(), zip});
  EXPECT_EQ(test.ExitCode, 0) << test.Out.toStdString();
  return ToolOutput(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip})
      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A copy of the staged installation tree whose runtime builds are the PE test stubs; its path.
QString PeStubTree() {
  const QString tree = NewTempDir(QStringLiteral("tree"));
  EXPECT_EQ(QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), Tree + QStringLiteral("."), tree}),
            0);
  for (const auto& [stub, target] :
       {std::pair{LUMETRA_PE64_TEST_STUB_PATH, "Binaries/Win64/LumetraRuntime.dll"},
        std::pair{LUMETRA_PE32_TEST_STUB_PATH, "Binaries/Win32/LumetraRuntime.dll"}})
    WriteFileBytes(tree + QLatin1String(target), ReadFileBytes(QLatin1String(stub)));
  return tree;
}

// A copy of the staged sample in a folder of its own; the path of its project file.
QString SampleProject() {
  const QString folder = NewTempDir(QStringLiteral("sample")) + QStringLiteral("HelloLumetra/");
  EXPECT_EQ(QProcess::execute(
                QStringLiteral("cp"),
                {QStringLiteral("-a"), Tree + QStringLiteral("Samples/HelloLumetra/."), folder}),
            0);
  return folder + QStringLiteral("HelloLumetra.kvo");
}

}  // namespace

// Without any argument the usage is the answer (exit code 0); a project path that names no
// file compiled nothing and fails (exit code 1), so a script that misspells its project stops.
TEST(LumetraCLI, WithoutAProjectShowsTheUsage) {
  const struct {
    QStringList Arguments;
    int ExitCode;
  } cases[] = {
      {{}, 0},
      {{TestRoot() + QStringLiteral("/missing.kvo")}, 1},
      {{QStringLiteral("typo.kvo")}, 1},
      {{QString()}, 1},   // an empty variable in a batch file
      {{TestRoot()}, 1},  // a folder is no project file
      {{QStringLiteral("/debug"), SampleProject()}, 1},
  };
  for (const auto& [arguments, exitCode] : cases) {
    SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
    const TCliRun run = RunCli(arguments);
    EXPECT_EQ(run.ExitCode, exitCode);
    ASSERT_GE(run.Lines.size(), 6 + 15 + 6);
    EXPECT_EQ(run.Lines.mid(0, 6), Banner);
    EXPECT_EQ(run.Lines.at(6), QStringLiteral(" Usage:"));
    EXPECT_EQ(run.Lines.at(8), QStringLiteral(" LumetraCLI.exe \"Path\""));
    EXPECT_EQ(run.Lines.at(20),
              QStringLiteral(
                  " the provided app's project file, which is the only one required argument."));
    EXPECT_TRUE(LogTexts(run.Lines).isEmpty());
    ExpectOneLeadingBlank(run.Lines);
  }
}

// The usage text waits for Enter, and only for it.
TEST(LumetraCLI, UsageWaitsForEnter) {
  for (const auto& [arguments, exitCode] :
       {std::pair{QStringList{}, 0}, std::pair{QStringList{QStringLiteral("typo.kvo")}, 1}}) {
    SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
    QProcess process;
    process.start(Cli, arguments);
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_FALSE(process.waitForFinished(1500));
    process.write("\n");
    ASSERT_TRUE(process.waitForFinished(ReadyTimeoutMs));
    EXPECT_EQ(process.exitCode(), exitCode);
  }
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

// Started with HOME "/" under a user id that the user database does not know (a container
// started with a user id of its own), from inside the app folder: the user folders cannot be
// determined, so the compiler says so and ends with exit code 1, leaving nothing in the folder
// it was started from (no configuration, no samples, no outputs that packed either).
TEST(LumetraCLI, WithoutAUserFolderItStopsWithExitCodeOne) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "running the compiler as a user without an account needs root";
  uid_t uid = 54321;
  while (::getpwuid(uid)) ++uid;
  // The other user reaches the sample's copy (and may write there) through the test's own
  // folders.
  const QString project = SampleProject();
  const QString work = QFileInfo(project).absolutePath();
  ASSERT_EQ(QProcess::execute(QStringLiteral("chmod"),
                              {QStringLiteral("-R"), QStringLiteral("a+rwX"), work}),
            0);
  for (QString folder = QFileInfo(work).absolutePath(); folder.startsWith(TestRoot());
       folder = QFileInfo(folder).absolutePath())
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0711), 0);
  const auto entries = [](const QString& Folder) {
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  };
  const QStringList before = entries(work);
  const QStringList appBefore = entries(work + "/app");

  QProcess process;
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  environment.insert(QStringLiteral("HOME"), QStringLiteral("/"));
  environment.insert(QStringLiteral("TMPDIR"), work);
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(work + "/app");
  process.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                 QStringLiteral("--clear-groups"), Cli, QStringLiteral("../HelloLumetra.kvo")});
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(180000));
  const QString errors = QString::fromUtf8(process.readAllStandardError());
  EXPECT_EQ(process.exitCode(), 1)
      << QString::fromUtf8(process.readAllStandardOutput()).toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral("The user's documents folder cannot be determined")))
      << errors.toStdString();
  EXPECT_EQ(entries(work), before);
  EXPECT_EQ(entries(work + "/app"), appBefore);
}

// A project without an App element, and one that is not well-formed XML: the error line, then
// for the latter the reader's reason with the line and column of the fault.
TEST(LumetraCLI, ProjectErrorsFailWithExitCodeOne) {
  const struct {
    const char* Case;
    QByteArray Bytes;
    QString Reason;  // how the line after the error starts and ends; empty: no such line
    QString FaultAt;
  } cases[] = {
      {"no App element", "<Lumetra><NoApp/></Lumetra>", QString(), QString()},
      {"not well-formed",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Lumetra>\r\n  <App>\r\n"
       "    <ID>demo.app</ID>\r\n    <Name>Demo</Name>\r\n    "
       "<IndexHtml>app\\index.html</IndexHtml>\r\n"
       "    <Top 50</Top>\r\n  </App>\r\n</Lumetra>\r\n",
       QStringLiteral("The project file is not well-formed XML: "),
       QStringLiteral("(line 7, column 10)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const QString project = NewTempDir(QStringLiteral("bad")) + QStringLiteral("broken.kvo");
    WriteFileBytes(project, c.Bytes);
    const TCliRun run = RunCli({project});
    EXPECT_EQ(run.ExitCode, 1);
    const QStringList texts = LogTexts(run.Lines);
    const qsizetype error =
        texts.indexOf(QStringLiteral("Missing \"App\" node in the app project file"));
    ASSERT_GE(error, 0) << texts.join(QLatin1Char('|')).toStdString();
    if (c.Reason.isEmpty()) {
      EXPECT_EQ(texts.value(error + 1), QStringLiteral("Failed."));
    } else {
      EXPECT_TRUE(texts.value(error + 1).startsWith(c.Reason) &&
                  texts.value(error + 1).endsWith(c.FaultAt))
          << texts.value(error + 1).toStdString();
      EXPECT_EQ(texts.value(error + 2), QStringLiteral("Failed."));
    }
    EXPECT_EQ(texts.last(), QStringLiteral("Failed."));
  }
}

// A compile that cannot write its output says which build failed and why: an output name that
// a folder holds (the 64 bits and the 32 bits one) and an app folder that is read-only (for root
// too: the compiler runs without the power to write past the permission bits).
TEST(LumetraCLI, AFailedOutputSaysWhy) {
  const auto sorry = [](bool Win64) {
    return Win64
               ? QStringLiteral(
                     "Sorry, an error occur and the 64 bits compilation fails, please, try again")
               : QStringLiteral(
                     "Sorry, an error occur and the 32 bits compilation fails, please, try again");
  };
  const QStringList withoutOverride = {
      QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
      QStringLiteral("--inh-caps=-all")};
  const struct {
    const char* Case;
    bool Win64;
    std::function<void(const QString& AppDir)> Setup;
    std::function<QString(const QString& AppDir)> Reason;
  } cases[] = {
      {"the 64 bits output is a folder", true,
       [](const QString& AppDir) {
         QDir().mkpath(AppDir + QStringLiteral("Hello Lumetra_Win64.exe"));
       },
       [](const QString& AppDir) {
         return QStringLiteral("\"%1Hello Lumetra_Win64.exe\" is a folder").arg(AppDir);
       }},
      {"the 32 bits output is a folder", false,
       [](const QString& AppDir) {
         QDir().mkpath(AppDir + QStringLiteral("Hello Lumetra_Win32.exe"));
       },
       [](const QString& AppDir) {
         return QStringLiteral("\"%1Hello Lumetra_Win32.exe\" is a folder").arg(AppDir);
       }},
      {"a read-only app folder", true,
       [](const QString& AppDir) {
         ASSERT_EQ(::chmod(QFile::encodeName(AppDir).constData(), 0555), 0);
       },
       [](const QString& AppDir) {
         return QStringLiteral("cannot create a file in the folder \"%1\": Permission denied")
             .arg(QDir::cleanPath(AppDir));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const QString project = SampleProject();
    const QString appDir = QFileInfo(project).absolutePath() + QStringLiteral("/app/");
    c.Setup(appDir);
    const TCliRun run = ::geteuid() == 0 ? RunCli(withoutOverride + QStringList{Cli, project},
                                                  QStringLiteral("setpriv"))
                                         : RunCli({project});
    ::chmod(QFile::encodeName(appDir).constData(), 0755);
    EXPECT_EQ(run.ExitCode, 1) << run.Errors.toStdString();
    const QStringList texts = LogTexts(run.Lines);
    const qsizetype failure = texts.indexOf(sorry(c.Win64));
    ASSERT_GE(failure, 0) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(texts.value(failure + 1), QStringLiteral("Reason: ") + c.Reason(appDir));
    EXPECT_EQ(texts.last(), QStringLiteral("Failed."));
    EXPECT_FALSE(QFileInfo(appDir + QStringLiteral("Hello Lumetra_Win64.exe")).isFile());
    EXPECT_FALSE(QFileInfo(appDir + QStringLiteral("Hello Lumetra_Win32.exe")).isFile());
  }
}

// An incomplete installation stops before the banner with exit code 1; the configuration is
// still written with the run counter raised.
TEST(LumetraCLI, IncompleteInstallationStopsWithExitCodeOne) {
  const QString tree = NewTempDir(QStringLiteral("tree"));
  ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), Tree + QStringLiteral("."), tree}),
            0);
  ASSERT_TRUE(QFile::remove(tree + QStringLiteral("Binaries/Win64/LumetraRuntime.dll")));
  const TCliRun run = RunCli({}, tree + QStringLiteral("LumetraCLI.exe"));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Lines.isEmpty()) << run.Lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(run.Errors.contains(QStringLiteral("Fatal error"))) << run.Errors.toStdString();
  const QString config = qEnvironmentVariable("HOME") +
                         QStringLiteral("/Documents/Ostrand/Lumetra/Config/General.xml");
  EXPECT_TRUE(ReadFileBytes(config).contains("<ExecCount>1</ExecCount>"));
}

// A project of our own compiled into the PE stubs, read back with tools we did not write:
// Info-ZIP's unzip for the archive, windres for the version texts, wrestool for the icon.
TEST(LumetraCLI, CompilesAProjectOfItsOwnIntoPeStubs) {
  const QString tree = PeStubTree();

  const QString root = NewTempDir(QStringLiteral("project"));
  const QString app = root + QStringLiteral("My App/WebSite/");
  const QStringList files = {QStringLiteral("Index.html"), QStringLiteral(".hidden"),
                             QStringLiteral("Sub Folder/Über café.txt"),
                             QStringLiteral("Sub Folder/.cache/deep.js")};
  for (const QString& file : files) WriteFileBytes(app + file, ("content of " + file).toUtf8());
  const QString icon = root + QStringLiteral("app.ico");
  WriteFileBytes(icon,
                 Resources::MakeIconFile({{16, 16, Resources::MakeDibImage(16, 0xFF2060A0)},
                                          {32, 32, Resources::MakeDibImage(32, 0xFF20A060)}}));
  TProjectFileData data;
  data.ID = QStringLiteral("{0DF79C26-9DAD-45C1-B79E-F8192038A845}");
  data.AppName = QStringLiteral("Office Tool");
  data.IndexHtmlFilePath = app + QStringLiteral("Index.html");
  data.CompanyName = QStringLiteral("Ostrand Samples");
  data.IcoPath = QStringLiteral("app.ico");
  data.Password = QStringLiteral("s3cret word");
  const QString project = root + QStringLiteral("Office Tool.kvo");
  TProjectFile codec;
  ASSERT_TRUE(codec.SaveToFile(data, project)) << codec.ErrorText().toStdString();

  const TCliRun run = RunCli({project}, tree + QStringLiteral("LumetraCLI.exe"));
  ASSERT_EQ(run.ExitCode, 0) << run.Lines.join(QLatin1Char('\n')).toStdString();
  const QStringList texts = LogTexts(run.Lines);
  EXPECT_TRUE(texts.contains(QStringLiteral("Adding the icon for the Windows 64 bits app")));
  EXPECT_FALSE(texts.contains(QStringLiteral("Error adding the icon for the Windows 64 bits app")));

  for (const char* ending : {"_Win64.exe", "_Win32.exe"}) {
    SCOPED_TRACE(ending);
    const QString exe = app + QStringLiteral("Office Tool") + QLatin1String(ending);
    QStringList names = TestedArchiveNames(exe);
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.first(),
              QString::fromLatin1(QByteArray(ending) == "_Win64.exe" ? "WebView2LoaderWin64.dll"
                                                                     : "WebView2LoaderWin32.dll"));
    EXPECT_EQ(names.mid(names.size() - 2), (QStringList{"kvo.ini", "kvo-webviewjs"}));
    QStringList appEntries = names.mid(1, names.size() - 3);
    appEntries.sort();
    QStringList expected;
    for (const QString& file : files) expected << QStringLiteral("website/") + file;
    expected.sort();
    EXPECT_EQ(appEntries, expected);

    // The edited version block is the neutral-language copy (windres cannot decompile slots
    // that end in zeros, so its bytes are taken out with wrestool and searched).
    const QString block = NewTempDir(QStringLiteral("version")) + QStringLiteral("version.bin");
    ToolOutput(QStringLiteral(LUMETRA_WRESTOOL),
               {QStringLiteral("-x"), QStringLiteral("--raw"), QStringLiteral("--type=16"),
                QStringLiteral("--language=0"), QStringLiteral("-o"), block, exe});
    const QString company = QStringLiteral("Ostrand Samples");
    EXPECT_TRUE(ReadFileBytes(block).contains(
        QByteArray(reinterpret_cast<const char*>(company.utf16()), company.size() * 2)));
    const QString list = ToolOutput(QStringLiteral(LUMETRA_WRESTOOL), {QStringLiteral("-l"), exe});
    EXPECT_TRUE(list.contains(QStringLiteral("--type=3 --name=100 ")) &&
                list.contains(QStringLiteral("--type=3 --name=101 ")))
        << list.toStdString();
    EXPECT_FALSE(list.contains(QStringLiteral("--type=3 --name=1 ")));
  }
}

// A signing tool of the designer's options, registered as users register osslsigncode (through
// a script around it: it cannot sign in place), signs each executable with a throw-away
// certificate; the signature verifies against that certificate and the archive still reads
// back. An app naming a tool that no entry has is compiled unsigned, and the compile says so.
TEST(LumetraCLI, SignsEachOutputWithTheConfiguredTool) {
  const QString tree = PeStubTree();
  const QString keys = NewTempDir(QStringLiteral("signing keys"));
  const QString cert = keys + QStringLiteral("cert.pem");
  const QString key = keys + QStringLiteral("key.pem");
  ToolOutput(QStringLiteral(LUMETRA_OPENSSL),
             {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
              QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
              QStringLiteral("-subj"), QStringLiteral("/CN=Lumetra Test Signer")});
  const QString wrapper = keys + QStringLiteral("sign exe.sh");
  WriteScript(wrapper,
              QStringLiteral("set -e\n"
                             "signed=\"$1.signed\"\n"
                             "'%1' sign -certs '%2' -key '%3' -in \"$1\" -out \"$signed\"\n"
                             "chmod --reference=\"$1\" \"$signed\"\n"
                             "mv -f \"$signed\" \"$1\"")
                  .arg(QStringLiteral(LUMETRA_OSSLSIGNCODE), cert, key));
  {
    TProgramConfig config;
    config.SigningTools->SigningTools = {QStringLiteral("Test signer\u00B6\"") + wrapper +
                                         QStringLiteral("\" %EXE%")};
    config.SaveConfig();
  }

  const QString root = NewTempDir(QStringLiteral("project"));
  const QString app = root + QStringLiteral("Signed App/");
  WriteFileBytes(app + QStringLiteral("index.html"), "<p>signed</p>");
  TProjectFileData data;
  data.ID = QStringLiteral("com.example.signed");
  data.AppName = QStringLiteral("Signed App");
  data.IndexHtmlFilePath = app + QStringLiteral("index.html");
  data.SigningToolName = QStringLiteral("Test signer");
  const QString project = root + QStringLiteral("Signed App.kvo");
  ASSERT_TRUE(TProjectFile().SaveToFile(data, project));
  const QStringList outputs = {app + QStringLiteral("Signed App_Win64.exe"),
                               app + QStringLiteral("Signed App_Win32.exe")};
  const auto verify = [&cert](const QString& Exe) {
    return RunProgram(
        QStringLiteral(LUMETRA_OSSLSIGNCODE),
        {QStringLiteral("verify"), QStringLiteral("-CAfile"), cert, QStringLiteral("-in"), Exe});
  };

  TCliRun run = RunCli({project}, tree + QStringLiteral("LumetraCLI.exe"));
  ASSERT_EQ(run.ExitCode, 0) << run.Lines.join(QLatin1Char('\n')).toStdString();
  QStringList texts = LogTexts(run.Lines);
  EXPECT_TRUE(texts.contains(QStringLiteral("Signing the app executable for Windows 64 bits")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Signing the app executable for Windows 32 bits")));
  EXPECT_TRUE(texts.filter(QStringLiteral("signing tool")).isEmpty())
      << texts.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(texts.last(), QStringLiteral("Success."));
  for (const QString& exe : outputs) {
    SCOPED_TRACE(exe.toStdString());
    const TProgramRun verified = verify(exe);
    EXPECT_EQ(verified.ExitCode, 0) << verified.Out.toStdString() << verified.Err.toStdString();
    EXPECT_TRUE(verified.Out.contains(QStringLiteral("Signature verification: ok")))
        << verified.Out.toStdString();
    const QStringList names = TestedArchiveNames(exe);
    EXPECT_TRUE(names.contains(QStringLiteral("signed app/index.html")))
        << names.join(' ').toStdString();
    EXPECT_TRUE(QFileInfo(exe).isExecutable());
  }
  // The configuration the compiler wrote at its end is the user's alone.
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(TProgramConfig::GetConfigFilePath()).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  data.SigningToolName = QStringLiteral("test signer");
  ASSERT_TRUE(TProjectFile().SaveToFile(data, project));
  run = RunCli({project}, tree + QStringLiteral("LumetraCLI.exe"));
  ASSERT_EQ(run.ExitCode, 0) << run.Lines.join(QLatin1Char('\n')).toStdString();
  texts = LogTexts(run.Lines);
  EXPECT_TRUE(texts.contains(QStringLiteral(
      "The signing tool \"test signer\" is not configured; the app executables are not signed")))
      << texts.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(texts.contains(QStringLiteral("Signing the app executable for Windows 64 bits")));
  EXPECT_EQ(texts.last(), QStringLiteral("Success."));
  for (const QString& exe : outputs) EXPECT_NE(verify(exe).ExitCode, 0) << exe.toStdString();
}

namespace {

// The size of a file, -1 when there is none.
qint64 SizeOf(const QString& Path) {
  struct stat status {};
  return ::stat(QFile::encodeName(Path).constData(), &status) == 0 ? qint64(status.st_size) : -1;
}

// Polls `Done` until it holds or the wait limit passes; whether it held.
bool PollUntil(const std::function<bool()>& Done) {
  QElapsedTimer timer;
  timer.start();
  while (!Done()) {
    if (timer.elapsed() > ReadyTimeoutMs) return false;
    QThread::msleep(5);
  }
  return true;
}

}  // namespace

// A compile killed (kill -9) while it writes an archive into an output leaves the output of
// the compile before byte for byte as it was; the next compile removes what the killed one
// left and puts a good output in place.
TEST(LumetraCLI, AKilledCompileKeepsTheEarlierOutputs) {
  int channel[2];
  ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);
  const int pipeSize = ::fcntl(channel[0], F_GETPIPE_SZ);
  ASSERT_GT(pipeSize, 0);
  // Many entries with long names: once the test stops reading the compiler's output, their
  // status lines (about 200 bytes each) fill the pipe four times over, so the compiler stalls
  // in the middle of its first archive, after megabytes of it are written, until it is killed.
  const QString root = NewTempDir(QStringLiteral("killed"));
  const QString app = root + QStringLiteral("Killed App/site/");
  WriteFileBytes(app + QStringLiteral("index.html"), "<html><body>Killed</body></html>");
  const int files = 4 * pipeSize / 200 + 1;
  for (int i = 0; i < files; ++i) {
    const QString name =
        QStringLiteral("%1-").arg(i, 5, 10, QLatin1Char('0')) + QString(180, QLatin1Char('n'));
    WriteFileBytes(app + name, QByteArray(16 * 1024, char('a' + i % 26)));
  }
  TProjectFileData data;
  data.ID = QStringLiteral("killed.app");
  data.AppName = QStringLiteral("Killed App");
  data.IndexHtmlFilePath = app + QStringLiteral("index.html");
  const QString project = root + QStringLiteral("Killed App.kvo");
  TProjectFile codec;
  ASSERT_TRUE(codec.SaveToFile(data, project)) << codec.ErrorText().toStdString();
  const QStringList outputs = {app + QStringLiteral("Killed App_Win64.exe"),
                               app + QStringLiteral("Killed App_Win32.exe")};
  const QString staged32 = app + QStringLiteral(".Killed App_Win32.partial.exe");
  const auto stagedFiles = [&] {
    return QDir(app)
        .entryList(QDir::Files | QDir::Hidden | QDir::System)
        .filter(QStringLiteral(".partial.exe"));
  };

  const TCliRun first = RunCli({project});
  ASSERT_EQ(first.ExitCode, 0) << first.Lines.join(QLatin1Char('\n')).toStdString();
  const QByteArray earlier64 = ReadFileBytes(outputs[0]);
  const QByteArray earlier32 = ReadFileBytes(outputs[1]);
  ASSERT_FALSE(earlier64.isEmpty());
  // The prepared program without its archive: where the archive starts in the staged output.
  TExeUtils earlierUtils;
  earlierUtils.SetExePath(outputs[1]);
  const qint64 prepared = earlierUtils.GetExeImageEnd();
  ASSERT_GT(prepared, 0);
  ASSERT_LT(prepared, earlier32.size());

  // The second compile writes its status lines into the pipe.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const QByteArray program = QFile::encodeName(Cli);
  const QByteArray argument = QFile::encodeName(project);
  char* const argv[] = {const_cast<char*>(program.constData()),
                        const_cast<char*>(argument.constData()), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(channel[1]);
  // Read up to the status that opens the archives: both outputs are prepared by then.
  QByteArray seen;
  const bool started = PollUntil([&] {
    pollfd ready = {channel[0], POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) return false;
    char block[4096];
    const ssize_t count = ::read(channel[0], block, sizeof block);
    if (count <= 0) return true;  // the compiler ended: seen tells
    seen.append(block, count);
    return seen.contains(":: Compiling app files\n");
  });
  // Then the archive grows into the staged output while the pipe fills up.
  const bool writing = started && seen.contains(":: Compiling app files\n") &&
                       PollUntil([&] { return SizeOf(staged32) > prepared; });
  int status = 0;
  const bool stillRunning = ::waitpid(pid, &status, WNOHANG) == 0;
  ::kill(pid, SIGKILL);
  if (stillRunning) {
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  }
  ::close(channel[0]);
  ASSERT_TRUE(writing && stillRunning) << seen.toStdString();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  EXPECT_EQ(ReadFileBytes(outputs[0]), earlier64);
  EXPECT_EQ(ReadFileBytes(outputs[1]), earlier32);
  EXPECT_GT(SizeOf(staged32), prepared);  // what the killed compile left

  const TCliRun next = RunCli({project});
  ASSERT_EQ(next.ExitCode, 0) << next.Lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(stagedFiles().isEmpty()) << stagedFiles().join(QLatin1Char(' ')).toStdString();
  for (const QString& exe : outputs) {
    SCOPED_TRACE(exe.toStdString());
    EXPECT_TRUE(QFileInfo(exe).isExecutable());
    const QStringList names = TestedArchiveNames(exe);
    EXPECT_EQ(names.size(), files + 4);  // loader, start page, files, settings, page script
    EXPECT_TRUE(names.filter(QStringLiteral("partial")).isEmpty());
  }
}
