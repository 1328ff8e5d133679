#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <csignal>
#include <functional>
#include <vector>

#include "platform/files/AtomicFile.h"
#include "platform/files/WithoutAccessOverride.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::TWithoutAccessOverride;
using Lumetra::Tests::WriteFileBytes;

namespace {

const QByteArray OldBytes = QByteArrayLiteral("old contents\n");
const QByteArray NewBytes = QByteArrayLiteral("new contents, longer than the old ones\n");

unsigned ModeOf(const QString& Path) {
  struct stat status {};
  EXPECT_EQ(::lstat(QFile::encodeName(Path).constData(), &status), 0) << Path.toStdString();
  return status.st_mode & 07777;
}

void SetMode(const QString& Path, unsigned Mode) {
  ASSERT_EQ(::chmod(QFile::encodeName(Path).constData(), Mode), 0);
}

QString LinkText(const QString& Path) {
  char text[4096];
  const ssize_t length = ::readlink(QFile::encodeName(Path).constData(), text, sizeof text);
  return length < 0 ? QString() : QFile::decodeName(QByteArray(text, length));
}

// Every entry of a folder, hidden ones included: a temporary file left behind shows here.
QStringList EntriesOf(const QString& Folder) {
  return QDir(Folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// A replaced file keeps its permission bits; a new one gets the usual bits less the umask;
// bits the caller names are set exactly. A read-only file is replaced only when asked to.
TEST(AtomicFile, ReplacingKeepsThePermissionBits) {
  ::umask(022);
  const QString dir = NewTempDir(QStringLiteral("modes"));
  for (const unsigned mode : {0640u, 0755u, 0600u, 0604u}) {
    SCOPED_TRACE(mode);
    const QString path = dir + QStringLiteral("file-%1").arg(mode, 0, 8);
    WriteFileBytes(path, OldBytes);
    SetMode(path, mode);
    QString error;
    ASSERT_TRUE(WriteFileAtomically(path, NewBytes, error)) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(path), NewBytes);
    EXPECT_EQ(ModeOf(path), mode);
  }

  QString error;
  ASSERT_TRUE(WriteFileAtomically(dir + QStringLiteral("new"), NewBytes, error));
  EXPECT_EQ(ModeOf(dir + QStringLiteral("new")), 0644u);
  TAtomicWriteOptions privateFile;
  privateFile.NewFilePermissions = 0600;
  ASSERT_TRUE(WriteFileAtomically(dir + QStringLiteral("private"), NewBytes, error, privateFile));
  EXPECT_EQ(ModeOf(dir + QStringLiteral("private")), 0600u);
  TAtomicWriteOptions exact;
  exact.Permissions = 0750;
  ASSERT_TRUE(WriteFileAtomically(dir + QStringLiteral("file-640"), NewBytes, error, exact));
  EXPECT_EQ(ModeOf(dir + QStringLiteral("file-640")), 0750u);
  SetMode(dir + QStringLiteral("file-600"), 0400);
  TAtomicWriteOptions readOnly;
  readOnly.ReplaceReadOnly = true;
  {
    const TWithoutAccessOverride readOnlyMeansReadOnly;
    ASSERT_TRUE(WriteFileAtomically(dir + QStringLiteral("file-600"), OldBytes, error, readOnly));
  }
  EXPECT_EQ(ReadFileBytes(dir + QStringLiteral("file-600")), OldBytes);
  EXPECT_EQ(ModeOf(dir + QStringLiteral("file-600")), 0400u);
  EXPECT_EQ(EntriesOf(dir).size(), 6);
}

// A link at the target stays as it is, and the file it leads to gets the new contents, written
// beside that file: the link's own folder and the target's folder hold no temporary file.
TEST(AtomicFile, ALinkStaysAndItsFileIsReplaced) {
  struct TCase {
    const char* Name;
    const char* File;  // the real file, below the case's folder
    const char* Link;  // the link written to
    const char* Text;  // what the link holds; "@" stands for the case's folder
  };
  const std::vector<TCase> cases = {
      {"absolute, same folder", "a/file", "a/link", "@a/file"},
      {"relative, same folder", "a/file", "a/link", "file"},
      {"relative, into another folder", "b/file", "a/link", "../b/file"},
      {"absolute, into another folder", "b/file", "a/link", "@b/file"},
      {"through a second link", "b/file", "a/link", "../b/link"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString dir = NewTempDir(QStringLiteral("links"));
    ASSERT_TRUE(QDir().mkpath(dir + "a") && QDir().mkpath(dir + "b"));
    const QString file = dir + c.File;
    const QString link = dir + c.Link;
    WriteFileBytes(file, OldBytes);
    SetMode(file, 0640);
    if (QString(c.Text) == "../b/link") {
      ASSERT_TRUE(QFile::link(QStringLiteral("file"), dir + "b/link"));
    }
    const QString text = QString(c.Text).replace(QLatin1Char('@'), dir);
    ASSERT_EQ(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(link).constData()),
              0);
    const QStringList before[] = {EntriesOf(dir + "a"), EntriesOf(dir + "b")};

    QString error;
    ASSERT_TRUE(WriteFileAtomically(link, NewBytes, error)) << error.toStdString();
    EXPECT_EQ(LinkText(link), text);
    EXPECT_EQ(ReadFileBytes(file), NewBytes);
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(EntriesOf(dir + "a"), before[0]);
    EXPECT_EQ(EntriesOf(dir + "b"), before[1]);
  }

  // Asked to, the new file takes the link's place and the file it led to stays as it was.
  const QString dir = NewTempDir(QStringLiteral("replace"));
  WriteFileBytes(dir + "file", OldBytes);
  ASSERT_TRUE(QFile::link(dir + "file", dir + "link"));
  TAtomicWriteOptions replace;
  replace.Links = TLinkHandling::Replace;
  QString error;
  ASSERT_TRUE(WriteFileAtomically(dir + "link", NewBytes, error, replace));
  EXPECT_FALSE(QFileInfo(dir + "link").isSymLink());
  EXPECT_EQ(ReadFileBytes(dir + "link"), NewBytes);
  EXPECT_EQ(ReadFileBytes(dir + "file"), OldBytes);
}

// Whatever stops the write, the old file stays byte for byte, nothing is left beside it, and
// the reason is told.
TEST(AtomicFile, AFailedWriteLeavesTheOldFileWhole) {
  struct TCase {
    const char* Name;
    std::function<QString(const QString& Dir)> Prepare;  // the path to write to
  };
  const std::vector<TCase> cases = {
      {"a read-only folder",
       [](const QString& Dir) {
         WriteFileBytes(Dir + "file", OldBytes);
         SetMode(Dir, 0555);
         return Dir + "file";
       }},
      {"a read-only file",
       [](const QString& Dir) {
         WriteFileBytes(Dir + "file", OldBytes);
         SetMode(Dir + "file", 0444);
         return Dir + "file";
       }},
      {"a link into a read-only folder",
       [](const QString& Dir) {
         EXPECT_TRUE(QDir().mkpath(Dir + "locked"));
         WriteFileBytes(Dir + "locked/file", OldBytes);
         SetMode(Dir + "locked", 0555);
         EXPECT_TRUE(QFile::link(QStringLiteral("locked/file"), Dir + "link"));
         return Dir + "link";
       }},
      {"a folder at the target",
       [](const QString& Dir) {
         EXPECT_TRUE(QDir().mkpath(Dir + "folder"));
         WriteFileBytes(Dir + "folder/inside", OldBytes);
         return Dir + "folder";
       }},
      {"a missing folder", [](const QString& Dir) { return Dir + "missing/file"; }},
      {"links in a loop",
       [](const QString& Dir) {
         EXPECT_TRUE(QFile::link(QStringLiteral("two"), Dir + "one"));
         EXPECT_TRUE(QFile::link(QStringLiteral("one"), Dir + "two"));
         return Dir + "one";
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString dir = NewTempDir(QStringLiteral("fail"));
    const QString path = c.Prepare(dir);
    const QStringList before = EntriesOf(dir);
    QString error;
    {
      const TWithoutAccessOverride readOnlyMeansReadOnly;
      EXPECT_FALSE(WriteFileAtomically(path, NewBytes, error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(EntriesOf(dir), before);
    if (QFileInfo(dir + "file").isFile()) {
      EXPECT_EQ(ReadFileBytes(dir + "file"), OldBytes);
    }
    if (QFileInfo(dir + "locked/file").isFile()) {
      EXPECT_EQ(ReadFileBytes(dir + "locked/file"), OldBytes);
      EXPECT_EQ(EntriesOf(dir + "locked"), QStringList{"file"});
    }
    if (QFileInfo(dir + "folder").isDir()) {
      EXPECT_EQ(EntriesOf(dir + "folder"), QStringList{"inside"});
    }
    SetMode(dir, 0755);
    if (QFileInfo(dir + "locked").isDir()) SetMode(dir + "locked", 0755);
  }
}

// A streamed write that fails half way (here the file grows beyond the process's file size
// limit), and one the caller gives up on, leave the old file whole and no temporary file.
TEST(AtomicFile, AStreamedWriteThatStopsHalfWayChangesNothing) {
  const QString dir = NewTempDir(QStringLiteral("stream"));
  const QString path = dir + "file";
  WriteFileBytes(path, OldBytes);
  const QByteArray block(64 * 1024, 'x');

  {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 3 * block.size() + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    TAtomicFile file(path);
    QString error;
    ASSERT_TRUE(file.Open(error)) << error.toStdString();
    bool written = true;
    int blocks = 0;
    for (; blocks < 8 && written; ++blocks) written = file.Write(block, error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(blocks, 4);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(file.Commit(error));
  }
  EXPECT_EQ(ReadFileBytes(path), OldBytes);
  EXPECT_EQ(EntriesOf(dir), QStringList{"file"});

  {
    TAtomicFile file(path);
    QString error;
    ASSERT_TRUE(file.Open(error) && file.Write(block, error) && file.Write(block, error));
    EXPECT_EQ(EntriesOf(dir).size(), 2);  // the temporary file, beside the target
  }
  EXPECT_EQ(ReadFileBytes(path), OldBytes);
  EXPECT_EQ(EntriesOf(dir), QStringList{"file"});

  TAtomicFile file(path);
  QString error;
  ASSERT_TRUE(file.Open(error) && file.Write(block, error) && file.Write(block, error) &&
              file.Commit(error));
  EXPECT_EQ(ReadFileBytes(path), block + block);
  EXPECT_EQ(EntriesOf(dir), QStringList{"file"});

  // A header completed after its contents: the patch lands in place, writing goes on at the end.
  TAtomicFile patched(path);
  ASSERT_TRUE(patched.Open(error) && patched.Write(QByteArray("head:????|"), error) &&
              patched.Write(QByteArray("body"), error) && patched.WriteAt(5, "1234", 4, error) &&
              patched.Write(QByteArray("!"), error) && patched.Commit(error))
      << error.toStdString();
  EXPECT_EQ(ReadFileBytes(path), QByteArray("head:1234|body!"));
}

// A copy takes the source's bytes, bits and last-write time, and replaces a link at the
// target rather than writing through it.
TEST(AtomicFile, ACopyCarriesBitsAndTimeAndReplacesALink) {
  const QString dir = NewTempDir(QStringLiteral("copy"));
  WriteFileBytes(dir + "source", NewBytes);
  SetMode(dir + "source", 0751);
  const timespec times[2] = {{1000, 0}, {1234567890, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir + "source").constData(), times, 0), 0);
  WriteFileBytes(dir + "elsewhere", OldBytes);
  ASSERT_TRUE(QFile::link(dir + "elsewhere", dir + "copy"));

  QString error;
  ASSERT_TRUE(CopyFileAtomically(dir + "source", dir + "copy", error)) << error.toStdString();
  EXPECT_FALSE(QFileInfo(dir + "copy").isSymLink());
  EXPECT_EQ(ReadFileBytes(dir + "copy"), NewBytes);
  EXPECT_EQ(ReadFileBytes(dir + "elsewhere"), OldBytes);
  EXPECT_EQ(ModeOf(dir + "copy"), 0751u);
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(dir + "copy").constData(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(status.st_mtim.tv_nsec, 123456789);

  EXPECT_FALSE(CopyFileAtomically(dir + "missing", dir + "copy", error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadFileBytes(dir + "copy"), NewBytes);
  EXPECT_EQ(EntriesOf(dir), (QStringList{"copy", "elsewhere", "source"}));
}

// A file made in steps under its staged name (here: copied, then appended to as another
// program would) replaces its target only on commit, and whatever stands at the target until
// then stays as it was. A link at the target is replaced, never written through; a folder
// there is refused before anything is written.
TEST(AtomicFile, AStagedFileReplacesItsTargetOnlyOnCommit) {
  struct TCase {
    const char* Name;
    std::function<void(const QString& Dir, const QString& Target)> Make;
    bool Starts;
  };
  const TCase cases[] = {
      {"no target", [](const QString&, const QString&) {}, true},
      {"a file", [](const QString&, const QString& Target) { WriteFileBytes(Target, OldBytes); },
       true},
      {"a read-only file",
       [](const QString&, const QString& Target) {
         WriteFileBytes(Target, OldBytes);
         SetMode(Target, 0444);
       },
       true},
      {"a link to a file of the user's",
       [](const QString& Dir, const QString& Target) {
         WriteFileBytes(Dir + "users", OldBytes);
         ASSERT_TRUE(QFile::link(Dir + "users", Target));
       },
       true},
      {"a folder",
       [](const QString&, const QString& Target) { WriteFileBytes(Target + "/inside", OldBytes); },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString dir = NewTempDir();
    WriteFileBytes(dir + "source", NewBytes);
    SetMode(dir + "source", 0751);
    const QString target = dir + "App_Win64.exe";
    const QString staged = dir + ".App_Win64.partial.exe";
    ASSERT_EQ(StagingPathOf(target), staged);
    c.Make(dir, target);
    const QStringList before = EntriesOf(dir);
    const QByteArray old = QFileInfo(target).isFile() ? ReadFileBytes(target) : QByteArray();
    QString error;
    ASSERT_EQ(StartStagedCopy(dir + "source", target, error), c.Starts) << error.toStdString();
    if (!c.Starts) {
      EXPECT_FALSE(error.isEmpty());
      EXPECT_EQ(EntriesOf(dir), before);
      EXPECT_EQ(ReadFileBytes(target + "/inside"), OldBytes);
      continue;
    }
    {
      QFile file(staged);
      ASSERT_TRUE(file.open(QIODevice::Append));
      file.write("more");
    }
    // Until the commit the target is untouched.
    if (QFileInfo(target).isFile()) {
      EXPECT_EQ(ReadFileBytes(target), old);
    }
    ASSERT_TRUE(CommitStagedFile(target, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(ReadFileBytes(target), NewBytes + "more");
    EXPECT_EQ(ModeOf(target), 0751u);
    EXPECT_FALSE(QFileInfo::exists(staged));
    if (QFileInfo::exists(dir + "users")) {
      EXPECT_EQ(ReadFileBytes(dir + "users"), OldBytes);
    }
  }
}

// What a killed run left under the staged name goes when the next run starts or discards:
// the staged file, a link there (not the file it leads to) and the temporary files of atomic
// rewrites of it. Files that only look alike stay, and so does the target.
TEST(AtomicFile, AStagedFileLeftByAKilledRunGoesAtTheNextStart) {
  const QString dir = NewTempDir();
  WriteFileBytes(dir + "source", NewBytes);
  const QString target = dir + "App.exe";
  WriteFileBytes(target, OldBytes);
  WriteFileBytes(dir + "users", OldBytes);
  const QStringList alike = {"App.partial.exe", ".App.partial.exe.bak",
                             "..App.partial.exe.UPPER.tmp", "..App.partial.exe..tmp"};
  for (const QString& name : alike) WriteFileBytes(dir + name, OldBytes);
  for (const bool start : {true, false}) {
    SCOPED_TRACE(start ? "the next start" : "a discard");
    ASSERT_TRUE(QFile::link(dir + "users", dir + ".App.partial.exe"));
    WriteFileBytes(dir + "..App.partial.exe.3k9az0.tmp", "half a rewrite");
    QString error;
    if (start) {
      ASSERT_TRUE(StartStagedCopy(dir + "source", target, error)) << error.toStdString();
      EXPECT_EQ(ReadFileBytes(dir + ".App.partial.exe"), NewBytes);
      EXPECT_FALSE(QFileInfo(dir + ".App.partial.exe").isSymLink());
    }
    DiscardStagedFile(target);
    QStringList expected = alike;
    expected << "App.exe"
             << "source"
             << "users";
    expected.sort();
    QStringList entries = EntriesOf(dir);
    entries.sort();
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(ReadFileBytes(dir + "users"), OldBytes);
    EXPECT_EQ(ReadFileBytes(target), OldBytes);
  }
}
