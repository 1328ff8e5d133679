/*
 * Tests that TExeUtils appends a ZIP archive after an executable image, finds where the image
 * ends, and reads the attached bytes back into a stream, a file or a memory mapping. Tests that
 * change a file first copy a fixture into a fresh temporary folder. Archives are built under one
 * fixed password and checked entry by entry with libzip. AppendZipToExe takes both paths directly,
 * while the reading methods work on the path given to SetExePath, so that call comes first.
 * Progress handlers and TStreamError reports are checked too, along with external tools and a
 * probe program that reads its own file.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>
#include <utility>
#include <vector>

#include "shared/ExeUtils.h"
#include "shared/StreamError.h"
#include "shared/TestArchive.h"
#include "support/TestSupport.h"

using Lumetra::Shared::TExeUtils;
using Lumetra::Shared::TStreamError;
using namespace Lumetra::Tests;

namespace {

// The same password both builds the archives and serves as libzip's default password in ReadEntry,
// so entries written by MakeArchive can be opened.
const char* const Password = "attached-archive-password";

// The fixture folder macro is joined to Name without a separator, so it must end with one.
QString Fixture(const QString& Name) { return QStringLiteral(LUMETRA_EXE_FIXTURE_DIR) + Name; }

// A copy of a fixture in a fresh folder, so that the test may change it.
QString CopyOfFixture(const QString& Name) {
  // NewTempDir's result is likewise joined directly to Name.
  const QString path = NewTempDir(QStringLiteral("exe")) + Name;
  WriteFileBytes(path, ReadFileBytes(Fixture(Name)));
  // Adds owner execute permission to whatever permissions the written copy has.
  QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
  return path;
}

// A ZIP archive laid out like an app's (shared/TestArchive.h), under this test's password.
QByteArray ArchiveOf(const TEntries& Entries) {
  return Lumetra::Tests::MakeArchive(Entries, QString::fromLatin1(Password));
}

// Mixes a large entry, nested paths, an ini with CRLF line ends and an empty entry, so that the
// copies are checked on varied content.
QByteArray AppArchive() {
  return ArchiveOf({{"WebView2LoaderWin64.dll", QByteArray(30000, '\x5A')},
                    {"app/index.html", "<html><body>Hello</body></html>"},
                    {"app/img/logo.png", QByteArray(4000, '\x89')},
                    {"kvo.ini", "[App]\r\nID=probe\r\n"},
                    {"kvo-webviewjs", QByteArray()}});
}

// The content of one entry of an archive held in memory, read the way the runtime host reads it.
QByteArray ReadEntry(const QByteArray& Archive, const char* Name) {
  zip_error_t error;
  zip_error_init(&error);
  // A freep of 0 means libzip never frees Archive's buffer, so Archive must outlive the source and
  // the opened archive.
  zip_source_t* source =
      zip_source_buffer_create(Archive.constData(), zip_uint64_t(Archive.size()), 0, &error);
  // If zip_open_from_source fails it does not take the source, which is why the failure branch
  // frees it itself.
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    ADD_FAILURE() << "libzip cannot open the copy: " << zip_error_strerror(&error);
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return {};
  }
  zip_error_fini(&error);
  zip_set_default_password(archive, Password);
  QByteArray content;
  // ZIP_FL_NOCASE makes the name lookup ignore case, which the mixed-case "App/IMG/Logo.png"
  // lookups below rely on.
  if (zip_file_t* file = zip_fopen(archive, Name, ZIP_FL_NOCASE)) {
    char block[4096];
    zip_int64_t got = 0;
    while ((got = zip_fread(file, block, sizeof block)) > 0) content.append(block, qsizetype(got));
    zip_fclose(file);
  } else {
    ADD_FAILURE() << "no entry " << Name << ": " << zip_strerror(archive);
  }
  // Closing the archive also releases the buffer source it was opened from.
  zip_close(archive);
  return content;
}

QByteArray WriteTemp(const QByteArray& Bytes, const QString& Name = QStringLiteral("data.zip")) {
  const QString path = NewTempDir(QStringLiteral("data")) + Name;
  WriteFileBytes(path, Bytes);
  // Returns local 8-bit bytes, which callers turn back into a QString with fromLocal8Bit.
  return path.toLocal8Bit();
}

QByteArray GetZip(TExeUtils& ExeUtils) {
  QBuffer stream;
  ExeUtils.GetZipFromExe(stream);
  // The stream's position must end at its size, which means GetZipFromExe leaves nothing unwritten
  // past where it stopped.
  EXPECT_EQ(stream.pos(), stream.size());
  return stream.data();
}

QByteArray ExtractZip(TExeUtils& ExeUtils) {
  const QString path = NewTempDir(QStringLiteral("extract")) + QStringLiteral("copy.zip");
  ExeUtils.ExtractZipFromExe(path);
  return ReadFileBytes(path);
}

// Records each reported maximum and position in call order. Attach captures this object and
// ExeUtils by reference, so both must outlive every copy that fires the handlers.
struct TProgress {
  std::vector<qint64> Max;
  std::vector<qint64> Pos;

  void Attach(TExeUtils& ExeUtils) {
    ExeUtils.OnProgressMax = [this, &ExeUtils](TExeUtils* Sender, qint64 AMax) {
      // The sender passed to the handler must be the very object the handler was attached to.
      EXPECT_EQ(Sender, &ExeUtils);
      Max.push_back(AMax);
    };
    ExeUtils.OnProgressPos = [this](TExeUtils*, qint64 APos) { Pos.push_back(APos); };
  }
  // The comma operator runs both clears.
  void Clear() { Max.clear(), Pos.clear(); }
};

// "bare-elf32" is only checked as a program with nothing attached. The append tests list their own
// fixtures.
const char* const Stubs[] = {"tiny-pe32plus.exe", "tiny-pe32.exe", "tiny-elf-stripped", "tiny-elf",
                             "bare-elf32"};

}  // namespace

TEST(ExeUtils, BareProgramsHaveNoAttachedArchive) {
  for (const char* name : Stubs) {
    SCOPED_TRACE(name);
    TExeUtils exeUtils;
    exeUtils.SetExePath(Fixture(QString::fromLatin1(name)));
    EXPECT_FALSE(exeUtils.ExeHasAttachedStub());
    // With nothing attached, the image end equals the file size, and no mapping is produced.
    EXPECT_EQ(exeUtils.GetExeImageEnd(), exeUtils.GetExeFileSize());
    EXPECT_EQ(exeUtils.GetExeFileSize(), QFileInfo(exeUtils.ExePath()).size());
    EXPECT_TRUE(exeUtils.MapZipFromExe().isEmpty());
  }
}

TEST(ExeUtils, AppendedArchiveIsFoundAtTheImageEndAndReadBack) {
  const QByteArray zip = AppArchive();
  const QString zipPath = QString::fromLocal8Bit(WriteTemp(zip));
  for (const char* name : {"tiny-pe32plus.exe", "tiny-pe32.exe", "tiny-elf-stripped", "tiny-elf"}) {
    SCOPED_TRACE(name);
    const QString exe = CopyOfFixture(QString::fromLatin1(name));
    const QByteArray stub = ReadFileBytes(exe);
    TExeUtils exeUtils;
    exeUtils.AppendZipToExe(zipPath, exe);
    EXPECT_EQ(ReadFileBytes(exe), stub + zip);

    exeUtils.SetExePath(exe);
    EXPECT_TRUE(exeUtils.ExeHasAttachedStub());
    // The image end is found exactly where the append began, at the old stub size.
    EXPECT_EQ(exeUtils.GetExeImageEnd(), stub.size());
    EXPECT_EQ(exeUtils.GetExeFileSize(), stub.size() + zip.size());
    const QByteArray inMemory = GetZip(exeUtils);
    EXPECT_EQ(inMemory, zip);
    EXPECT_EQ(ExtractZip(exeUtils), zip);
    EXPECT_EQ(ReadEntry(inMemory, "kvo.ini"), QByteArray("[App]\r\nID=probe\r\n"));
    // The case-insensitive lookup finds "app/img/logo.png" in the archive read into memory.
    EXPECT_EQ(ReadEntry(inMemory, "App/IMG/Logo.png"), QByteArray(4000, '\x89'));
    // Read in place, the same bytes.
    const QByteArray mapped = exeUtils.MapZipFromExe();
    EXPECT_EQ(mapped, zip);
    EXPECT_EQ(ReadEntry(mapped, "App/IMG/Logo.png"), QByteArray(4000, '\x89'));
  }
}

TEST(ExeUtils, CopiesReportTheirProgressBlockByBlock) {
  const QByteArray data(25000, '\x42');
  const QString exe = CopyOfFixture(QStringLiteral("tiny-pe32plus.exe"));
  TExeUtils exeUtils;
  TProgress progress;
  progress.Attach(exeUtils);
  exeUtils.AppendZipToExe(QString::fromLocal8Bit(WriteTemp(data)), exe);
  // Positions are cumulative in 10240-byte blocks. For 25000 bytes that gives 10240, then 20480,
  // then the final 4520 bytes reaching 25000, with a single maximum of 25000.
  const std::vector<qint64> blocks{10240, 20480, 25000};
  EXPECT_EQ(progress.Max, std::vector<qint64>{25000});
  EXPECT_EQ(progress.Pos, blocks);

  exeUtils.SetExePath(exe);
  progress.Clear();
  // Reading into memory and extracting to a file report the same blocks as appending does.
  EXPECT_EQ(GetZip(exeUtils), data);
  EXPECT_EQ(progress.Max, std::vector<qint64>{25000});
  EXPECT_EQ(progress.Pos, blocks);
  progress.Clear();
  EXPECT_EQ(ExtractZip(exeUtils), data);
  EXPECT_EQ(progress.Max, std::vector<qint64>{25000});
  EXPECT_EQ(progress.Pos, blocks);
}

TEST(ExeUtils, EmptyArchiveLeavesTheExecutableUnchanged) {
  const QString exe = CopyOfFixture(QStringLiteral("tiny-pe32.exe"));
  const QByteArray before = ReadFileBytes(exe);
  TExeUtils exeUtils;
  TProgress progress;
  progress.Attach(exeUtils);
  exeUtils.AppendZipToExe(QString::fromLocal8Bit(WriteTemp(QByteArray())), exe);
  // An empty archive still reports a maximum of 0, but no position is reported and no byte is
  // added.
  EXPECT_EQ(progress.Max, std::vector<qint64>{0});
  EXPECT_TRUE(progress.Pos.empty());
  EXPECT_EQ(ReadFileBytes(exe), before);
}

TEST(ExeUtils, AppendingTwiceConcatenatesTheArchives) {
  const QByteArray first = ArchiveOf({{"kvo.ini", "[App]\r\nID=first\r\n"}});
  const QByteArray second =
      ArchiveOf({{"kvo.ini", "[App]\r\nID=second\r\n"}, {"kvo-webviewjs", "x"}});
  const QString exe = CopyOfFixture(QStringLiteral("tiny-elf-stripped"));
  const qint64 stubSize = QFileInfo(exe).size();
  TExeUtils exeUtils;
  exeUtils.AppendZipToExe(QString::fromLocal8Bit(WriteTemp(first)), exe);
  exeUtils.AppendZipToExe(QString::fromLocal8Bit(WriteTemp(second)), exe);
  exeUtils.SetExePath(exe);
  // A second append does not move the image end, so both archives come back as one attached block,
  // first followed by second.
  EXPECT_EQ(exeUtils.GetExeImageEnd(), stubSize);
  EXPECT_EQ(GetZip(exeUtils), first + second);
}

TEST(ExeUtils, ASignatureAddedAfterTheArchiveIsCopiedWithIt) {
  const QString dir = NewTempDir(QStringLiteral("sign"));
  const QString key = dir + QStringLiteral("key.pem");
  const QString cert = dir + QStringLiteral("cert.pem");
  // OpenSSL makes a throwaway self-signed key and certificate that osslsigncode needs for the
  // signing below.
  const TProgramRun made = RunProgram(
      QStringLiteral(LUMETRA_OPENSSL),
      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
       QStringLiteral("/CN=Attached archive test"), QStringLiteral("-days"), QStringLiteral("2"),
       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
  ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();

  const QByteArray zip = AppArchive();
  for (const char* name : {"tiny-pe32plus.exe", "tiny-pe32.exe"}) {
    SCOPED_TRACE(name);
    const QString exe = CopyOfFixture(QString::fromLatin1(name));
    const qint64 stubSize = QFileInfo(exe).size();
    TExeUtils exeUtils;
    exeUtils.AppendZipToExe(QString::fromLocal8Bit(WriteTemp(zip)), exe);
    const QString signedExe = dir + QStringLiteral("signed-") + QString::fromLatin1(name);
    const TProgramRun signing =
        RunProgram(QStringLiteral(LUMETRA_OSSLSIGNCODE),
                   {QStringLiteral("sign"), QStringLiteral("-certs"), cert, QStringLiteral("-key"),
                    key, QStringLiteral("-in"), exe, QStringLiteral("-out"), signedExe});
    ASSERT_EQ(signing.ExitCode, 0) << signing.Out.toStdString() << signing.Err.toStdString();
    const qint64 signedSize = QFileInfo(signedExe).size();
    // Signing adds its signature after the appended archive, so the signed file is larger than the
    // stub plus the archive.
    ASSERT_GT(signedSize, stubSize + zip.size());

    exeUtils.SetExePath(signedExe);
    // The image end is still the stub size, and everything after it, signature included, is
    // returned as the attached bytes.
    EXPECT_EQ(exeUtils.GetExeImageEnd(), stubSize);
    const QByteArray copy = GetZip(exeUtils);
    EXPECT_EQ(copy.size(), signedSize - stubSize);
    EXPECT_EQ(copy, ReadFileBytes(signedExe).mid(stubSize));
    EXPECT_TRUE(copy.startsWith(zip));
    EXPECT_EQ(ReadEntry(copy, "kvo.ini"), QByteArray("[App]\r\nID=probe\r\n"));
  }
}

TEST(ExeUtils, SizesBeyondFourGibibytesAreReportedInFull) {
  // 5 << 30 is 5368709120 bytes, more than 32 bits can hold.
  constexpr qint64 Attached = 5LL << 30;
  const QString exe = CopyOfFixture(QStringLiteral("tiny-pe32plus.exe"));
  const qint64 stubSize = QFileInfo(exe).size();
  // A sparse file: the attached part costs no disk space.
  ASSERT_EQ(::truncate(QFile::encodeName(exe).constData(), stubSize + Attached), 0);
  TExeUtils exeUtils;
  EXPECT_EQ(exeUtils.GetFileSize(exe), stubSize + Attached);
  exeUtils.SetExePath(exe);
  EXPECT_EQ(exeUtils.GetExeFileSize(), stubSize + Attached);
  EXPECT_EQ(exeUtils.GetExeImageEnd(), stubSize);
  EXPECT_EQ(exeUtils.GetExeFileSize() - exeUtils.GetExeImageEnd(), Attached);
  // Zero bytes past the image end still count as something attached.
  EXPECT_TRUE(exeUtils.ExeHasAttachedStub());
}

TEST(ExeUtils, FileSizeOfFilesFoldersAndNothing) {
  const QString dir = NewTempDir(QStringLiteral("sizes"));
  WriteFileBytes(dir + QStringLiteral("three.bin"), "abc");
  WriteFileBytes(dir + QStringLiteral(".hidden"), "hidden");
  WriteFileBytes(dir + QStringLiteral("empty.bin"), QByteArray());
  ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("folder")));
  TExeUtils exeUtils;
  EXPECT_EQ(exeUtils.GetFileSize(dir + QStringLiteral("three.bin")), 3);
  EXPECT_EQ(exeUtils.GetFileSize(dir + QStringLiteral(".hidden")), 6);
  EXPECT_EQ(exeUtils.GetFileSize(dir + QStringLiteral("empty.bin")), 0);
  // A folder reports 0, while a missing file or an empty path reports -1.
  EXPECT_EQ(exeUtils.GetFileSize(dir + QStringLiteral("folder")), 0);
  EXPECT_EQ(exeUtils.GetFileSize(dir + QStringLiteral("missing.bin")), -1);
  EXPECT_EQ(exeUtils.GetFileSize(QString()), -1);
}

TEST(ExeUtils, FilesThatCannotBeOpenedRaiseAStreamError) {
  const QString dir = NewTempDir(QStringLiteral("errors"));
  const QString exe = CopyOfFixture(QStringLiteral("tiny-pe32.exe"));
  const QByteArray before = ReadFileBytes(exe);
  const QString zip = QString::fromLocal8Bit(WriteTemp(AppArchive()));
  TExeUtils exeUtils;
  // Named is the path that the error is expected to name, both in FileName and in its message.
  const struct {
    const char* Name;
    QString Zip;
    QString Exe;
    QString Named;
  } cases[] = {{"missing archive", dir + QStringLiteral("missing.zip"), exe,
                dir + QStringLiteral("missing.zip")},
               {"archive is a folder", dir, exe, dir},
               {"missing executable", zip, dir + QStringLiteral("missing.exe"),
                dir + QStringLiteral("missing.exe")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      exeUtils.AppendZipToExe(c.Zip, c.Exe);
      ADD_FAILURE() << "no stream error";
    } catch (const TStreamError& error) {
      EXPECT_EQ(error.FileName(), c.Named);
      EXPECT_TRUE(error.Message().contains(c.Named));
    }
  }
  // None of the failing appends changed the executable or created the missing one.
  EXPECT_EQ(ReadFileBytes(exe), before);
  EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("missing.exe")));

  exeUtils.AppendZipToExe(zip, exe);
  exeUtils.SetExePath(exe);
  // The target sits in a folder that does not exist, so extraction must throw.
  EXPECT_THROW(exeUtils.ExtractZipFromExe(dir + QStringLiteral("no/such/folder/copy.zip")),
               TStreamError);
  exeUtils.SetExePath(dir + QStringLiteral("missing.exe"));
  EXPECT_FALSE(exeUtils.ExeHasAttachedStub());
  // A missing executable reports -1 for both the image end and the file size.
  EXPECT_EQ(exeUtils.GetExeImageEnd(), -1);
  EXPECT_EQ(exeUtils.GetExeFileSize(), -1);
}

TEST(ExeUtils, AProgramWithNothingAttachedSaysSoAndEndsWithExitCodeZero) {
  // With nothing attached, the probe reports the message on stderr and still exits with 0. It
  // prints "returned" only when the call comes back, so the absence of that word shows the run
  // ended inside the call.
  const QString probe = QStringLiteral(LUMETRA_EXEUTILS_PROBE);
  const QString target = NewTempDir(QStringLiteral("probe")) + QStringLiteral("copy.zip");
  const struct {
    const char* Name;
    QStringList Arguments;
  } cases[] = {{"into memory", {QStringLiteral("get")}},
               {"into a file", {QStringLiteral("extract"), target}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TProgramRun result = RunProgram(probe, c.Arguments);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(result.Err.contains(QStringLiteral("This is not a valid Windows application")))
        << result.Err.toStdString();
    EXPECT_FALSE(result.Out.contains(QStringLiteral("returned")));
  }
  EXPECT_FALSE(QFileInfo::exists(target));

  // What the message box is asked to show.
  const TProgramRun recorded = RunProgram(probe, {QStringLiteral("record")});
  // In "record" mode the probe prints the text, caption and flags the message box was asked to
  // show.
  EXPECT_EQ(recorded.ExitCode, 0);
  EXPECT_EQ(recorded.Out,
            QStringLiteral("text=This is not a valid Windows application\ncaption=Error\n"
                           "error-kind=1\nok-only=1\n"));
}

TEST(ExeUtils, ARunningProgramReadsTheArchiveAttachedToItsOwnFile) {
  const QString dir = NewTempDir(QStringLiteral("self"));
  const QString program = dir + QStringLiteral("ExeUtilsProbe");
  // Copies the probe into a fresh folder, so that appending leaves the built program untouched.
  WriteFileBytes(program, ReadFileBytes(QStringLiteral(LUMETRA_EXEUTILS_PROBE)));
  ASSERT_TRUE(
      QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QByteArray zip = AppArchive();
  TExeUtils exeUtils;
  exeUtils.AppendZipToExe(QString::fromLocal8Bit(WriteTemp(zip)), program);

  const TProgramRun got = RunProgram(program, {QStringLiteral("get")});
  // Expects "copied" followed by the archive size, and then "returned" once the call comes back.
  EXPECT_EQ(got.Out, QStringLiteral("copied %1\nreturned\n").arg(zip.size()))
      << got.Err.toStdString();
  const QString target = dir + QStringLiteral("copy.zip");
  const TProgramRun extracted = RunProgram(program, {QStringLiteral("extract"), target});
  EXPECT_EQ(extracted.Out, QStringLiteral("returned\n")) << extracted.Err.toStdString();
  EXPECT_EQ(ReadFileBytes(target), zip);
}

TEST(ExeUtils, AFileThatShrinksUnderTheCopyEndsItAndKeepsWhatWasCopied) {
  const QByteArray data(25000, '\x33');
  const QString exe = CopyOfFixture(QStringLiteral("tiny-elf-stripped"));
  const qint64 stubSize = QFileInfo(exe).size();
  const QString zip = QString::fromLocal8Bit(WriteTemp(data));
  TExeUtils exeUtils;
  exeUtils.AppendZipToExe(zip, exe);
  exeUtils.SetExePath(exe);

  // After the first block the file loses all but 100 bytes of the rest.
  std::vector<qint64> positions;
  // Installs a position handler that truncates Path at the first report, so that the rest of the
  // copy runs against a shorter file. Path and the size are captured by value and positions by
  // reference.
  auto shrink = [&](const QString& Path, qint64 KeepAfterFirstBlock) {
    exeUtils.OnProgressPos = [&positions, Path, KeepAfterFirstBlock](TExeUtils*, qint64 APos) {
      positions.push_back(APos);
      if (positions.size() == 1) {
        ASSERT_EQ(::truncate(QFile::encodeName(Path).constData(), KeepAfterFirstBlock), 0);
      }
    };
  };
  // Keeps the stub, the first block and 100 more bytes, so the extraction stops at 10240 + 100 =
  // 10340 bytes with positions 10240 and 10340.
  shrink(exe, stubSize + 10240 + 100);
  EXPECT_EQ(ExtractZip(exeUtils), data.left(10340));
  EXPECT_EQ(positions, (std::vector<qint64>{10240, 10340}));

  positions.clear();
  const QString target = CopyOfFixture(QStringLiteral("tiny-pe32.exe"));
  const QByteArray stub = ReadFileBytes(target);
  // The handler installed here stays set for the append, which cuts the source archive to 10340
  // bytes, so only the stub and those bytes end up in the target.
  shrink(zip, 10240 + 100);
  exeUtils.AppendZipToExe(zip, target);
  EXPECT_EQ(ReadFileBytes(target), stub + data.left(10340));
  EXPECT_EQ(positions, (std::vector<qint64>{10240, 10340}));
}
