// Setting a damaged file aside: the name it gets, what happens to an earlier file under that
// name, and a file that cannot be moved.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "platform/files/DamagedFile.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::WriteFileBytes;

namespace {

QStringList Names(const QString& Folder) {
  return QDir(Folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

}  // namespace

// The fixed name replaces what an earlier run set aside there, a link included (not the file it
// leads to).
TEST(DamagedFile, AFixedNameReplacesAnEarlierFileSetAside) {
  const QString dir = NewTempDir();
  const QString path = dir + "General.xml";
  const QString elsewhere = NewTempDir() + "kept.txt";
  WriteFileBytes(elsewhere, "kept");
  for (const QByteArray& contents : {QByteArray("first"), QByteArray("second")}) {
    SCOPED_TRACE(contents.toStdString());
    WriteFileBytes(path, contents);
    EXPECT_EQ(SetDamagedFileAside(path, ".bad", TAsideName::Fixed), path + ".bad");
    EXPECT_EQ(ReadFileBytes(path + ".bad"), contents);
    EXPECT_EQ(Names(dir), QStringList{"General.xml.bad"});
  }
  ASSERT_TRUE(QFile::remove(path + ".bad"));
  ASSERT_TRUE(QFile::link(elsewhere, path + ".bad"));
  WriteFileBytes(path, "third");
  EXPECT_EQ(SetDamagedFileAside(path, ".bad", TAsideName::Fixed), path + ".bad");
  EXPECT_FALSE(QFileInfo(path + ".bad").isSymLink());
  EXPECT_EQ(ReadFileBytes(path + ".bad"), "third");
  EXPECT_EQ(ReadFileBytes(elsewhere), "kept");
}

// An unused name never replaces anything: "-2", "-3", ... follow the name when it is taken.
TEST(DamagedFile, AnUnusedNameCountsOnPastTheNamesTaken) {
  const QString dir = NewTempDir();
  const QString path = dir + "store.json";
  const QString suffix = ".damaged-20260101-120000";
  WriteFileBytes(path + suffix, "older");
  WriteFileBytes(path + suffix + "-2", "old");
  WriteFileBytes(path, "damaged");
  EXPECT_EQ(SetDamagedFileAside(path, suffix, TAsideName::Unused), path + suffix + "-3");
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(ReadFileBytes(path + suffix), "older");
  EXPECT_EQ(ReadFileBytes(path + suffix + "-2"), "old");
  EXPECT_EQ(ReadFileBytes(path + suffix + "-3"), "damaged");

  WriteFileBytes(path, "again");
  EXPECT_EQ(SetDamagedFileAside(path, suffix, TAsideName::Unused), path + suffix + "-4");
}

TEST(DamagedFile, AFileThatCannotBeMovedStaysAndNothingIsNamed) {
  const QString dir = NewTempDir();
  for (const TAsideName name : {TAsideName::Fixed, TAsideName::Unused}) {
    EXPECT_EQ(SetDamagedFileAside(dir + "missing.xml", ".bad", name), QString());
    EXPECT_TRUE(Names(dir).isEmpty());
  }
  // A folder at the fixed name cannot be replaced by a file.
  WriteFileBytes(dir + "General.xml", "damaged");
  ASSERT_TRUE(QDir(dir).mkdir("General.xml.bad"));
  EXPECT_EQ(SetDamagedFileAside(dir + "General.xml", ".bad", TAsideName::Fixed), QString());
  EXPECT_EQ(ReadFileBytes(dir + "General.xml"), "damaged");
}
