// kvo.base64.decodeToFile through the real dispatcher, writing real files below an app folder
// of the test's own.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "../BridgeTestBench.h"

using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::TBridgeTest;
using Lumetra::Tests::TMode;
using Lumetra::Tests::WriteFileBytes;

namespace {

// Each test gets a fresh temporary folder set as the module's app folder, so a relative filePath
// resolves below it and no test sees another's files.
class Base64FunctionsTest : public TBridgeTest {
 protected:
  // The base SetUp runs first because it prepares Module before the app folder is set on it.
  void SetUp() override {
    TBridgeTest::SetUp();
    FAppDir = NewTempDir(QStringLiteral("app"));
    Module.SetAppDirPath(FAppDir);
  }

  // The reply to decodeToFile with the `data` object `Data`; empty when the request got none.
  QString Decode(const QString& Data) {
    // Clearing first means only the replies to this one request are counted, and the check that
    // follows allows at most one.
    Posted.clear();
    // The id 90001 selects decodeToFile. Data is pasted in unquoted, so it must itself be JSON
    // text such as an object or null. The uuid "b1" matches the one in Failure and Written.
    Send(QStringLiteral(R"({"id": 90001, "uuid": "b1", "data": %1})").arg(Data));
    EXPECT_LE(Posted.size(), 1u);
    // An empty string stands for no reply at all, which is what the case with filePath as an array
    // expects.
    return Posted.empty() ? QString() : Posted[0];
  }
  // Text is pasted in unescaped, so it must hold no character that JSON would need to escape.
  static QString Failure(const QString& Text) {
    return QStringLiteral(R"({"uuid": "b1", "success": false, "result": "%1"})").arg(Text);
  }

  // Relative names are appended to it with no separator added.
  QString FAppDir;
};

// This is the one success reply, expected for every case below.
const QString Written = QStringLiteral(R"({"uuid": "b1", "success": true, "result": true})");

// Where the file goes and what it holds, in both modes.
TEST_F(Base64FunctionsTest, DecodesIntoTheFileCreatingItsFolders) {
  // The path is absolute and lies outside the app folder, and its "deep" folder does not exist
  // yet, so parent folders must be made there too.
  const QString absolute = NewTempDir(QStringLiteral("elsewhere")) + QStringLiteral("deep/a.bin");
  struct TCase {
    const char* Name;
    QString Data;
    QString File;  // below the app folder unless absolute
    QByteArray Bytes;
  };
  // The cases run in order on one folder per mode. The last case overwrites the x.bin written by
  // the first, and "Hello" becomes "bye".
  const TCase cases[] = {
      {"relative, parents made", R"({"filePath": "data/sub/x.bin", "contents": "SGVsbG8="})",
       "data/sub/x.bin", "Hello"},
      {"backslashes are separators", R"({"filePath": "data\\y.bin", "contents": "SGk="})",
       "data/y.bin", "Hi"},
      {"absolute path as it is",
       QStringLiteral(R"({"filePath": "%1", "contents": "AAEC/w=="})").arg(absolute), absolute,
       QByteArray::fromHex("000102ff")},
      {"empty contents, empty file", R"({"filePath": "empty.bin", "contents": ""})", "empty.bin",
       ""},
      {"contents absent", R"({"filePath": "absent.bin"})", "absent.bin", ""},
      {"contents null", R"({"filePath": "null.bin", "contents": null})", "null.bin", ""},
      {"line breaks of every kind", R"({"filePath": "lines.bin",
        "contents": "SGVs\r\nbG8g\nV29y\rbGQ=\r\n"})",
       "lines.bin", "Hello World"},
      {"a number as written", R"({"filePath": "number.bin", "contents": 1234})", "number.bin",
       QByteArray::fromBase64("1234")},
      {"replaces an existing file", R"({"filePath": "data/sub/x.bin", "contents": "Ynll"})",
       "data/sub/x.bin", "bye"},
  };
  // Both modes must write the same files. Neither mode answers with a notice instead.
  for (const TMode mode : {TMode::Runtime, TMode::Designer}) {
    SetMode(Module, mode);
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      EXPECT_EQ(Decode(c.Data), Written);
      // A leading "/" marks the one absolute case. Every other case expects its file below the app
      // folder.
      const QString file = c.File.startsWith(u'/') ? c.File : FAppDir + c.File;
      EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
      EXPECT_EQ(ReadFileBytes(file), c.Bytes);
    }
    // The first pass leaves files behind, x.bin among them. Emptying and remaking the folder lets
    // the second pass start from nothing while the module keeps the same app folder.
    QDir(FAppDir).removeRecursively();
    QDir().mkpath(FAppDir);
  }
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// A failure changes no file: an existing one keeps its bytes, a new one is not created.
TEST_F(Base64FunctionsTest, FailuresLeaveTheFileAsItWas) {
  // A known content makes any partial or truncated write visible after each failing case.
  const QByteArray old = "old contents";
  WriteFileBytes(FAppDir + QStringLiteral("keep.bin"), old);
  // This folder is used later as a target that cannot be written.
  QDir().mkpath(FAppDir + QStringLiteral("folder"));
  const QString invalid = Failure(QStringLiteral("The contents are not valid Base64."));
  struct TCase {
    const char* Name;
    QString Data;
    QString Reply;
  };
  // The empty filePath case pairs with array contents and still expects "Missing filePath", which
  // shows that the path is checked before the contents.
  const TCase cases[] = {
      {"padding missing", R"({"filePath": "keep.bin", "contents": "SGVsbG8"})", invalid},
      {"padding too long", R"({"filePath": "keep.bin", "contents": "SGVsbG8=="})", invalid},
      {"padding inside", R"({"filePath": "keep.bin", "contents": "SG=sbG8="})", invalid},
      {"padding only", R"({"filePath": "keep.bin", "contents": "===="})", invalid},
      {"a character outside the alphabet", R"({"filePath": "keep.bin", "contents": "SGVs*G8="})",
       invalid},
      {"URL alphabet", R"({"filePath": "keep.bin", "contents": "-_-_"})", invalid},
      {"a blank", R"({"filePath": "keep.bin", "contents": "SGVs bG8="})", invalid},
      {"a tab", R"({"filePath": "keep.bin", "contents": "SGVs\tbG8="})", invalid},
      {"a data address", R"({"filePath": "keep.bin", "contents": "data:;base64,SGk="})", invalid},
      {"beyond ASCII", R"({"filePath": "keep.bin", "contents": "SGVs\u00e9G8="})", invalid},
      {"contents false", R"({"filePath": "keep.bin", "contents": false})", invalid},
      {"contents an array", R"({"filePath": "keep.bin", "contents": ["SGk="]})",
       Failure(QStringLiteral("the member contents is an array or an object, not a text"))},
      {"contents an object", R"({"filePath": "keep.bin", "contents": {}})",
       Failure(QStringLiteral("the member contents is an array or an object, not a text"))},
      {"a new file with bad contents", R"({"filePath": "new.bin", "contents": "S"})", invalid},
      {"filePath absent", R"({"contents": "SGk="})", Failure(QStringLiteral("Missing filePath"))},
      {"filePath empty", R"({"filePath": "", "contents": ["SGk="]})",
       Failure(QStringLiteral("Missing filePath"))},
      {"filePath null", R"({"filePath": null, "contents": "SGk="})",
       Failure(QStringLiteral("Missing filePath"))},
      {"filePath an array", R"({"filePath": ["keep.bin"], "contents": "SGk="})", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Decode(c.Data), c.Reply);
    // These checks run after every case. keep.bin must keep its bytes and new.bin must never
    // appear.
    EXPECT_EQ(ReadFileBytes(FAppDir + QStringLiteral("keep.bin")), old);
    EXPECT_FALSE(QFile::exists(FAppDir + QStringLiteral("new.bin")));
  }
  // The folder given as the file, and a file given as a folder.
  const struct {
    const char* Name;
    QString Path;
  } unwritable[] = {
      {"a folder", FAppDir + QStringLiteral("folder")},
      {"below a file", FAppDir + QStringLiteral("keep.bin/x.bin")},
  };
  // These targets fail only when writing, after both members have passed their checks.
  for (const auto& c : unwritable) {
    SCOPED_TRACE(c.Name);
    const QString reply =
        Decode(QStringLiteral(R"({"filePath": "%1", "contents": "SGk="})").arg(c.Path));
    // Only the start of the reply is compared, because the reason after the colon comes from the
    // system. Every "/" in the path appears as "\/" in the JSON reply.
    EXPECT_TRUE(reply.startsWith(QStringLiteral(R"({"uuid": "b1", "success": false, )"
                                                R"("result": "Cannot write the file \")") +
                                 QString(c.Path).replace(u'/', QStringLiteral("\\/")) +
                                 QStringLiteral(R"(\": )")))
        << reply.toStdString();
    // The write attempt must not have replaced or removed the folder.
    EXPECT_TRUE(QFileInfo(FAppDir + QStringLiteral("folder")).isDir());
    EXPECT_EQ(ReadFileBytes(FAppDir + QStringLiteral("keep.bin")), old);
  }
}

}  // namespace
