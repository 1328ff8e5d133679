// What the tests of the file and folder functions share: a private folder standing for the
// app's folder (the base of relative paths), one call with its replies, and real links.
#pragma once

#include <sys/stat.h>

#include <QFile>
#include <initializer_list>
#include <string>

#include "../BridgeTestBench.h"
#include "shared/StrUtils.h"

namespace Lumetra::Tests {

// A reply as the page receives it, to the call "f1".
inline QString Reply(bool Success, const QString& Result) {
  return QStringLiteral(R"({"uuid": "f1", "success": %1, "result": %2})")
      .arg(Success ? QStringLiteral("true") : QStringLiteral("false"), Result);
}

// `Text` as a JSON string.
inline QString Quoted(const QString& Text) { return Shared::TStrUtils::StringToJsonString(Text); }

inline void MakeLink(const QString& Target, const QString& Link) {
  ASSERT_TRUE(QFile::link(Target, Link)) << Link.toStdString();
}

// Whether anything is at `Path`, a dangling link included.
inline bool EntryExists(const QString& Path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(Path).constData(), &status) == 0;
}

class TFileBridgeTest : public TBridgeTest {
 protected:
  void SetUp() override {
    TBridgeTest::SetUp();
    AppDir = NewTempDir(QStringLiteral("app"));
    Module.SetAppDirPath(AppDir);
  }
  // Sends the call "f1" of the function `Id` with `Data` and returns its replies (none or one).
  QStringList Call(int Id, const QString& Data) {
    Posted.clear();
    Send(QStringLiteral(R"({"id": %1, "uuid": "f1", "data": %2})").arg(Id).arg(Data));
    return QStringList(Posted.begin(), Posted.end());
  }

  // One call and what it must get: the failure with the text `Failure`, or no reply (none).
  struct TFailureCase {
    int Id;
    const char* Data;
    const char* Failure;
  };
  void ExpectFailures(std::initializer_list<TFailureCase> Cases) {
    for (const TFailureCase& c : Cases) {
      SCOPED_TRACE(std::to_string(c.Id) + " " + c.Data);
      const QStringList replies = Call(c.Id, QString::fromUtf8(c.Data));
      if (c.Failure)
        EXPECT_EQ(replies, QStringList{Reply(false, Quoted(QString::fromUtf8(c.Failure)))});
      else
        EXPECT_TRUE(replies.isEmpty());
    }
  }

  QString AppDir;  // with a trailing "/"
};

}  // namespace Lumetra::Tests
