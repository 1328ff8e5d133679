// kvo.folders through the real dispatcher, on real folders in a private folder standing for
// the app's folder: exact replies, the members' order and types, links, the masks and the
// order of a listing, and the standard folders of the test's own environment.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>

#include "FileBridgeTestBench.h"

using Lumetra::Tests::EntryExists;
using Lumetra::Tests::MakeLink;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::Quoted;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::Reply;
using Lumetra::Tests::TBridgeWarnings;
using Lumetra::Tests::TFileBridgeTest;
using Lumetra::Tests::TMode;
using Lumetra::Tests::WriteFileBytes;

namespace {

// The files below `Dir` (ending with "/") as the folder lists them, each sub-folder's where it
// is met, links to folders not entered: read with the standard library, not with Qt.
void ListedOrder(const QString& Dir, bool AllDirs, QStringList& Files) {
  for (const auto& entry :
       std::filesystem::directory_iterator(QFile::encodeName(Dir).toStdString())) {
    const QString name = QFile::decodeName(entry.path().filename().c_str());
    if (entry.is_directory()) {
      if (AllDirs && !entry.is_symlink()) ListedOrder(Dir + name + '/', AllDirs, Files);
    } else {
      Files << Dir + name;
    }
  }
}

class FoldersFunctionsTest : public TFileBridgeTest {
 protected:
  void SetUp() override {
    TFileBridgeTest::SetUp();
    SetMode(Module, TMode::Designer);
  }
  QStringList ListFiles(const QString& DirPath, const QString& Mask, const QString& AllDirs) {
    return Call(40004, QStringLiteral(R"({"dirPath": %1, "fileMask": %2, "allDirs": %3})")
                           .arg(Quoted(DirPath), Quoted(Mask), AllDirs));
  }
  // The paths of a listing's one success reply, which must be valid JSON.
  static QStringList Paths(const QStringList& Replies) {
    EXPECT_EQ(Replies.size(), 1);
    if (Replies.size() != 1) return {};
    QJsonParseError error;
    const QJsonDocument reply = QJsonDocument::fromJson(Replies[0].toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << Replies[0].toStdString();
    EXPECT_TRUE(reply["success"].toBool());
    QStringList paths;
    for (const QJsonValue& path : reply["result"].toArray()) paths << path.toString();
    return paths;
  }
};

TEST_F(FoldersFunctionsTest, MissingMembersFailInTheirOrderAndArraysEndTheCall) {
  QDir().mkdir(AppDir + "there");
  ExpectFailures({
      {40001, "{}", "Missing dirPath"},
      {40001, R"({"dirPath": ["x"]})", nullptr},
      {40002, R"({"dirPath": ""})", "Missing dirPath"},
      {40003, R"({"dirPath": null})", "Missing dirPath"},
      {40003, R"({"dirPath": {"a": "b"}})", nullptr},
      {40004, R"({"fileMask": "*", "allDirs": "true"})", "Missing dirPath"},
      {40004, R"({"dirPath": "there", "allDirs": "true"})", "Missing fileMask"},
      {40004, R"({"dirPath": "there", "fileMask": "*", "allDirs": null})", "Missing allDirs"},
      {40004, R"({"dirPath": "there", "fileMask": "", "allDirs": ""})", "Missing fileMask"},
      {40004, R"({"dirPath": "missing", "fileMask": "*", "allDirs": false})",
       "The specified folder does not exist."},
      // The members are all there before the folder is looked at.
      {40004, R"({"dirPath": "missing", "fileMask": "*"})", "Missing allDirs"},
      {40004, R"({"dirPath": "there", "fileMask": ["*"], "allDirs": true})", nullptr},
  });
  EXPECT_TRUE(QFileInfo(AppDir + "there").isDir());
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// dirExists and createDir on a folder, a file, links and missing paths, relative (either
// separator) or absolute.
TEST_F(FoldersFunctionsTest, DirExistsAndCreateDirOnEveryKindOfEntry) {
  const QString outside = NewTempDir(QStringLiteral("outside"));
  QDir().mkdir(AppDir + "folder");
  WriteFileBytes(AppDir + "file.txt", "x");
  MakeLink(outside, AppDir + "folder-link");
  MakeLink(AppDir + "file.txt", AppDir + "file-link");
  MakeLink(outside + "gone", AppDir + "dangling");
  struct TCase {
    const char* Path;
    bool Exists;   // dirExists before
    bool Created;  // createDir's answer
    bool IsDirAfter;
  };
  const TCase cases[] = {
      {"folder", true, true, true},
      {"folder/", true, true, true},
      {"folder-link", true, true, true},
      {"file.txt", false, false, false},
      {"file-link", false, false, false},
      {"dangling", false, false, false},
      {"folder\\new", false, true, true},
      {"new", false, true, true},
      // Only the last folder is made.
      {"missing/child", false, false, false},
      {"file.txt/child", false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    const QString data =
        QStringLiteral(R"({"dirPath": %1})").arg(Quoted(QString::fromUtf8(c.Path)));
    const QString path = AppDir + QString::fromUtf8(c.Path).replace('\\', '/');
    EXPECT_EQ(Call(40001, data), QStringList{Reply(true, c.Exists ? "true" : "false")});
    EXPECT_EQ(Call(40001, QStringLiteral(R"({"dirPath": %1})").arg(Quoted(path))),
              QStringList{Reply(true, c.Exists ? "true" : "false")});
    EXPECT_EQ(Call(40002, data), QStringList{Reply(true, c.Created ? "true" : "false")});
    EXPECT_EQ(QFileInfo(path).isDir(), c.IsDirAfter);
  }
  EXPECT_FALSE(QFileInfo::exists(AppDir + "missing"));
  EXPECT_FALSE(EntryExists(outside + "gone"));
}

// deleteDir takes the whole tree; a link in it is removed, never what it leads to, and a link
// given as the folder is removed itself.
TEST_F(FoldersFunctionsTest, DeleteDirRemovesTheTreeButNothingALinkLeadsTo) {
  const QString outside = NewTempDir(QStringLiteral("outside"));
  WriteFileBytes(outside + "keep.txt", "keep");
  QDir().mkpath(AppDir + "tree/a/b");
  WriteFileBytes(AppDir + "tree/one.txt", "1");
  WriteFileBytes(AppDir + "tree/a/b/two.txt", "2");
  QFile::setPermissions(AppDir + "tree/a/b/two.txt", QFile::ReadOwner);
  MakeLink(outside, AppDir + "tree/a/outside-folder");
  MakeLink(outside + "keep.txt", AppDir + "tree/outside-file");
  MakeLink(outside + "gone", AppDir + "tree/dangling");
  MakeLink(outside, AppDir + "folder-link");
  WriteFileBytes(AppDir + "file.txt", "x");

  struct TCase {
    const char* Path;
    bool Deleted;
  };
  const TCase cases[] = {
      {"tree", true},
      {"tree", false},
      {"folder-link", true},
      {"missing", false},
      // As the system's delete operation does, a file given as the folder is deleted too.
      {"file.txt", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(
        Call(40003, QStringLiteral(R"({"dirPath": %1})").arg(Quoted(QString::fromUtf8(c.Path)))),
        QStringList{Reply(true, c.Deleted ? "true" : "false")});
    EXPECT_FALSE(EntryExists(AppDir + QString::fromUtf8(c.Path)));
  }
  EXPECT_EQ(ReadFileBytes(outside + "keep.txt"), QByteArray("keep"));
  EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"keep.txt"});
  EXPECT_TRUE(QDir(AppDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(FoldersFunctionsTest, ListFilesMatchesMasksIgnoringLetterCase) {
  const QString dir = AppDir + "masks/";
  const QStringList names = {"a.txt",     "B.TXT",   "abc.md",  "aXc.md", "noext",
                             "x.txt.bak", ".hidden", "[a].txt", "z-1",    "É.txt"};
  QDir().mkpath(dir);
  for (const QString& name : names) WriteFileBytes(dir + name, "x");
  QDir().mkdir(dir + "folder.txt");  // a folder is never listed
  MakeLink(dir + "a.txt", dir + "link.txt");
  MakeLink(dir + "gone", dir + "dangling.txt");
  struct TCase {
    const char* Mask;
    QStringList Names;
  };
  const TCase cases[] = {
      {"*.*",
       {"a.txt", "B.TXT", "abc.md", "aXc.md", "noext", "x.txt.bak", ".hidden", "[a].txt", "z-1",
        "É.txt", "link.txt", "dangling.txt"}},
      {"*",
       {"a.txt", "B.TXT", "abc.md", "aXc.md", "noext", "x.txt.bak", ".hidden", "[a].txt", "z-1",
        "É.txt", "link.txt", "dangling.txt"}},
      {"*.txt", {"a.txt", "B.TXT", "[a].txt", "É.txt", "link.txt", "dangling.txt"}},
      {"*.TxT", {"a.txt", "B.TXT", "[a].txt", "É.txt", "link.txt", "dangling.txt"}},
      {"a?c.*", {"abc.md", "aXc.md"}},
      {"?.txt", {"a.txt", "B.TXT", "É.txt"}},
      {"[ab]*", {"a.txt", "B.TXT", "abc.md", "aXc.md"}},
      {"[!ab.]*.txt", {"[a].txt", "É.txt", "link.txt", "dangling.txt"}},
      {"[a-c].txt", {"a.txt", "B.TXT"}},
      {"[x-z]*", {"x.txt.bak", "z-1"}},
      {"z[-]1", {"z-1"}},
      {"[é].TXT", {"É.txt"}},
      {"*.*.*", {"x.txt.bak"}},
      {"NOEXT", {"noext"}},
      {"no*ext*", {"noext"}},
      {"*.", {}},
      {"a", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mask);
    QStringList paths = Paths(ListFiles("masks", QString::fromUtf8(c.Mask), "false"));
    QStringList expected;
    for (const QString& name : c.Names) expected << dir + name;
    paths.sort();
    expected.sort();
    EXPECT_EQ(paths, expected);
  }
}

// Every path of a listing, in the order the folders list their entries, a sub-folder's files
// where the sub-folder is met; "true" in any letter case or the JSON true search the
// sub-folders, anything else only the folder itself. A link to a folder is not entered.
TEST_F(FoldersFunctionsTest, ListFilesWalksDepthFirstWhenAllDirsIsTrue) {
  const QString dir = AppDir + "walk/";
  for (const char* folder : {"d1/d2/d3", "d4", "empty"}) QDir().mkpath(dir + folder);
  for (const char* file : {"f1.txt", "f2.txt", "f3.txt", "d1/g1.txt", "d1/g2.txt", "d1/d2/h1.txt",
                           "d1/d2/d3/i1.txt", "d4/j1.txt", "d4/j2.txt"})
    WriteFileBytes(dir + file, "x");
  MakeLink(dir + "d1", dir + "d4/loop");
  MakeLink(AppDir, dir + "up");

  struct TCase {
    const char* AllDirs;  // a JSON value
    bool Deep;
  };
  const TCase cases[] = {{R"("true")", true}, {R"("True")", true},  {"true", true},
                         {R"("TRUE")", true}, {"false", false},     {R"("yes")", false},
                         {"1", false},        {R"("false")", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.AllDirs);
    QStringList expected;
    ListedOrder(dir, c.Deep, expected);
    EXPECT_EQ(expected.size(), c.Deep ? 9 : 3);
    EXPECT_EQ(Paths(ListFiles("walk", "*.*", QString::fromUtf8(c.AllDirs))), expected);
    // The same through an absolute path, and the separators written as on Windows.
    EXPECT_EQ(Paths(ListFiles(dir, "*.*", QString::fromUtf8(c.AllDirs))), expected);
  }
  // The paths keep the folder as given, parent steps included.
  QStringList throughParent;
  ListedOrder(AppDir + "walk/d1/../d4/", false, throughParent);
  EXPECT_EQ(Paths(ListFiles("walk\\d1\\..\\d4", "*", "false")), throughParent);
  EXPECT_EQ(throughParent.size(), 2);
}

TEST_F(FoldersFunctionsTest, ListFilesRepliesExactly) {
  QDir().mkpath(AppDir + "empty");
  QDir().mkpath(AppDir + "two");
  EXPECT_EQ(ListFiles("empty", "*.*", "true"), QStringList{Reply(true, "[]")});
  // A folder with only folders in it lists nothing either.
  QDir().mkpath(AppDir + "empty/inner");
  EXPECT_EQ(ListFiles("empty", "*", "true"), QStringList{Reply(true, "[]")});
  WriteFileBytes(AppDir + "two/a", "x");
  WriteFileBytes(AppDir + "two/b", "x");
  QStringList order;
  ListedOrder(AppDir + "two/", false, order);
  // Each path a JSON string, joined by a comma and a blank.
  EXPECT_EQ(ListFiles("two", "*", "false"),
            QStringList{Reply(true, "[" + Quoted(order[0]) + ", " + Quoted(order[1]) + "]")});
}

// Linux names may hold quotes, backslashes and control characters: the listing stays valid
// JSON and gives the names back as they are.
TEST_F(FoldersFunctionsTest, ListFilesGivesValidJsonForAnyName) {
  const QString dir = AppDir + "names/";
  QDir().mkpath(dir);
  const QStringList names = {"quote\"d",        "back\\slash", "new\nline",
                             "tab\there",       "bell\x07",    "slash-free \u2028 separator",
                             "\xE2\x82\xAC uro"};
  for (const QString& name : names) WriteFileBytes(dir + name, "x");
  QStringList expected;
  for (const QString& name : names) expected << dir + name;
  QStringList paths = Paths(ListFiles("names", "*", "true"));
  paths.sort();
  expected.sort();
  EXPECT_EQ(paths, expected);
  // And a mask finds them by their own characters.
  EXPECT_EQ(Paths(ListFiles("names", "*\"*", "false")), QStringList{dir + "quote\"d"});
  EXPECT_EQ(Paths(ListFiles("names", "*\\*", "false")), QStringList{dir + "back\\slash"});
}

// A mask that cannot be read ends the call without a reply, even where no file would be met.
TEST_F(FoldersFunctionsTest, AMaskThatCannotBeReadEndsTheCallWithoutAReply) {
  QDir().mkpath(AppDir + "empty");
  WriteFileBytes(AppDir + "one/a.txt", "x");
  for (const char* mask : {"[a", "*.[tx", "[!", "a/b", "*/"}) {
    for (const char* folder : {"empty", "one"}) {
      SCOPED_TRACE(std::string(mask) + " in " + folder);
      TBridgeWarnings warnings;
      EXPECT_TRUE(ListFiles(folder, mask, "true").isEmpty());
      ASSERT_EQ(warnings.Texts.size(), 1);
      EXPECT_TRUE(
          warnings.Texts[0].startsWith("kvo.folders.listFiles() failed, no reply: the file mask"))
          << warnings.Texts[0].toStdString();
    }
  }
  // A missing folder is reported before the mask is read.
  EXPECT_EQ(ListFiles("missing", "[a", "true"),
            QStringList{Reply(false, Quoted("The specified folder does not exist."))});
}

// The standard folders of the test's own environment (its private HOME and XDG folders), each
// ending with "/", in both modes; the program's folder is the test program's own.
TEST_F(FoldersFunctionsTest, StandardFoldersNameTheUsersFoldersAndTheProgramsOwn) {
  const QString home = qEnvironmentVariable("HOME");
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  ASSERT_TRUE(QDir().mkpath(config));
  WriteFileBytes(config + "/user-dirs.dirs",
                 "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_DESKTOP_DIR=\"$HOME/Table\"\n");
  const QString temp = NewTempDir(QStringLiteral("tmpdir"));
  qputenv("TMPDIR", temp.chopped(1).toUtf8());
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  struct TCase {
    int Id;
    QString Folder;
  };
  const TCase cases[] = {
      {40005, temp},
      {40006, home + "/Papers/"},
      {40007, home + "/Table/"},
      {40008, QFileInfo(program).path() + '/'},
      {40009, config + '/'},
  };
  for (const TMode mode : {TMode::Designer, TMode::Runtime}) {
    SetMode(Module, mode);
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Id);
      // Members are not read.
      EXPECT_EQ(Call(c.Id, R"({"x": [1]})"), QStringList{Reply(true, Quoted(c.Folder))});
    }
  }
  EXPECT_TRUE(Dialogs.Shown.empty());
}

}  // namespace
