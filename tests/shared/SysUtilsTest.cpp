/*
 * Tests the process, shell, folder, file and system-information helpers, both against the real
 * system and against recording fakes. The process tests write small shell scripts into temp
 * folders, some with blanks in their paths. The scripts then record what they see, so arguments,
 * exit codes, process groups and standard input are checked from inside the child. Shell requests
 * go to a TRecordingShell held by the fixture, which records them and gives canned answers.
 * Special folders, network adapters and window titles are swapped in through global setters and
 * set back to null at the end of each test.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimer>
#include <filesystem>

#include "platform/folders/SpecialFolders.h"
#include "platform/shell/RecordingShell.h"
#include "platform/system/NetworkAdapters.h"
#include "platform/system/WindowTitles.h"
#include "shared/SysUtils.h"
#include "support/FakePrograms.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using Lumetra::Shared::TSysUtils;
using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

// absolutePath resolves against the current folder and gives no trailing slash, so expectations
// built from it add the slash themselves.
QString Absolute(const QString& path) { return QDir(path).absolutePath(); }

// "<process group>" of the shell running this, from /proc, written to `file`.
QString WritePgrpTo(const QString& file) {
  // Field 5 of /proc/<pid>/stat is the process group, and $$ is the shell's own pid. The number is
  // written to a .part file and then renamed, so a reader polling for the file never sees half a
  // number.
  return QStringLiteral("cut -d' ' -f5 /proc/$$/stat > '%1.part' && mv '%1.part' '%1'").arg(file);
}

}  // namespace

// --- Processes ---

TEST(SysUtils, ExecAndWaitGivesTheExitCodeOrTheFailureValue) {
  // The folder name holds a blank, so a quoted program path in a command line must be kept as one
  // word.
  const QString dir = NewTempDir(QStringLiteral("with space"));
  WriteScript(dir + "exit with", QStringLiteral("exit \"$1\""));
  // A child killed by a signal reports 128 plus the signal number, as a shell does, so SIGTERM
  // (15) gives 143. A program that cannot be started, quoted or not, and an empty command line all
  // give ExecFailed.
  const struct {
    QString CommandLine;
    quint32 Expected;
  } cases[] = {
      {QStringLiteral("/bin/true"), 0},
      {QStringLiteral("sh -c \"exit 3\""), 3},
      {QStringLiteral("\"%1exit with\" 42").arg(dir), 42},
      {QStringLiteral("sh -c \"kill -TERM $$\""), 128 + 15},
      {QStringLiteral("/no/such/program arg"), TSysUtils::ExecFailed},
      {QStringLiteral("\"%1missing\"").arg(dir), TSysUtils::ExecFailed},
      {QString(), TSysUtils::ExecFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CommandLine.toStdString());
    EXPECT_EQ(TSysUtils::ExecAndWait(c.CommandLine), c.Expected);
  }
  // ExecFailed must differ from 0 so that a failed start is never read as a clean exit.
  EXPECT_NE(TSysUtils::ExecFailed, 0u);
}

TEST(SysUtils, ArgumentVectorsReachTheProgramUnchanged) {
  const QString dir = NewTempDir();
  WriteScript(dir + "record", RecordArgumentsTo(dir + "args"));
  // The arguments hold quotes, a semicolon and a command substitution. Getting them back line for
  // line, with no file named hacked created, shows each one reached the program as a separate
  // argument.
  const QStringList arguments = {QStringLiteral("file \"name\".exe"),
                                 QStringLiteral("x; touch hacked"), QStringLiteral("$(id)")};
  EXPECT_EQ(TSysUtils::ExecAndWait(dir + "record", arguments), 0u);
  EXPECT_EQ(RecordedLines(dir + "args"), arguments);
  // Removing the record lets the ExecCmd call below be checked on its own output.
  QFile::remove(dir + "args");
  EXPECT_EQ(TSysUtils::ExecCmd(dir + "record", arguments, true), 0u);
  EXPECT_EQ(RecordedLines(dir + "args"), arguments);
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("hacked")));
  EXPECT_EQ(TSysUtils::ExecAndWait(dir + "missing", {}), TSysUtils::ExecFailed);
}

TEST(SysUtils, ExecCmdRunsInANewProcessGroup) {
  const QString dir = NewTempDir();
  // The script records its process group and then exits with 5, so one run checks both the exit
  // code and the group.
  WriteScript(dir + "pgrp", WritePgrpTo(dir + "waited") + QStringLiteral("\nexit 5"));
  EXPECT_EQ(TSysUtils::ExecCmd(QStringLiteral("\"%1pgrp\"").arg(dir), true), 5u);
  const qint64 waitedGroup = ReadFileBytes(dir + "waited").trimmed().toLongLong();
  EXPECT_GT(waitedGroup, 0);
  // A group different from this test's own, read with getpgrp, shows the child was put into a new
  // one.
  EXPECT_NE(waitedGroup, getpgrp());

  WriteScript(dir + "pgrp2", WritePgrpTo(dir + "detached"));
  // Without waiting, ExecCmd gives 0 once the program has started, so the test polls for the file
  // the script writes.
  EXPECT_EQ(TSysUtils::ExecCmd(QStringLiteral("\"%1pgrp2\"").arg(dir), false), 0u);
  ASSERT_TRUE(WaitForFile(dir + "detached"));
  EXPECT_NE(ReadFileBytes(dir + "detached").trimmed().toLongLong(), getpgrp());

  EXPECT_EQ(TSysUtils::ExecCmd(QStringLiteral("/no/such/tool"), true), TSysUtils::ExecFailed);
  EXPECT_EQ(TSysUtils::ExecCmd(QStringLiteral("/no/such/tool"), false), TSysUtils::ExecFailed);
}

// Standard input is at its end even while the caller's own stays open: a program that reads it
// (a prompt) goes on at once instead of waiting for input that never comes.
TEST(SysUtils, ExecCmdGivesStandardInputAtItsEnd) {
  const QString dir = NewTempDir();
  WriteScript(dir + "reader", ReadStandardInputTo(dir + "read"));
  const THeldOpenStandardInput input;
  EXPECT_EQ(TSysUtils::ExecCmd(dir + "reader", {}, true), 0u);
  EXPECT_EQ(RecordedLines(dir + "read"), QStringList{"0"});
}

TEST(SysUtils, GetDosOutputCapturesBothStreamsInTheWorkingFolder) {
  const QString dir = NewTempDir(QStringLiteral("cmd dir"));
  // Both streams come back in one text in the order written, and pwd shows the command ran in the
  // given folder.
  EXPECT_EQ(TSysUtils::GetDosOutput(QStringLiteral("echo out; echo err 1>&2; pwd"), dir, false),
            "out\nerr\n" + Absolute(dir) + "\n");
  // Standard input is at its end: reading it does not wait.
  EXPECT_EQ(TSysUtils::GetDosOutput(QStringLiteral("cat; echo \"[$?]\""), QString(), true),
            QStringLiteral("[0]\n"));
  // Multibyte characters and NUL bytes survive, whatever the pipe's reads split.
  const QString text = TSysUtils::GetDosOutput(
      QStringLiteral("for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do "
                     "printf '\\303\\244\\342\\202\\254x'; done; printf 'a\\000b'"),
      QString(), false);
  // The octal escapes are the UTF-8 bytes of the two characters in the expected text: 6 bytes per
  // round, times 20, plus 3 makes 123 bytes. The NUL must come back as QChar(0) rather than end
  // the text.
  EXPECT_EQ(text, QString(QStringLiteral("\u00e4\u20acx")).repeated(20) + QStringLiteral("a") +
                      QChar(0) + QStringLiteral("b"));
  // A working folder that does not exist gives an empty string instead of the command's output.
  EXPECT_EQ(TSysUtils::GetDosOutput(QStringLiteral("echo x"), dir + "missing", false), QString());
}

namespace {

// Records what TSysUtils asks of the shell and answers as told.
class SysUtilsShell : public ::testing::Test {
 protected:
  // Before a call, ElevationResult and Answer set what the fake shell replies. Started, Opened,
  // Explored and Elevated collect the requests it receives.
  TRecordingShell FShell;
};

}  // namespace

TEST_F(SysUtilsShell, ShellExecAsAdminAndWaitMapsTheOutcome) {
  // Finished passes the exit code through, and StillRunning maps to StillActive. Declined and
  // NotStarted both map to 0, the same as a clean exit, whatever exit code is given.
  const struct {
    TElevationOutcome Outcome;
    int ExitCode;
    quint32 Expected;
  } cases[] = {
      {TElevationOutcome::Finished, 0, 0},
      {TElevationOutcome::Finished, 5, 5},
      {TElevationOutcome::Declined, 126, 0},
      {TElevationOutcome::NotStarted, -1, 0},
      {TElevationOutcome::StillRunning, -1, TSysUtils::StillActive},
  };
  for (const auto& c : cases) {
    FShell.ElevationResult = {c.Outcome, c.ExitCode};
    EXPECT_EQ(TSysUtils::ShellExecAsAdminAndWait(nullptr, QStringLiteral("/opt/setup"),
                                                 QStringLiteral("/silent /install")),
              c.Expected);
  }
  ASSERT_FALSE(FShell.Elevated.empty());
  EXPECT_EQ(FShell.Elevated.back().Program, QStringLiteral("/opt/setup"));
  // The parameter string is split at blanks into separate arguments, and an empty one gives no
  // arguments rather than one empty argument.
  EXPECT_EQ(FShell.Elevated.back().Arguments,
            (QStringList{QStringLiteral("/silent"), QStringLiteral("/install")}));
  TSysUtils::ShellExecAsAdminAndWait(nullptr, QStringLiteral("/opt/setup"), QString());
  EXPECT_EQ(FShell.Elevated.back().Arguments, QStringList());
}

TEST_F(SysUtilsShell, ShellFunctionsPassPathsAndSplitArguments) {
  // The program path with a blank stays one item, while the parameter string is split with double
  // quotes grouping "two three" into one argument.
  EXPECT_TRUE(TSysUtils::ShellExec(QStringLiteral("/a/b c"), QStringLiteral("one \"two three\"")));
  ASSERT_EQ(FShell.Started.size(), 1u);
  EXPECT_EQ(FShell.Started[0].Program, QStringLiteral("/a/b c"));
  EXPECT_EQ(FShell.Started[0].Arguments,
            (QStringList{QStringLiteral("one"), QStringLiteral("two three")}));
  EXPECT_TRUE(TSysUtils::ShellOpen(QStringLiteral("https://example.org/")));
  EXPECT_EQ(FShell.Opened, QStringList{QStringLiteral("https://example.org/")});
  // The shell's answer is the caller's.
  FShell.Answer = false;
  EXPECT_FALSE(TSysUtils::ShellExplore(QStringLiteral("/x/y")));
  EXPECT_EQ(FShell.Explored, QStringList{QStringLiteral("/x/y")});
  // Started still holds one entry, because opening and exploring use their own shell calls rather
  // than starting a program.
  EXPECT_EQ(FShell.Started.size(), 1u);
}

TEST_F(SysUtilsShell, RestartApplicationStartsItselfAndQuits) {
  bool quit = false;
  // The restart runs once the event loop is going, since it has to quit that loop. The second
  // timer exits with 1 after ReadyTimeoutMs, so a restart that never quits fails the test instead
  // of hanging it.
  QTimer::singleShot(0, [] { TSysUtils::RestartApplication(); });
  QTimer::singleShot(ReadyTimeoutMs, [&] { QCoreApplication::exit(1); });
  // exec returns 0 only when the loop was quit with code 0, which the fallback timer never does.
  quit = QCoreApplication::exec() == 0;
  EXPECT_TRUE(quit);
  ASSERT_EQ(FShell.Started.size(), 1u);
  EXPECT_EQ(FShell.Started[0].Program, QCoreApplication::applicationFilePath());
  EXPECT_TRUE(FShell.Started[0].Arguments.isEmpty());
}

// --- Special folders ---

TEST(SysUtils, SpecialFoldersEndWithSlashAndNeverFallBackToRoot) {
  struct TFolders final : ISpecialFolders {
    QString Value;
    // The fake returns the same Value for every folder kind, so one assignment sets them all.
    QString Path(TSpecialFolder) const override { return Value; }
  } folders;
  SetSpecialFolders(&folders);
  folders.Value = QStringLiteral("/data/user");
  // Each folder comes back with a trailing slash added.
  EXPECT_EQ(TSysUtils::GetUserDocumentsDirPath(), QStringLiteral("/data/user/"));
  EXPECT_EQ(TSysUtils::GetTempDirPath(), QStringLiteral("/data/user/"));

  // Undetermined: the usual place below the account's home folder.
  folders.Value.clear();
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  const QString home = QDir::cleanPath(QFile::decodeName(account->pw_dir));
  // The exact fallback paths are checked only for a home folder other than /, while the loop below
  // holds for any home.
  if (home != QLatin1String("/")) {
    EXPECT_EQ(TSysUtils::GetUserDocumentsDirPath(), home + "/Documents/");
    EXPECT_EQ(TSysUtils::GetUserDesktopDirPath(), home + "/Desktop/");
    EXPECT_EQ(TSysUtils::GetUserAppDataDirPath(), home + "/.config/");
    EXPECT_EQ(TSysUtils::GetLocalAppDataDirPath(), home + "/.local/share/");
  }
  // With no folder given, /tmp/ is the temp fallback.
  EXPECT_EQ(TSysUtils::GetTempDirPath(), QStringLiteral("/tmp/"));
  for (const QString& path :
       {TSysUtils::GetUserDocumentsDirPath(), TSysUtils::GetUserDesktopDirPath(),
        TSysUtils::GetUserAppDataDirPath(), TSysUtils::GetLocalAppDataDirPath()})
    EXPECT_NE(path, QStringLiteral("/"));
  SetSpecialFolders(nullptr);
}

// --- Files and folders ---

TEST(SysUtils, DeleteDirectoryRemovesTreesButNotWhatLinksPointTo) {
  const QString dir = NewTempDir();
  const QString outside = dir + "outside/";
  WriteFileBytes(outside + "keep.txt", "keep");
  WriteFileBytes(dir + "tree/a/b/c.txt", "c");
  WriteFileBytes(dir + "tree/.hidden", "h");
  // A read-only file, a hidden file and a link to a folder outside the tree each have to be
  // handled. The content behind the link must survive.
  QFile::setPermissions(dir + "tree/a/b/c.txt", QFileDevice::ReadOwner);
  ASSERT_TRUE(QFile::link(Absolute(outside), dir + "tree/a/link"));

  EXPECT_TRUE(TSysUtils::DeleteDirectory(dir + "tree/"));
  EXPECT_FALSE(QFileInfo::exists(dir + "tree"));
  EXPECT_EQ(ReadFileBytes(outside + "keep.txt"), "keep");

  // A link given itself, even with a trailing "/", is removed as a link.
  ASSERT_TRUE(QFile::link(Absolute(outside), dir + "direct"));
  EXPECT_TRUE(TSysUtils::DeleteDirectory(dir + "direct/"));
  EXPECT_FALSE(QFileInfo(dir + "direct").isSymLink());
  EXPECT_EQ(ReadFileBytes(outside + "keep.txt"), "keep");

  // A missing folder and an empty path both report failure.
  EXPECT_FALSE(TSysUtils::DeleteDirectory(dir + "missing"));
  EXPECT_FALSE(TSysUtils::DeleteDirectory(QString()));
}

TEST(SysUtils, CopyDirectoryCreatesAMissingTarget) {
  const QString dir = NewTempDir();
  const QString from = dir + "Samples";
  WriteFileBytes(from + "/one.txt", "1");
  WriteFileBytes(from + "/sub/deeper/two.bin", QByteArray(3 * 1024 * 1024, 'x'));
  WriteFileBytes(from + "/.hidden", "h");
  QDir().mkpath(from + "/empty");
  WriteScript(from + "/run.sh", QStringLiteral("true"));
  // The link has a relative target. Along with the hidden file, the empty folder, the executable
  // script, the 3 MiB file and the old time stamp, each must arrive as it was.
  ASSERT_TRUE(QFile::link(QStringLiteral("one.txt"), from + "/alias"));
  // The stamp has milliseconds, and a 1 ms difference counts as unequal below, so the copy must
  // keep sub-second time.
  const QDateTime old =
      QDateTime::fromString(QStringLiteral("2001-02-03T04:05:06.007Z"), Qt::ISODateWithMs);
  {
    QFile file(from + "/one.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
  }

  const QString to = dir + "user/docs/Samples/";
  ASSERT_TRUE(TSysUtils::CopyDirectory(from + "/", to));
  EXPECT_EQ(ReadFileBytes(to + "one.txt"), "1");
  EXPECT_EQ(ReadFileBytes(to + "sub/deeper/two.bin").size(), 3 * 1024 * 1024);
  EXPECT_EQ(ReadFileBytes(to + ".hidden"), "h");
  EXPECT_TRUE(QFileInfo(to + "empty").isDir());
  EXPECT_TRUE(QFileInfo(to + "run.sh").isExecutable());
  // The link is copied as a link and stays relative, so in the copy it points at the copy's
  // one.txt.
  EXPECT_EQ(QFileInfo(to + "alias").symLinkTarget(), Absolute(to + "one.txt"));
  EXPECT_TRUE(TSysUtils::FilesHaveSameDateTime(from + "/one.txt", to + "one.txt"));
  // No temporary *.copy-* files are left behind, hidden ones included.
  EXPECT_TRUE(
      QDir(to).entryList({QStringLiteral("*.copy-*")}, QDir::Files | QDir::Hidden).isEmpty());

  // An existing target receives the folder inside it.
  ASSERT_TRUE(TSysUtils::CopyDirectory(from, dir + "user/docs"));
  EXPECT_TRUE(QFileInfo::exists(dir + "user/docs/Samples/one.txt"));
  EXPECT_FALSE(QFileInfo::exists(dir + "user/docs/one.txt"));

  // A missing source fails without creating the target. Copying a folder into its own subfolder,
  // or copying a file as if it were a folder, fails too.
  EXPECT_FALSE(TSysUtils::CopyDirectory(dir + "missing", dir + "elsewhere"));
  EXPECT_FALSE(QFileInfo::exists(dir + "elsewhere"));
  EXPECT_FALSE(TSysUtils::CopyDirectory(from, from + "/sub/inside"));
  EXPECT_FALSE(TSysUtils::CopyDirectory(from + "/one.txt", dir + "file-copy"));
}

TEST(SysUtils, CopyFileCopiesToANameButNeverOntoAFolder) {
  const QString dir = NewTempDir();
  WriteFileBytes(dir + "a.txt", "new");
  WriteFileBytes(dir + "b.txt", "old");
  EXPECT_TRUE(TSysUtils::CopyFile(dir + "a.txt", dir + "b.txt"));
  EXPECT_EQ(ReadFileBytes(dir + "b.txt"), "new");
  // A folder at the target's name is a failed copy, and nothing lands inside it.
  QDir().mkpath(dir + "folder");
  ASSERT_TRUE(QFile::link(dir + "folder", dir + "folder-link"));
  // The trailing-slash form and a link to the folder count as the folder as well.
  for (const QString& target : {dir + "folder", dir + "folder/", dir + "folder-link"}) {
    SCOPED_TRACE(target.toStdString());
    EXPECT_FALSE(TSysUtils::CopyFile(dir + "a.txt", target));
    EXPECT_TRUE(
        QDir(dir + "folder").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  }
  // Missing parent folders of the target are created.
  EXPECT_TRUE(TSysUtils::CopyFile(dir + "a.txt", dir + "made/c.txt"));
  EXPECT_EQ(ReadFileBytes(dir + "made/c.txt"), "new");
  EXPECT_FALSE(TSysUtils::CopyFile(dir + "missing", dir + "d.txt"));
  // A missing source and a folder given as the source both fail.
  EXPECT_FALSE(TSysUtils::CopyFile(dir + "folder", dir + "e"));
}

TEST(SysUtils, ExpandFileNameRelBaseDir) {
  // Relative names resolve against the base folder, with or without its slash, and ".", ".." and
  // doubled slashes are folded. An empty name gives the base with a slash, and a trailing slash is
  // kept. ".." above the root stops at /, so "../../../x" against /apps/demo gives /x.
  const struct {
    QString FileName, BaseDir, Expected;
  } cases[] = {
      {"../icons/app.ico", "/apps/demo", "/apps/icons/app.ico"},
      {"../icons/app.ico", "/apps/demo/", "/apps/icons/app.ico"},
      {"./index.html", "/apps/demo", "/apps/demo/index.html"},
      {"/abs/./x/../y.txt", "/apps/demo", "/abs/y.txt"},
      {"/abs//y.txt", "/ignored", "/abs/y.txt"},
      {"", "/apps/demo", "/apps/demo/"},
      {"", "/apps/demo/", "/apps/demo/"},
      {"sub/", "/apps", "/apps/sub/"},
      {"../../../x", "/apps/demo", "/x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TSysUtils::ExpandFileNameRelBaseDir(c.FileName, c.BaseDir), c.Expected)
        << c.FileName.toStdString() << " against " << c.BaseDir.toStdString();
}

TEST(SysUtils, GetParentDirPath) {
  const struct {
    QString Path, Expected;
  } cases[] = {
      {"/apps/demo", "/apps/"},
      {"/apps/demo/", "/apps/"},
      {"/apps/demo/../other/x", "/apps/other/"},
      {"/apps", "/"},
      {"/", "/"},
      {"/..", "/"},
  };
  // The result always ends with a slash, and ".." is folded before the parent is taken. The root
  // is its own parent.
  for (const auto& c : cases)
    EXPECT_EQ(TSysUtils::GetParentDirPath(c.Path), c.Expected) << c.Path.toStdString();
  const QString dir = NewTempDir();
  // Changing the current folder makes the relative "child" resolve inside the temp folder.
  ASSERT_TRUE(QDir::setCurrent(dir));
  EXPECT_EQ(TSysUtils::GetParentDirPath(QStringLiteral("child")), Absolute(dir) + "/");
}

TEST(SysUtils, DirectoryListingsAndSizes) {
  const QString dir = NewTempDir();
  WriteFileBytes(dir + "README", "12345");
  WriteFileBytes(dir + "b.txt", "12");
  WriteFileBytes(dir + ".hidden", "1");
  WriteFileBytes(dir + "sub/inner.txt", QByteArray(100, 'x'));
  QDir().mkpath(dir + "zdir.d");
  const QString root = Absolute(dir) + "/";

  QStringList list{QStringLiteral("stale")};
  TSysUtils::GetDirectoryFiles(dir, true, list, QStringLiteral("*.*"));
  // Folders come before files, each group sorted by code point, so ".hidden" and "README" come
  // before "b.txt". The pattern "*.*" still matches README, which has no point, and inner.txt
  // inside sub is not listed.
  EXPECT_EQ(list, (QStringList{root + "sub", root + "zdir.d", root + ".hidden", root + "README",
                               root + "b.txt"}));
  TSysUtils::GetDirectoryFiles(dir, false, list, QStringLiteral("*.txt"));
  EXPECT_EQ(list, QStringList{root + "b.txt"});
  // A missing folder leaves the list empty.
  TSysUtils::GetDirectoryFiles(dir + "missing", true, list, QStringLiteral("*.*"));
  EXPECT_TRUE(list.isEmpty());

  EXPECT_EQ(TSysUtils::GetSubdirectoriesCount(dir), 2);
  EXPECT_EQ(TSysUtils::GetSubdirectoriesCount(dir + "missing"), 0);
  // Only files directly in the folder count, with either flag: 5 + 2 + 1 = 8 bytes, and the 100
  // bytes inside sub are left out.
  EXPECT_EQ(TSysUtils::GetSizeOfDir(dir, true), 8);
  EXPECT_EQ(TSysUtils::GetSizeOfDir(dir, false), 8);
  EXPECT_EQ(TSysUtils::GetSizeOfDir(dir + "missing", false), 0);

  EXPECT_EQ(TSysUtils::GetSizeOfFile(dir + "README"), 5);
  // A folder has size 0, and a wildcard gives the matching file's size. A missing file, or a
  // pattern with no match, gives -1.
  EXPECT_EQ(TSysUtils::GetSizeOfFile(dir + "sub"), 0);
  EXPECT_EQ(TSysUtils::GetSizeOfFile(dir + "sub/*.txt"), 100);
  EXPECT_EQ(TSysUtils::GetSizeOfFile(dir + "missing"), -1);
  EXPECT_EQ(TSysUtils::GetSizeOfFile(dir + "*.none"), -1);
}

TEST(SysUtils, GetSizeOfFileGivesSizesBeyondFourGiB) {
  const QString path = NewTempDir() + "sparse.bin";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Resizing makes a 5 GiB file without writing data: 5 × 1024³ = 5368709120, which does not fit
  // in 32 bits.
  ASSERT_TRUE(file.resize(5LL * 1024 * 1024 * 1024));
  file.close();
  EXPECT_EQ(TSysUtils::GetSizeOfFile(path), 5368709120LL);
}

TEST(SysUtils, FilesHaveSameDateTime) {
  const QString dir = NewTempDir();
  // a and b share one stamp and c is 1 ms later, so a millisecond difference alone makes the times
  // unequal.
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(1700000000123LL, Qt::UTC);
  for (const auto& [name, stamp] :
       {std::pair{"a", time}, std::pair{"b", time}, std::pair{"c", time.addMSecs(1)}}) {
    WriteFileBytes(dir + name, "x");
    QFile file(dir + name);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
  }
  EXPECT_TRUE(TSysUtils::FilesHaveSameDateTime(dir + "a", dir + "b"));
  EXPECT_FALSE(TSysUtils::FilesHaveSameDateTime(dir + "a", dir + "c"));
  EXPECT_FALSE(TSysUtils::FilesHaveSameDateTime(dir + "a", dir + "missing"));
  // Two missing files compare equal, while a missing file against an existing one does not.
  EXPECT_TRUE(TSysUtils::FilesHaveSameDateTime(dir + "missing", dir + "missing2"));
}

TEST(SysUtils, RemoveUTFBoomFromFile) {
  const QString dir = NewTempDir();
  // The content exceeds 3 MiB and ends in "end", so a rewrite that lost its tail would show.
  const QByteArray big = QByteArray(3 * 1024 * 1024 + 17, 'z') + "end";
  WriteFileBytes(dir + "bom.txt", "\xEF\xBB\xBF" + big);
  // The owner-execute permission set here must survive the rewrite.
  QFile::setPermissions(dir + "bom.txt",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(TSysUtils::RemoveUTFBoomFromFile(dir + "bom.txt"));
  EXPECT_EQ(ReadFileBytes(dir + "bom.txt"), big);
  EXPECT_TRUE(QFileInfo(dir + "bom.txt").isExecutable());

  // Only two of the three mark bytes are present, so this is no mark. The file stays as it was,
  // and the call still succeeds.
  WriteFileBytes(dir + "plain.txt", "\xEF\xBBno");
  EXPECT_TRUE(TSysUtils::RemoveUTFBoomFromFile(dir + "plain.txt"));
  EXPECT_EQ(ReadFileBytes(dir + "plain.txt"), "\xEF\xBBno");
  EXPECT_FALSE(TSysUtils::RemoveUTFBoomFromFile(dir + "missing.txt"));
}

TEST(SysUtils, FormatByteSize) {
  // The C locale fixes a point as the decimal separator for the table below.
  QLocale::setDefault(QLocale::c());
  const struct {
    qint64 Bytes;
    const char* Expected;
  } cases[] = {
      {0, " bytes"},
      {1, "1 bytes"},
      {1024, "1024 bytes"},
      {1025, "1 KB"},
      {1536, "1.5 KB"},
      {1048576, "1024 KB"},
      {1048577, "1 MB"},
      {1073741824, "1024 MB"},
      {1610612736, "1.5 GB"},
      {5LL * 1073741824 + 5368709, "5 GB"},
      {1234567890123LL, "1149.78 GB"},
      {-5, "-5 bytes"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TSysUtils::FormatByteSize(c.Bytes), QString::fromLatin1(c.Expected)) << c.Bytes;

  // The user's decimal separator, and never a group separator.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(TSysUtils::FormatByteSize(1536), QStringLiteral("1,5 KB"));
  EXPECT_EQ(TSysUtils::FormatByteSize(1234567890123LL), QStringLiteral("1149,78 GB"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // US English would group 1024 as "1,024", yet no separator is printed.
  EXPECT_EQ(TSysUtils::FormatByteSize(1024), QStringLiteral("1024 bytes"));
  // Setting the default locale back to C keeps later tests independent of this one.
  QLocale::setDefault(QLocale::c());
}

TEST(SysUtils, ComputerAndUserNames) {
  EXPECT_FALSE(TSysUtils::GetComputerNetName().isEmpty());
  const passwd* account = getpwuid(geteuid());
  ASSERT_NE(account, nullptr);
  // The user name is expected to be the account name of the effective user id.
  EXPECT_EQ(TSysUtils::GetUserFromWindows(), QString::fromLocal8Bit(account->pw_name));
}

// The adapter and window lists replace what the caller's list held.
TEST(SysUtilsSystemInformation, ListsReplaceTheCallersContent) {
  struct TFakeAdapters final : Lumetra::Platform::INetworkAdapters {
    QList<Lumetra::Platform::TNetworkAdapter> Adapters() override {
      // One Ethernet adapter whose six address bytes come out as lower-case hex pairs joined by
      // colons, after "E," for this adapter.
      return {{2, "eth0", Lumetra::Platform::TAdapterKind::Ethernet,
               QByteArray::fromHex("0a1b2c3d4e5f")}};
    }
  } adapters;
  struct TFakeTitles final : Lumetra::Platform::IWindowTitles {
    // The title keeps its leading blanks.
    QStringList TopLevelWindowTitles() override { return {"  lead"}; }
  } titles;
  Lumetra::Platform::SetNetworkAdapters(&adapters);
  Lumetra::Platform::SetWindowTitles(&titles);
  QStringList list{"stale"};
  TSysUtils::GetMacAddresses(list);
  EXPECT_EQ(list, QStringList{"E,0a:1b:2c:3d:4e:5f"});
  TSysUtils::GetWindowsCaptions(list);
  EXPECT_EQ(list, QStringList{"  lead"});
  Lumetra::Platform::SetNetworkAdapters(nullptr);
  Lumetra::Platform::SetWindowTitles(nullptr);
}
