// kvo.files through the real dispatcher, on real files in a private folder standing for the
// app's folder: exact replies, the members' order and types, links, read-only files, the bytes
// written, and extraction from a real archive.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "FileBridgeTestBench.h"
#include "shared/AppSettingsFile.h"
#include "shared/TestArchive.h"

using Lumetra::Shared::TAppSettings;
using Lumetra::Tests::EntryExists;
using Lumetra::Tests::MakeArchive;
using Lumetra::Tests::MakeLink;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::Quoted;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::Reply;
using Lumetra::Tests::TFileBridgeTest;
using Lumetra::Tests::TMode;
using Lumetra::Tests::WriteFileBytes;

namespace {

class FilesFunctionsTest : public TFileBridgeTest {
 protected:
  void SetUp() override {
    TFileBridgeTest::SetUp();
    SetMode(Module, TMode::Runtime);
  }
};

TEST_F(FilesFunctionsTest, MissingMembersFailInTheirOrderAndArraysEndTheCall) {
  ExpectFailures({
      {30001, "{}", "Missing filePath"},
      {30001, R"({"filePath": ""})", "Missing filePath"},
      {30001, R"({"filePath": null})", "Missing filePath"},
      {30001, R"({"filePath": ["a"]})", nullptr},
      {30002, "{}", "Missing filePath"},
      {30002, R"({"filePath": {"a": 1}})", nullptr},
      {30003, R"({"contents": "x"})", "Missing filePath"},
      // The path is tested first, even when the contents are no text.
      {30003, R"({"filePath": "", "contents": ["x"]})", "Missing filePath"},
      {30004, "{}", "Missing sourceFile"},
      {30004, R"({"targetFile": "t"})", "Missing sourceFile"},
      {30004, R"({"sourceFile": "/a", "targetFile": ""})", "Missing targetFile"},
      {30004, R"({"sourceFile": ["/a"], "targetFile": "t"})", nullptr},
  });
  // Nothing was made in the app's folder.
  EXPECT_TRUE(QDir(AppDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// fileExists and deleteFile on a file, a folder, links of each kind, a read-only file and a
// missing path, given relative (with either separator), absolute, or as a number.
TEST_F(FilesFunctionsTest, FileExistsAndDeleteFileOnEveryKindOfEntry) {
  const QString outside = NewTempDir(QStringLiteral("outside"));
  WriteFileBytes(outside + "target.txt", "t");
  struct TCase {
    const char* Name;  // the path given, relative to the app's folder unless absolute
    const char* Made;  // what is made there: file, dir, link-file, link-dir, dangling,
                       // read-only, nothing
    bool Exists;       // fileExists
    bool Deleted;      // deleteFile
  };
  const TCase cases[] = {
      {"plain.txt", "file", true, true},         {"sub\\nested.txt", "file", true, true},
      {"sub/other.txt", "file", true, true},     {"5", "file", true, true},
      {"folder", "dir", false, false},           {"file-link", "link-file", true, true},
      {"folder-link", "link-dir", false, false}, {"dangling", "dangling", false, true},
      {"locked.txt", "read-only", true, false},  {"missing.txt", "nothing", false, false},
      {"plain.txt/", "file", false, false},
  };
  QDir().mkpath(AppDir + "sub");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QString name = QString::fromUtf8(c.Name);
    const QString path = AppDir + QString(name).replace('\\', '/');
    const QString entry = path.endsWith('/') ? path.chopped(1) : path;
    const QString made = QString::fromUtf8(c.Made);
    if (made == "file" || made == "read-only") WriteFileBytes(entry, "x");
    if (made == "read-only") QFile::setPermissions(entry, QFile::ReadOwner | QFile::ReadGroup);
    if (made == "dir") QDir().mkdir(entry);
    if (made == "link-file") MakeLink(outside + "target.txt", entry);
    if (made == "link-dir") MakeLink(outside, entry);
    if (made == "dangling") MakeLink(outside + "gone.txt", entry);
    // A number is read as its text; the app's folder is the base of a relative path.
    const QString member = name == "5" ? QStringLiteral("5") : Quoted(name);
    const QString data = QStringLiteral(R"({"filePath": %1})").arg(member);

    EXPECT_EQ(Call(30001, data), QStringList{Reply(true, c.Exists ? "true" : "false")});
    // The absolute path gives the same answer.
    EXPECT_EQ(Call(30001, QStringLiteral(R"({"filePath": %1})").arg(Quoted(path))),
              QStringList{Reply(true, c.Exists ? "true" : "false")});
    EXPECT_EQ(Call(30002, data), QStringList{Reply(true, c.Deleted ? "true" : "false")});
    EXPECT_EQ(EntryExists(entry), !c.Deleted && made != "nothing");
  }
  // A link is deleted itself, never what it leads to.
  EXPECT_EQ(ReadFileBytes(outside + "target.txt"), QByteArray("t"));
  EXPECT_TRUE(QFileInfo(outside).isDir());
}

TEST_F(FilesFunctionsTest, WriteTextFileWritesTheMarkAndEveryLineWithCrLf) {
  struct TCase {
    const char* FilePath;
    const char* Contents;  // a JSON value
    QByteArray Bytes;
  };
  const TCase cases[] = {
      // The folder notes is made below the app's folder.
      {"notes/today.txt", R"("a\nb")",
       "\xEF\xBB\xBF"
       "a\r\nb\r\n"},
      {"empty.txt", R"("")", "\xEF\xBB\xBF"},
      {"absent.txt", "null", "\xEF\xBB\xBF"},
      {"one.txt", R"("a")",
       "\xEF\xBB\xBF"
       "a\r\n"},
      {"crlf.txt", R"("a\r\nb\r")",
       "\xEF\xBB\xBF"
       "a\r\nb\r\n"},
      {"cr.txt", R"("a\r\rb")",
       "\xEF\xBB\xBF"
       "a\r\n\r\nb\r\n"},
      {"lf-only.txt", R"("\n")",
       "\xEF\xBB\xBF"
       "\r\n"},
      {"blank-end.txt", R"("a\n\n")",
       "\xEF\xBB\xBF"
       "a\r\n\r\n"},
      {"number.txt", "1.50",
       "\xEF\xBB\xBF"
       "1.50\r\n"},
      {"text.txt", R"("é€\u0001")",
       "\xEF\xBB\xBF"
       "\xC3\xA9\xE2\x82\xAC\x01\r\n"},
      {"deep\\er/than\\that.txt", R"("x")",
       "\xEF\xBB\xBF"
       "x\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FilePath);
    const QString data =
        QStringLiteral(R"({"filePath": %1, "contents": %2})")
            .arg(Quoted(QString::fromUtf8(c.FilePath)), QString::fromUtf8(c.Contents));
    EXPECT_EQ(Call(30003, data), QStringList{Reply(true, "true")});
    EXPECT_EQ(ReadFileBytes(AppDir + QString::fromUtf8(c.FilePath).replace('\\', '/')), c.Bytes);
  }

  // An absolute path is used as it is, in the designer preview as well; an existing file is
  // replaced, a link written through.
  SetMode(Module, TMode::Designer);
  const QString elsewhere = NewTempDir(QStringLiteral("elsewhere"));
  WriteFileBytes(elsewhere + "old.txt", "old contents, longer than the new");
  MakeLink(elsewhere + "old.txt", elsewhere + "link.txt");
  for (const char* name : {"old.txt", "link.txt"}) {
    const QString path = elsewhere + QString::fromUtf8(name);
    EXPECT_EQ(
        Call(30003, QStringLiteral(R"({"filePath": %1, "contents": "new"})").arg(Quoted(path))),
        QStringList{Reply(true, "true")});
  }
  EXPECT_EQ(ReadFileBytes(elsewhere + "old.txt"), QByteArray("\xEF\xBB\xBF"
                                                             "new\r\n"));
  EXPECT_TRUE(QFileInfo(elsewhere + "link.txt").isSymLink());
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(FilesFunctionsTest, WriteTextFileFailuresReplyAndChangeNothing) {
  QDir().mkdir(AppDir + "folder");
  WriteFileBytes(AppDir + "folder/kept.txt", "kept");
  WriteFileBytes(AppDir + "plain.txt", "plain");
  struct TCase {
    const char* FilePath;
    const char* Contents;
    QString Failure;
  };
  const TCase cases[] = {
      // Contents that are no text fail with a reply, before any folder is made.
      {"new/a.txt", R"(["a"])",
       QStringLiteral("the member contents is an array or an object, not a text")},
      {"new/b.txt", R"({"a": "b"})",
       QStringLiteral("the member contents is an array or an object, not a text")},
      {"folder", R"("x")",
       QStringLiteral("Cannot write the file \"%1folder\": it is a folder").arg(AppDir)},
      // A path that cannot exist: its folder would have to be a file.
      {"plain.txt/x.txt", R"("x")", QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FilePath);
    const QString data =
        QStringLiteral(R"({"filePath": %1, "contents": %2})")
            .arg(Quoted(QString::fromUtf8(c.FilePath)), QString::fromUtf8(c.Contents));
    const QStringList replies = Call(30003, data);
    ASSERT_EQ(replies.size(), 1);
    if (!c.Failure.isEmpty())
      EXPECT_EQ(replies[0], Reply(false, Quoted(c.Failure)));
    else
      EXPECT_TRUE(replies[0].startsWith(
          Reply(false,
                Quoted(QStringLiteral("Cannot write the file \"%1plain.txt/x.txt\": ").arg(AppDir)))
              .chopped(2)))
          << replies[0].toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(AppDir + "new"));
  EXPECT_EQ(ReadFileBytes(AppDir + "folder/kept.txt"), QByteArray("kept"));
  EXPECT_EQ(ReadFileBytes(AppDir + "plain.txt"), QByteArray("plain"));
  EXPECT_EQ(QDir(AppDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{"folder", "plain.txt"}));
}

// extractFile against a real archive laid out as a compiled app's: the entry's name is the
// app's DirName followed directly by the source, letter case of A to Z ignored.
class FilesFunctionsExtractTest : public FilesFunctionsTest {
 protected:
  void SetUp() override {
    FilesFunctionsTest::SetUp();
    Settings.DirName = QStringLiteral("myapp");
    Module.SetProjectINI(&Settings);
    ASSERT_EQ(Archive.Open(MakeArchive({{"myapp/index.html", "<html></html>"},
                                        {"myapp/data/list.json", List},
                                        {"kvo.ini", "ini"}}),
                           Lumetra::Shared::GetArchivePassword()),
              Lumetra::Browser::TAppArchiveResult::Success);
    Target = NewTempDir(QStringLiteral("target")) + "out.json";
  }
  QStringList Extract(const QString& Source, const QString& TargetFile) {
    return Call(30004, QStringLiteral(R"({"sourceFile": %1, "targetFile": %2})")
                           .arg(Quoted(Source), Quoted(TargetFile)));
  }

  const QByteArray List = R"({"items": [1, 2, 3]})";
  TAppSettings Settings;
  QString Target;
};

TEST_F(FilesFunctionsExtractTest, WritesTheEntryNamedByDirNameAndTheSource) {
  struct TCase {
    const char* Source;
    bool Found;
  };
  const TCase cases[] = {
      {"/data/list.json", true},
      {"/DATA/List.JSON", true},
      {"/index.html", true},
      // No separator is put in between: "myappdata/list.json" is no entry.
      {"data/list.json", false},
      {"\\data\\list.json", false},
      {"/data/missing.json", false},
      {"/../kvo.ini", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Source);
    WriteFileBytes(Target, "existing");
    const QStringList replies = Extract(QString::fromUtf8(c.Source), Target);
    if (c.Found) {
      EXPECT_EQ(replies, QStringList{Reply(true, "true")});
      EXPECT_NE(ReadFileBytes(Target), QByteArray("existing"));
    } else {
      EXPECT_EQ(replies, QStringList{Reply(false, Quoted("File not found"))});
      EXPECT_EQ(ReadFileBytes(Target), QByteArray("existing"));
    }
  }
  Extract("/data/list.json", Target);
  EXPECT_EQ(ReadFileBytes(Target), List);
}

TEST_F(FilesFunctionsExtractTest, TheTargetIsUsedAsGivenAndMustHaveItsFolder) {
  // A relative target lies in the current folder, not in the app's.
  const QString current = NewTempDir(QStringLiteral("current"));
  ASSERT_TRUE(QDir::setCurrent(current));
  EXPECT_EQ(Extract("/data/list.json", "copy.json"), QStringList{Reply(true, "true")});
  EXPECT_EQ(ReadFileBytes(current + "copy.json"), List);
  EXPECT_FALSE(QFileInfo::exists(AppDir + "copy.json"));

  // A target whose folder is missing fails with a reply saying why; the folder is not made.
  const QString noFolder = NewTempDir(QStringLiteral("t")) + "missing/out.json";
  const QStringList replies = Extract("/data/list.json", noFolder);
  ASSERT_EQ(replies.size(), 1);
  EXPECT_TRUE(replies[0].startsWith(
      Reply(false, Quoted(QStringLiteral("Cannot write the file \"%1\": ").arg(noFolder)))
          .chopped(2)))
      << replies[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(noFolder).path()));
}

// Every target that cannot be written, a folder above all, answers the failure with its reason
// (never silence) and stays as it was; a missing entry is still "File not found" first.
TEST_F(FilesFunctionsExtractTest, ATargetThatCannotBeWrittenFailsWithAReplyAndStaysAsItWas) {
  const QString dir = NewTempDir(QStringLiteral("targets"));
  ASSERT_TRUE(QDir().mkpath(dir + "folder"));
  WriteFileBytes(dir + "folder/inside.txt", "inside");
  WriteFileBytes(dir + "plain.txt", "plain");
  MakeLink(dir + "folder", dir + "link");
  const auto tree = [&dir] {
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      entries << path + "=" + (QFileInfo(path).isFile() ? ReadFileBytes(path) : QByteArray());
    }
    entries.sort();
    return entries;
  };
  const QStringList before = tree();
  const auto failure = [](const QString& Target, const QString& Reason) {
    return Reply(false,
                 Quoted(QStringLiteral("Cannot write the file \"%1\": %2").arg(Target, Reason)));
  };
  struct TCase {
    const char* Name;
    QString Source;
    QString Target;
    QString Reply;  // empty: any "Cannot write the file" failure naming the target
  };
  const TCase cases[] = {
      {"a folder", "/data/list.json", dir + "folder", failure(dir + "folder", "it is a folder")},
      {"a link to a folder", "/data/list.json", dir + "link",
       failure(dir + "link", "it is a folder")},
      {"below a file", "/data/list.json", dir + "plain.txt/out.json", QString()},
      {"a folder, the entry missing", "/data/missing.json", dir + "folder",
       Reply(false, Quoted("File not found"))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QStringList replies = Extract(c.Source, c.Target);
    ASSERT_EQ(replies.size(), 1);
    if (c.Reply.isEmpty()) {
      EXPECT_TRUE(replies[0].startsWith(failure(c.Target, QString()).chopped(2)))
          << replies[0].toStdString();
    } else {
      EXPECT_EQ(replies[0], c.Reply);
    }
    EXPECT_EQ(tree(), before);
  }
}

// An entry the archive cannot give whole (here: a wrong password) fails with a reply and
// leaves the existing target as it was.
TEST_F(FilesFunctionsExtractTest, AnEntryThatCannotBeReadLeavesTheTargetAsItWas) {
  ASSERT_EQ(Archive.Open(MakeArchive({{"myapp/data/list.json", List}}), "not the password"),
            Lumetra::Browser::TAppArchiveResult::Success);
  WriteFileBytes(Target, "existing");
  const QStringList replies = Extract("/data/list.json", Target);
  const QStringList either = {
      Reply(false, Quoted("The archive entry \"myapp/data/list.json\" cannot be decrypted")),
      Reply(false, Quoted("The archive entry \"myapp/data/list.json\" is damaged"))};
  ASSERT_EQ(replies.size(), 1);
  EXPECT_TRUE(either.contains(replies[0])) << replies[0].toStdString();
  EXPECT_EQ(ReadFileBytes(Target), QByteArray("existing"));
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(QFileInfo(Target).path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"out.json"});
}

TEST_F(FilesFunctionsExtractTest, TheDesignerShowsTheNoticeEveryTimeAndNeverReplies) {
  SetMode(Module, TMode::Designer);
  EXPECT_TRUE(Extract("/data/list.json", Target).isEmpty());
  EXPECT_TRUE(Extract("/data/list.json", Target).isEmpty());
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  for (const auto& shown : Dialogs.Shown)
    EXPECT_EQ(shown.Text,
              QStringLiteral("Calls to kvo.files.extractFile() works only at runtime."));
  EXPECT_FALSE(QFileInfo::exists(Target));
}

}  // namespace
