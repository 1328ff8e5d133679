// The runtime's archive reader over archives the app compiler writes: the archive after a real
// program, found from the program's image end and mapped in place, as a compiled app starts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "browser/AppArchive.h"
#include "shared/Calculations.h"
#include "shared/CompilerArchive.h"
#include "shared/ExeUtils.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Browser;
using namespace Lumetra::Shared;
using namespace Lumetra::Tests;

namespace {

QByteArray Bytes(qsizetype Size, int Seed) {
  QByteArray bytes(Size, Qt::Uninitialized);
  for (qsizetype i = 0; i < Size; ++i) bytes[i] = char((i * 7 + Seed * 13 + (i >> 11)) & 0xFF);
  return bytes;
}

// A program file carrying an archive of `Entries` written by the compiler's writer.
QString ProgramWithArchive(const QList<std::pair<QString, QByteArray>>& Entries) {
  const QString program = NewTempDir(QStringLiteral("app")) + QStringLiteral("App_Win64.exe");
  WriteFileBytes(program, ReadFileBytes(QCoreApplication::applicationFilePath()));
  const QString files = NewTempDir(QStringLiteral("files"));
  TCompilerArchive archive(program, GetArchivePassword(), TCompilerArchive::TTarget::FileEnd);
  for (int i = 0; i < Entries.size(); ++i) {
    if (i % 2) {
      archive.AddBytes(Entries[i].first, Entries[i].second);
    } else {
      WriteFileBytes(files + QString::number(i), Entries[i].second);
      archive.AddFile(Entries[i].first, files + QString::number(i));
    }
  }
  EXPECT_EQ(archive.Close(), TCompilerArchive::TCloseResult::Written);
  return program;
}

TEST(CompiledArchive, TheRuntimeReaderFindsEveryEntryWithTheArchivePassword) {
  const QList<std::pair<QString, QByteArray>> entries = {
      {QStringLiteral("WebView2LoaderWin64.dll"), Bytes(150000, 1)},
      {QStringLiteral("myapp/index.html"), QByteArray("<html><body>Start</body></html>")},
      {QStringLiteral("myapp/empty.txt"), QByteArray()},
      {QStringLiteral("myapp/Bilder/Grün groß.png"), Bytes(3000, 2)},
      {QStringLiteral("myapp/large.bin"), Bytes(3 * 1048576 + 5, 3)},
      {QStringLiteral("kvo.ini"), QByteArray("[App]\r\nID=x\r\n")},
      {QStringLiteral("kvo-webviewjs"), QByteArray("window.answer = 42; // \xc3\xa4")}};
  TExeUtils exe;
  exe.SetExePath(ProgramWithArchive(entries));
  ASSERT_TRUE(exe.ExeHasAttachedStub());
  const QByteArray mapped = exe.MapZipFromExe();
  ASSERT_FALSE(mapped.isEmpty());
  TAppArchive archive;
  ASSERT_EQ(archive.Open(mapped, GetArchivePassword()), TAppArchiveResult::Success);
  for (const auto& [name, content] : entries) {
    SCOPED_TRACE(name.toStdString());
    QByteArray read;
    EXPECT_EQ(archive.Extract(name, read), TAppArchiveResult::Success);
    EXPECT_EQ(read, content);
  }
  // The lookup is without regard to case, as the runtime asks for its fixed entries.
  QByteArray read;
  EXPECT_EQ(archive.Extract(QStringLiteral("MYAPP/INDEX.HTML"), read), TAppArchiveResult::Success);

  TAppArchive wrong;
  ASSERT_EQ(wrong.Open(mapped, QStringLiteral("not the password")), TAppArchiveResult::Success);
  // Refused by the header's check byte, or (one time in 256) by the checksum.
  EXPECT_NE(wrong.Extract(QStringLiteral("myapp/large.bin"), read), TAppArchiveResult::Success);
}

}  // namespace
