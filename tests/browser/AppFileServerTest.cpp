/*
 * Checks how an app's files are read, first from an encrypted archive, then through the file
 * server built on it. TAppArchive takes an encrypted zip held in memory, finds entries by name
 * with ASCII letter case ignored, and extracts each one whole. Closed, corrupt or wrongly keyed
 * archives and entries are reported as a TAppArchiveResult, with the output buffer emptied.
 * TAppFileServer::Serve turns a file address into an answer from the archive under the app's
 * folder name, the folder beside the program or a full path, or into nothing; the tests fix its
 * decoding, dot steps, MIME types, header line, FromAppFiles and FilePath. Every archive comes
 * from MakeArchive with the shared password.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <optional>
#include <utility>
#include <vector>

#include "browser/AppArchive.h"
#include "browser/AppFileServer.h"
#include "shared/Calculations.h"
#include "shared/StrUtils.h"
#include "shared/TestArchive.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using Lumetra::Browser::TAppArchive;
using Lumetra::Browser::TAppArchiveResult;
using Lumetra::Browser::TAppFileResponse;
using Lumetra::Browser::TAppFileServer;
using Lumetra::Shared::GetArchivePassword;
using Lumetra::Shared::TStrUtils;
using namespace Lumetra::Tests;

namespace {

// Offset of the first data byte of the archive's first entry (after its local header and its
// 12-byte encryption header).
qsizetype FirstEntryDataOffset(const QByteArray& Archive) {
  // field reads the little-endian 16-bit number stored at At and At + 1.
  const auto field = [&](int At) {
    return qsizetype(quint8(Archive[At])) | (qsizetype(quint8(Archive[At + 1])) << 8);
  };
  // A zip local header is 30 bytes. The name follows it, with its length at offset 26, then the
  // extra field, with its length at 28; the encryption header adds 12 more. With a 16-byte name
  // such as helloapp/big.bin and no extra field, this is 30 + 16 + 0 + 12 = 58. It assumes the
  // first entry's header starts the archive.
  return 30 + field(26) + field(28) + 12;
}

// `Text` with its ASCII letters in upper case; other letters stay.
QString AsciiUpper(QString Text) {
  // Only a to z change: "helloapp/über.html" becomes "HELLOAPP/üBER.HTML", which the archive must
  // still find, while the "Über" name below must not be found.
  for (QChar& c : Text)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return Text;
}

const QByteArray BigContent = [] {
  QByteArray bytes;
  // A 200000-byte pattern used as the large entry; it is compared whole after extraction, also
  // when other bytes follow the archive.
  for (int i = 0; i < 200000; ++i) bytes.append(char(i * 7 + i / 251));
  return bytes;
}();

// kvo.ini lies at the top, outside helloapp/, the app's folder name in the server tests, and must
// stay out of reach of app addresses. The other names carry a space, a non-ASCII letter, a '#', a
// dot in a folder name and an empty entry, each met by a decoding or lookup case below.
const TEntries ArchiveEntries = {
    {QStringLiteral("kvo.ini"), "[App]\r\nID=hello\r\nDirName=helloapp\r\n"},
    {QStringLiteral("helloapp/index.html"), "<html>index from the archive</html>"},
    {QStringLiteral("helloapp/img/my logo.png"), QByteArray("\x89PNG\r\n\x1a\nlogo", 12)},
    {QStringLiteral("helloapp/app.mjs"), "export const v = 2;"},
    {QStringLiteral("helloapp/css/site.css"), "body { color: red; }"},
    {QStringLiteral("helloapp/docs.old/readme"), "old docs"},
    {QStringLiteral("helloapp/\u00fcber.html"), "<p>\u00fcber</p>"},
    {QStringLiteral("helloapp/a#b.html"), "<p>hash</p>"},
    {QStringLiteral("helloapp/big.bin"), BigContent},
    {QStringLiteral("helloapp/empty.txt"), QByteArray()},
};

TEST(AppArchiveTest, FindsEntriesIgnoringLetterCaseAndExtractsThemWhole) {
  TAppArchive archive;
  // Starting with text in the buffer shows that a failed Extract empties it.
  QByteArray content = "left over";
  EXPECT_FALSE(archive.IsOpen());
  EXPECT_EQ(archive.Extract(QStringLiteral("helloapp/index.html"), content),
            TAppArchiveResult::NotOpen);
  EXPECT_TRUE(content.isEmpty());

  {
    // The archive keeps its own bytes: the caller's buffer may change or go away.
    QByteArray bytes = MakeArchive(ArchiveEntries);
    ASSERT_EQ(archive.Open(bytes, GetArchivePassword()), TAppArchiveResult::Success);
    bytes.fill('\0');
  }
  EXPECT_TRUE(archive.IsOpen());
  // Lookup ignores letter case in every part of the path.
  EXPECT_TRUE(archive.HasEntry(QStringLiteral("HelloApp/IMG/My Logo.PNG")));
  // A folder prefix is not an entry, and neither is an empty name.
  EXPECT_FALSE(archive.HasEntry(QStringLiteral("helloapp/img")));
  EXPECT_FALSE(archive.HasEntry(QString()));

  for (const auto& [name, expected] : ArchiveEntries) {
    for (const QString& asked : {name, AsciiUpper(name)}) {
      SCOPED_TRACE(asked.toStdString());
      EXPECT_EQ(archive.Extract(asked, content), TAppArchiveResult::Success);
      EXPECT_EQ(content, expected);
    }
  }

  content = "left over";
  EXPECT_EQ(archive.Extract(QStringLiteral("helloapp/missing.html"), content),
            TAppArchiveResult::EntryNotFound);
  EXPECT_TRUE(content.isEmpty());
  // Letter case is ignored for ASCII letters only.
  EXPECT_EQ(archive.Extract(QStringLiteral("helloapp/\u00dcber.html"), content),
            TAppArchiveResult::EntryNotFound);
}

TEST(AppArchiveTest, AnArchiveFollowedByOtherBytesIsStillRead) {
  // Bytes a signing tool puts after the archive: a DER blob.
  QByteArray signature("\x30\x82\x1f\x00\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x02", 15);
  // The 8000 generated bytes follow the 15 bytes above, so Open must find the archive with 8015
  // unrelated bytes after its end, and the largest entry must still come back whole.
  for (int i = 0; i < 8000; ++i) signature.append(char((i * 131 + 17) % 251));
  TAppArchive archive;
  ASSERT_EQ(archive.Open(MakeArchive(ArchiveEntries) + signature, GetArchivePassword()),
            TAppArchiveResult::Success);
  QByteArray content;
  EXPECT_EQ(archive.Extract(QStringLiteral("helloapp/big.bin"), content),
            TAppArchiveResult::Success);
  EXPECT_EQ(content, BigContent);
}

TEST(AppArchiveTest, AWrongPasswordOpensNoEntry) {
  const QByteArray bytes = MakeArchive(ArchiveEntries);
  // The traditional encryption checks a password against one byte only; a wrong password that
  // passes it is caught by the entry's checksum, so either result may come, never the content.
  int wrongPasswordResults = 0;
  for (const QString& password :
       {QStringLiteral("wrong"), QStringLiteral("Wrong2"), QStringLiteral("x"), QString()}) {
    SCOPED_TRACE(password.toStdString());
    TAppArchive archive;
    // Open does not test the password: every one here opens, and only Extract can tell a wrong
    // one.
    ASSERT_EQ(archive.Open(bytes, password), TAppArchiveResult::Success);
    QByteArray content = "left over";
    const TAppArchiveResult result = archive.Extract(QStringLiteral("helloapp/big.bin"), content);
    EXPECT_TRUE(result == TAppArchiveResult::WrongPassword ||
                result == TAppArchiveResult::CorruptEntry)
        << int(result);
    EXPECT_TRUE(content.isEmpty());
    if (result == TAppArchiveResult::WrongPassword) ++wrongPasswordResults;
  }
  // At least one of the four passwords must fail the one-byte check, so the WrongPassword path is
  // reached on every run.
  EXPECT_GE(wrongPasswordResults, 1);
}

TEST(AppArchiveTest, CorruptArchivesAreRefused) {
  const QByteArray good = MakeArchive(ArchiveEntries);
  QByteArray noise;
  for (int i = 0; i < 5000; ++i) noise.append(char((i * 37 + 11) % 256));
  QByteArray damagedDirectory = good;
  // Overwriting the last central directory header's signature, PK\x01\x02, damages the directory
  // while the entries' data stays whole.
  damagedDirectory.replace(good.lastIndexOf("PK\x01\x02"), 4, "XXXX");

  // Empty input, bytes that are no archive, a cut archive and a damaged directory must all give
  // CorruptArchive and leave the archive closed.
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"empty", QByteArray()},
      {"noise", noise},
      {"first half", good.left(good.size() / 2)},
      {"last central directory entry damaged", damagedDirectory},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TAppArchive archive;
    EXPECT_EQ(archive.Open(bytes, GetArchivePassword()), TAppArchiveResult::CorruptArchive);
    EXPECT_FALSE(archive.IsOpen());
    QByteArray content;
    EXPECT_EQ(archive.Extract(QStringLiteral("helloapp/index.html"), content),
              TAppArchiveResult::NotOpen);
  }

  // A failed open closes the archive opened before.
  TAppArchive archive;
  ASSERT_EQ(archive.Open(good, GetArchivePassword()), TAppArchiveResult::Success);
  EXPECT_EQ(archive.Open(noise, GetArchivePassword()), TAppArchiveResult::CorruptArchive);
  EXPECT_FALSE(archive.HasEntry(QStringLiteral("helloapp/index.html")));
}

TEST(AppArchiveTest, DamagedEntryDataIsAResultNotContent) {
  QByteArray bytes = MakeArchive({{QStringLiteral("helloapp/big.bin"), BigContent}});
  // One byte 1000 into the first entry's encrypted data is flipped, past its 12-byte header, so
  // the damage shows only when the data itself is read.
  const qsizetype at = FirstEntryDataOffset(bytes) + 1000;
  bytes[at] = char(bytes[at] ^ 0x55);
  TAppArchive archive;
  ASSERT_EQ(archive.Open(bytes, GetArchivePassword()), TAppArchiveResult::Success);
  QByteArray content = "left over";
  EXPECT_EQ(archive.Extract(QStringLiteral("helloapp/big.bin"), content),
            TAppArchiveResult::CorruptEntry);
  EXPECT_TRUE(content.isEmpty());
}

// The app's archive, its folder beside the program, and a folder elsewhere on disk.
class AppFileServerTest : public ::testing::Test {
 protected:
  // The folder holds names that overlap the archive, such as index.html with other content, so
  // each case shows where its answer came from. lib/util.JS has an upper-case extension, the name
  // with ä, a space and '#' needs decoding, and folder.css is a folder named like a file.
  // FElsewhere's name has a space, so its addresses need %20.
  void SetUp() override {
    ASSERT_EQ(FArchive.Open(MakeArchive(ArchiveEntries), GetArchivePassword()),
              TAppArchiveResult::Success);
    FAppDir = NewTempDir(QStringLiteral("app"));
    WriteFileBytes(FAppDir + QStringLiteral("index.html"), "<html>index from the folder</html>");
    WriteFileBytes(FAppDir + QStringLiteral("beside.html"), "<p>beside the program</p>");
    QDir().mkpath(FAppDir + QStringLiteral("lib"));
    WriteFileBytes(FAppDir + QStringLiteral("lib/util.JS"), "function util() {}");
    WriteFileBytes(FAppDir + QStringLiteral("n\u00e4me #1.txt"), "name with a hash");
    QDir().mkpath(FAppDir + QStringLiteral("folder.css"));
    FElsewhere = NewTempDir(QStringLiteral("My Home"));
    WriteFileBytes(FElsewhere + QStringLiteral("page.html"), "<p>elsewhere</p>");
  }

  // An address naming the absolute path `Path` the way the browser writes it.
  static QString FileAddress(const QString& Path) {
    return QStringLiteral("file://") + QString::fromUtf8(QUrl::toPercentEncoding(Path, "/"));
  }

  TAppArchive FArchive;
  QString FAppDir;
  QString FElsewhere;
};

// Serve's inputs for one case: request handling, whether the archive is passed, the app's folder
// name inside the archive, and the address.
struct TServeCase {
  const char* Name;
  bool HandleRequests;
  bool WithArchive;
  QString AppDirName;
  QString Address;
  // Expected: nothing, or the content and the MIME type.
  std::optional<std::pair<QByteArray, QString>> Expected;
};

TEST_F(AppFileServerTest, AnswersFromTheArchiveTheFolderOrTheFullPath) {
  // Types the server takes from TStrUtils are read from the same table here, while the JavaScript
  // and CSS types are written out, since the server sets those whatever the table says.
  const QString html = TStrUtils::GetFileMIMEType(QStringLiteral("x.html"));
  const QString png = TStrUtils::GetFileMIMEType(QStringLiteral("x.png"));
  const QString text = TStrUtils::GetFileMIMEType(QStringLiteral("x.txt"));
  const QString app = QStringLiteral("helloapp");
  using TExpected = std::pair<QByteArray, QString>;
  const std::vector<TServeCase> cases = {
      {"start page from the archive", true, true, app, QStringLiteral("file:///index.html"),
       TExpected{"<html>index from the archive</html>", html}},
      {"letter case ignored in the archive, %20 decoded", true, true, app,
       QStringLiteral("file:///img/My%20Logo.PNG"),
       TExpected{QByteArray("\x89PNG\r\n\x1a\nlogo", 12), png}},
      {"module script with a query", true, true, app, QStringLiteral("file:///app.mjs?v=2"),
       TExpected{"export const v = 2;", QStringLiteral("text/javascript")}},
      {"script type whatever the table says", true, true, app,
       QStringLiteral("file:///lib/util.JS"),
       TExpected{"function util() {}", QStringLiteral("text/javascript")}},
      {"stylesheet", true, true, app, QStringLiteral("file:///css/site.css"),
       TExpected{"body { color: red; }", QStringLiteral("text/css")}},
      {"extension from a folder name", true, true, app, QStringLiteral("file:///docs.old/readme"),
       TExpected{"old docs", QStringLiteral("application/octet-stream")}},
      {"UTF-8 escape decoded for the archive", true, true, app,
       QStringLiteral("file:///%C3%BCber.html"), TExpected{"<p>\u00fcber</p>", html}},
      {"%23 decoded for the archive", true, true, app, QStringLiteral("file:///a%23b.html"),
       TExpected{"<p>hash</p>", html}},
      {"empty entry", true, true, app, QStringLiteral("file:///empty.txt"),
       TExpected{QByteArray(), text}},
      {"folder beside the program when the archive lacks the entry", true, true, app,
       QStringLiteral("file:///beside.html"), TExpected{"<p>beside the program</p>", html}},
      {"UTF-8 and %23 decoded for the folder", true, true, app,
       QStringLiteral("file:///n%C3%A4me%20%231.txt"), TExpected{"name with a hash", text}},
      {"preview: the folder only", true, false, QString(), QStringLiteral("file:///index.html"),
       TExpected{"<html>index from the folder</html>", html}},
      {"no archive folder name: the archive is not asked", true, true, QString(),
       QStringLiteral("file:///index.html"), TExpected{"<html>index from the folder</html>", html}},
      {"full path", true, false, QString(), FileAddress(FElsewhere + QStringLiteral("page.html")),
       TExpected{"<p>elsewhere</p>", html}},
      {"full path at run time", true, true, app,
       FileAddress(FElsewhere + QStringLiteral("page.html")), TExpected{"<p>elsewhere</p>", html}},
      {"not handling requests", false, true, app, QStringLiteral("file:///index.html"),
       std::nullopt},
      {"web address", true, true, app, QStringLiteral("https://example.com/index.html"),
       std::nullopt},
      {"data address", true, true, app, QStringLiteral("data:text/html,<p>x</p>"), std::nullopt},
      {"nothing found", true, true, app, QStringLiteral("file:///missing.html"), std::nullopt},
      {"a folder is not a file", true, true, app, QStringLiteral("file:///folder.css"),
       std::nullopt},
      {"letter case kept in the folder", true, false, QString(),
       QStringLiteral("file:///INDEX.HTML"), std::nullopt},
      {"upper-case scheme is accepted but not removed", true, true, app,
       QStringLiteral("FILE:///index.html"), std::nullopt},
      {"a NUL does not cut the name short", true, false, QString(),
       QStringLiteral("file:///index.html%00.png"), std::nullopt},
  };
  for (const TServeCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Address.toStdString());
    const std::optional<TAppFileResponse> response = TAppFileServer::Serve(
        c.HandleRequests, c.WithArchive ? &FArchive : nullptr, c.AppDirName, FAppDir, c.Address);
    // ASSERT, since the checks below read the expected pair, which exists only when an answer is
    // due.
    ASSERT_EQ(response.has_value(), c.Expected.has_value());
    if (!response) continue;
    EXPECT_EQ(response->StatusCode, 200);
    EXPECT_EQ(response->ReasonPhrase, QStringLiteral("OK"));
    EXPECT_EQ(response->Content, c.Expected->first);
    EXPECT_EQ(response->MIMEType, c.Expected->second);
    // The header line always names the MIME type with charset=utf-8.
    EXPECT_EQ(response->Headers,
              QStringLiteral("Content-Type: %1; charset=utf-8").arg(c.Expected->second));
  }
}

TEST_F(AppFileServerTest, DotStepsInAnySpellingStayInsideTheArchiveAndTheFolder) {
  // Beside the app's folder: what a climbing path would reach.
  WriteFileBytes(FAppDir + QStringLiteral("../secret.txt"), "SECRET");
  QDir().mkpath(FAppDir + QStringLiteral("sub"));
  const QString app = QStringLiteral("helloapp");
  struct TCase {
    bool WithArchive;
    const char* Address;
    const char* Expected;  // nullptr: nothing served
  };
  // Dot steps, plain, escaped, joined with %2f or beside doubled slashes, resolve inside the root:
  // sub/%2e%2e/index.html reaches index.html, while any step above the root gives nothing rather
  // than secret.txt. With the archive the root is helloapp/, so kvo.ini beside it is refused, and
  // a climbing name does not fall through to the folder's parent either.
  for (const TCase& c : {
           TCase{false, "file:///sub/%2e%2e/index.html", "<html>index from the folder</html>"},
           TCase{false, "file:///.%2fsub%2f..%2findex.html", "<html>index from the folder</html>"},
           TCase{false, "file:///lib//..//index.html", "<html>index from the folder</html>"},
           TCase{false, "file:///..%2fsecret.txt", nullptr},
           TCase{false, "file:///%2e%2e/secret.txt", nullptr},
           TCase{false, "file:///%2E%2E%2Fsecret.txt", nullptr},
           TCase{false, "file:///lib/..%2f..%2fsecret.txt", nullptr},
           TCase{false, "file:///sub/%2e%2e%2f%2e%2e%2fsecret.txt", nullptr},
           TCase{true, "file:///css/..%2findex.html", "<html>index from the archive</html>"},
           // The archive's own entries beside the app's folder (its settings) stay out of reach.
           TCase{true, "file:///..%2fkvo.ini", nullptr},
           TCase{true, "file:///css/%2e%2e/%2e%2e/kvo.ini", nullptr},
           TCase{true, "file:///..%2fsecret.txt", nullptr},
       }) {
    SCOPED_TRACE(c.Address);
    // The app's folder name is given only with the archive, as in a compiled app.
    const auto response =
        TAppFileServer::Serve(true, c.WithArchive ? &FArchive : nullptr,
                              c.WithArchive ? app : QString(), FAppDir, QLatin1String(c.Address));
    ASSERT_EQ(response.has_value(), c.Expected != nullptr);
    if (response) {
      EXPECT_EQ(response->Content, QByteArray(c.Expected));
    }
  }
}

TEST_F(AppFileServerTest, OnlyTheAppsOwnFilesAreServedAsTheApps) {
  WriteFileBytes(FAppDir + QStringLiteral("sub/inside.html"), "<p>inside</p>");
  const QString app = QStringLiteral("helloapp");
  const QString elsewhere = FElsewhere + QStringLiteral("page.html");
  // A full address into FAppDir that climbs with ..%2f into FElsewhere's folder; the case expects
  // it to resolve to FElsewhere's page.html, so the two folders share a parent.
  const QString climbing =
      FileAddress(FAppDir) + QStringLiteral("..%2f") +
      QString::fromUtf8(QUrl::toPercentEncoding(QDir(FElsewhere).dirName(), "/")) +
      QStringLiteral("/page.html");
  struct TCase {
    const char* Name;
    bool WithArchive;  // a compiled app; otherwise the preview of the app's folder
    QString Address;
    bool FromAppFiles;
    QString FilePath;
  };
  // FromAppFiles holds for an archive entry and, in the preview, for files inside the app folder
  // by relative or full address. It does not hold for files beside the program at run time, full
  // paths elsewhere, or a climb out of the preview's folder. FilePath is empty for an archive
  // entry and the disk path otherwise.
  for (const TCase& c : {
           TCase{"an archive entry", true, QStringLiteral("file:///index.html"), true, QString()},
           TCase{"a file beside the program", true, QStringLiteral("file:///beside.html"), false,
                 FAppDir + QStringLiteral("beside.html")},
           TCase{"a full path at run time", true, FileAddress(elsewhere), false, elsewhere},
           TCase{"a full path into the program's folder", true,
                 FileAddress(FAppDir + QStringLiteral("sub/inside.html")), false,
                 FAppDir + QStringLiteral("sub/inside.html")},
           TCase{"the preview's folder", false, QStringLiteral("file:///sub/inside.html"), true,
                 FAppDir + QStringLiteral("sub/inside.html")},
           TCase{"a full path into the preview's folder", false,
                 FileAddress(FAppDir + QStringLiteral("sub/inside.html")), true,
                 FAppDir + QStringLiteral("sub/inside.html")},
           TCase{"a full path elsewhere in the preview", false, FileAddress(elsewhere), false,
                 elsewhere},
           TCase{"a full path that climbs out of the preview's folder", false, climbing, false,
                 elsewhere},
       }) {
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Address.toStdString());
    const auto response =
        TAppFileServer::Serve(true, c.WithArchive ? &FArchive : nullptr,
                              c.WithArchive ? app : QString(), FAppDir, c.Address);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->FromAppFiles, c.FromAppFiles);
    EXPECT_EQ(response->FilePath, c.FilePath);
    // ToWebResponse must carry both fields over unchanged.
    const auto web = TAppFileServer::ToWebResponse(*response);
    EXPECT_EQ(web.FromAppFiles, c.FromAppFiles);
    EXPECT_EQ(web.FilePath, c.FilePath);
  }
}

TEST_F(AppFileServerTest, HeaderLineOfAStylesheetAndAnImage) {
  const auto css = TAppFileServer::Serve(true, &FArchive, QStringLiteral("helloapp"), FAppDir,
                                         QStringLiteral("file:///css/site.css"));
  ASSERT_TRUE(css);
  // A stylesheet's single header line carries the charset too.
  EXPECT_EQ(css->Headers, QStringLiteral("Content-Type: text/css; charset=utf-8"));
  const auto image = TAppFileServer::Serve(true, &FArchive, QStringLiteral("helloapp"), FAppDir,
                                           QStringLiteral("file:///img/my%20logo.png"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Headers, QStringLiteral("Content-Type: ") +
                                TStrUtils::GetFileMIMEType(QStringLiteral("logo.png")) +
                                QStringLiteral("; charset=utf-8"));
}

TEST_F(AppFileServerTest, EveryRequestReadsTheFileAgain) {
  const QString address = QStringLiteral("file:///beside.html");
  // The first answer is read before the file changes, so a copy kept from it would show in the
  // second answer.
  ASSERT_TRUE(TAppFileServer::Serve(true, nullptr, QString(), FAppDir, address));
  WriteFileBytes(FAppDir + QStringLiteral("beside.html"), "<p>changed</p>");
  const auto response = TAppFileServer::Serve(true, nullptr, QString(), FAppDir, address);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->Content, QByteArray("<p>changed</p>"));
}

TEST_F(AppFileServerTest, AnEntryThatCannotBeReadLeavesTheFolderToAnswer) {
  QByteArray bytes = MakeArchive({{QStringLiteral("helloapp/beside.html"), BigContent}});
  const qsizetype at = FirstEntryDataOffset(bytes) + 10;
  // Flipping a byte 10 into the only entry's data makes its extraction fail; Serve then answers
  // from FAppDir/beside.html as if the archive lacked the name.
  bytes[at] = char(bytes[at] ^ 0x55);
  TAppArchive damaged;
  ASSERT_EQ(damaged.Open(bytes, GetArchivePassword()), TAppArchiveResult::Success);
  const auto response = TAppFileServer::Serve(true, &damaged, QStringLiteral("helloapp"), FAppDir,
                                              QStringLiteral("file:///beside.html"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->Content, QByteArray("<p>beside the program</p>"));
}

// Script extensions match in any letter case, and a type comes only from the file-name part:
// x.css:readme leaves readme, which has no dot, and styles\site.css leaves site.css.
TEST(AppFileServerMimeTest, ScriptTypeAndFileNamePart) {
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("app.js"), QStringLiteral("text/javascript")},
      {QStringLiteral("dir/app.MJS"), QStringLiteral("text/javascript")},
      {QStringLiteral("app.json"), TStrUtils::GetFileMIMEType(QStringLiteral("app.json"))},
      {QStringLiteral("lib.js/readme"), QStringLiteral("application/octet-stream")},
      // The file-name part ends at the last "\" or ":"; a "/" does not end it.
      {QStringLiteral("x.css:readme"), QStringLiteral("application/octet-stream")},
      {QStringLiteral("styles\\site.css"), QStringLiteral("text/css")},
  };
  for (const auto& [path, type] : cases) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(TAppFileServer::MIMETypeOfPath(path), type);
  }
}

}  // namespace
