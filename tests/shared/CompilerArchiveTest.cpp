#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>
#include <functional>
#include <stdexcept>

#include "shared/CompilerArchive.h"
#include "shared/CompilerArchiveCipher.h"
#include "shared/CompilerArchiveCrc32.h"
#include "shared/StreamError.h"
#include "shared/TestArchive.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Shared;
using namespace Lumetra::Tests;

namespace {

const QString Password = QStringLiteral("pässwort 1");

QByteArray Bytes(qsizetype Size, int Seed) {
  QByteArray bytes(Size, Qt::Uninitialized);
  for (qsizetype i = 0; i < Size; ++i) bytes[i] = char((i * 131 + Seed * 17 + (i >> 9)) & 0xFF);
  return bytes;
}

// The traditional encryption as its description reads, one bit at a time: the reference the
// table-driven cipher is checked against.
quint32 BitwiseCrcStep(quint32 Register, quint8 Byte) {
  Register ^= Byte;
  for (int bit = 0; bit < 8; ++bit)
    Register = (Register & 1) ? (Register >> 1) ^ 0xEDB88320u : Register >> 1;
  return Register;
}

struct TReferenceKeys {
  quint32 Key0 = 0x12345678, Key1 = 0x23456789, Key2 = 0x34567890;

  explicit TReferenceKeys(const QByteArray& Password) {
    for (char c : Password) Update(quint8(c));
  }
  void Update(quint8 Plain) {
    Key0 = BitwiseCrcStep(Key0, Plain);
    Key1 = (Key1 + (Key0 & 0xFF)) * 134775813u + 1;
    Key2 = BitwiseCrcStep(Key2, quint8(Key1 >> 24));
  }
  QByteArray Decrypt(const QByteArray& Cipher) {
    QByteArray plain(Cipher.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < Cipher.size(); ++i) {
      const quint32 temp = (Key2 | 2) & 0xFFFF;
      plain[i] = char(quint8(Cipher[i]) ^ quint8((temp * (temp ^ 1)) >> 8));
      Update(quint8(plain[i]));
    }
    return plain;
  }
};

// The stored data (encryption header included) of every entry of a ZIP archive, read through
// its local headers.
struct TLocalEntry {
  QByteArray Name;
  quint16 Time = 0;
  QByteArray Stored;
};

QList<TLocalEntry> LocalEntries(const QByteArray& Zip) {
  QList<TLocalEntry> entries;
  const auto* bytes = reinterpret_cast<const uchar*>(Zip.constData());
  qsizetype at = 0;
  while (at + 30 <= Zip.size() && qFromLittleEndian<quint32>(bytes + at) == 0x04034b50) {
    TLocalEntry entry;
    entry.Time = qFromLittleEndian<quint16>(bytes + at + 10);
    const quint32 stored = qFromLittleEndian<quint32>(bytes + at + 18);
    const quint16 nameLength = qFromLittleEndian<quint16>(bytes + at + 26);
    const quint16 extraLength = qFromLittleEndian<quint16>(bytes + at + 28);
    entry.Name = Zip.mid(at + 30, nameLength);
    entry.Stored = Zip.mid(at + 30 + nameLength + extraLength, stored);
    at += 30 + nameLength + extraLength + stored + 16;  // and the data descriptor
    entries << entry;
  }
  return entries;
}

// The entries of an archive as libzip reads them with the password (checking each CRC).
QList<std::pair<QString, QByteArray>> ReadWithLibzip(const QByteArray& Zip,
                                                     const QString& Pass = Password) {
  QList<std::pair<QString, QByteArray>> entries;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_buffer_create(Zip.constData(), zip_uint64_t(Zip.size()), 0, &error);
  zip_t* archive =
      source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  EXPECT_NE(archive, nullptr) << zip_error_strerror(&error);
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    return entries;
  }
  const QByteArray password = Pass.toUtf8();
  zip_set_default_password(archive, password.constData());
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    QByteArray content;
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    EXPECT_NE(file, nullptr) << zip_strerror(archive);
    if (file) {
      char block[65536];
      zip_int64_t got = 0;
      while ((got = zip_fread(file, block, sizeof block)) > 0)
        content.append(block, qsizetype(got));
      EXPECT_EQ(got, 0) << zip_file_strerror(file);
      zip_fclose(file);
    }
    entries.append({QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0)), content});
  }
  zip_discard(archive);
  return entries;
}

// Info-ZIP's unzip tests every entry with the password; empty when it is not installed.
QString UnzipTest(const QString& ZipPath) {
  const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
  if (unzip.isEmpty()) return {};
  const TProgramRun run =
      RunProgram(unzip, {QStringLiteral("-t"), QStringLiteral("-P"), Password, ZipPath});
  EXPECT_TRUE(run.Finished && run.ExitCode == 0) << run.Out.toStdString() << run.Err.toStdString();
  EXPECT_TRUE(run.Out.contains(QStringLiteral("No errors detected"))) << run.Out.toStdString();
  return run.Out;
}

using TContents = QList<std::pair<QString, QByteArray>>;

// Entries of the sizes that matter to the writer: empty, one byte, block and write-buffer
// edges, several blocks; names beyond ASCII; both file and byte entries.
TContents MixedContents() {
  constexpr qsizetype block = qsizetype(1) << 18;
  return {{QStringLiteral("empty"), QByteArray()},
          {QStringLiteral("one"), QByteArray("x")},
          {QStringLiteral("dir/Grüße ü.txt"), Bytes(1000, 1)},
          {QStringLiteral("block"), Bytes(block, 2)},
          {QStringLiteral("block+1"), Bytes(block + 1, 3)},
          {QStringLiteral("many blocks"), Bytes(5 * block + 77, 4)},
          {QStringLiteral("after/the/large/one"), Bytes(33, 5)}};
}

// Adds `Contents` to `Archive`, every second one as a file.
void AddContents(TCompilerArchive& Archive, const TContents& Contents) {
  const QString folder = NewTempDir(QStringLiteral("content"));
  for (int i = 0; i < Contents.size(); ++i) {
    const auto& [name, bytes] = Contents[i];
    if (i % 2) {
      Archive.AddBytes(name, bytes);
    } else {
      const QString path = folder + QString::number(i);
      WriteFileBytes(path, bytes);
      Archive.AddFile(name, path);
    }
  }
}

// --- The cipher and the CRC ---

TEST(CompilerArchiveCrc32, MatchesTheCheckValueAndTheBitwiseStepAtEveryLengthAndAlignment) {
  EXPECT_EQ(TCompilerArchiveCrc32::Update(0, "123456789", 9), 0xCBF43926u);
  const QByteArray data = Bytes(200, 9);
  for (int start = 0; start < 8; ++start) {
    for (int length = 0; length <= 40; ++length) {
      quint32 reference = 0xFFFFFFFF;
      for (int i = 0; i < length; ++i)
        reference = BitwiseCrcStep(reference, quint8(data[start + i]));
      EXPECT_EQ(TCompilerArchiveCrc32::Update(0, data.constData() + start, length), ~reference)
          << start << " " << length;
    }
  }
  // Running on from an earlier CRC gives the CRC of the whole.
  EXPECT_EQ(TCompilerArchiveCrc32::Update(TCompilerArchiveCrc32::Update(0, data.constData(), 77),
                                          data.constData() + 77, 123),
            TCompilerArchiveCrc32::Update(0, data.constData(), 200));
}

// libzip encrypts with its own implementation and a random header: the header is recovered
// with the reference cipher, and encrypting the same header and data must give libzip's bytes.
TEST(CompilerArchiveCipher, EncryptsAsLibzipDoesForTheSameHeader) {
  TEntries contents;
  for (const qsizetype size : {0, 1, 11, 4096, 70001})
    contents.emplace_back(QStringLiteral("entry%1").arg(size), Bytes(size, int(size)));
  const QList<TLocalEntry> entries = LocalEntries(MakeArchive(contents, Password));
  ASSERT_EQ(entries.size(), qsizetype(contents.size()));
  for (int i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].Name.toStdString());
    const QByteArray& stored = entries[i].Stored;
    ASSERT_EQ(stored.size(), contents[i].second.size() + TCompilerArchiveCipher::HeaderSize);
    const QByteArray plain = TReferenceKeys(Password.toUtf8()).Decrypt(stored);
    ASSERT_EQ(plain.mid(TCompilerArchiveCipher::HeaderSize), contents[i].second);
    // libzip's check byte, as ours: the high byte of the DOS time.
    EXPECT_EQ(quint8(plain[TCompilerArchiveCipher::HeaderSize - 1]), quint8(entries[i].Time >> 8));

    TCompilerArchiveCipher cipher(Password.toUtf8());
    std::array<char, TCompilerArchiveCipher::HeaderSize - 1> random;
    std::copy(plain.begin(), plain.begin() + random.size(), random.begin());
    const auto header =
        cipher.EncryptHeader(random, quint8(plain[TCompilerArchiveCipher::HeaderSize - 1]));
    EXPECT_EQ(QByteArray(header.data(), header.size()),
              stored.left(TCompilerArchiveCipher::HeaderSize));
    // In two pieces, the second in place: the keys run on between calls.
    QByteArray data = contents[i].second;
    const qsizetype half = data.size() / 2;
    QByteArray first(half, Qt::Uninitialized);
    cipher.Encrypt(data.constData(), first.data(), half);
    cipher.Encrypt(data.data() + half, data.data() + half, data.size() - half);
    data.replace(0, half, first);
    EXPECT_EQ(data, stored.mid(TCompilerArchiveCipher::HeaderSize));
  }
}

// --- Archives read back ---

TEST(CompilerArchive, ANewArchiveReadsBackWithLibzipAndUnzip) {
  const QString path = NewTempDir() + QStringLiteral("new.zip");
  const TContents contents = MixedContents();
  TCompilerArchive archive(path, Password);
  AddContents(archive, contents);
  ASSERT_EQ(archive.Close(), TCompilerArchive::TCloseResult::Written);
  EXPECT_EQ(ReadWithLibzip(ReadFileBytes(path)), contents);
  UnzipTest(path);
  // A wrong password is refused: at the opening by the check byte, or, when the wrong
  // password happens to pass that one-byte check (1 in 256), by the content's check at its end.
  zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
  ASSERT_NE(zip, nullptr);
  zip_set_default_password(zip, "wrong");
  zip_file_t* file = zip_fopen(zip, "many blocks", 0);
  bool refused = file == nullptr;
  if (file) {
    char block[65536];
    zip_int64_t read = 0;
    while ((read = zip_fread(file, block, sizeof block)) > 0) {
    }
    refused = read < 0;
    zip_fclose(file);
  }
  EXPECT_TRUE(refused);
  zip_discard(zip);
}

// After an existing file, the archive's offsets count from its own first byte, as the runtime
// reads it from the program's image end; the file's own bytes stay as they were.
TEST(CompilerArchive, AnArchiveAfterAFileKeepsTheFileAndCountsFromItsOwnStart) {
  const QString path = NewTempDir() + QStringLiteral("program");
  const QByteArray program = Bytes(12345, 7);
  WriteFileBytes(path, program);
  const TContents contents = MixedContents();
  TCompilerArchive archive(path, Password, TCompilerArchive::TTarget::FileEnd);
  AddContents(archive, contents);
  ASSERT_EQ(archive.Close(), TCompilerArchive::TCloseResult::Written);
  const QByteArray bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes.startsWith(program));
  const QByteArray zip = bytes.mid(program.size());
  EXPECT_EQ(ReadWithLibzip(zip), contents);
  const QString zipPath = NewTempDir() + QStringLiteral("part.zip");
  WriteFileBytes(zipPath, zip);
  UnzipTest(zipPath);
}

// More entries than the classic end record counts take the Zip64 end records.
TEST(CompilerArchive, MoreThan65535EntriesReadBack) {
  const QString path = NewTempDir() + QStringLiteral("many.zip");
  TCompilerArchive archive(path, Password);
  constexpr int count = 70000;
  for (int i = 0; i < count; ++i)
    archive.AddBytes(QStringLiteral("f/%1").arg(i), QByteArray::number(i));
  ASSERT_EQ(archive.Close(), TCompilerArchive::TCloseResult::Written);
  const auto entries = ReadWithLibzip(ReadFileBytes(path));
  ASSERT_EQ(entries.size(), count);
  EXPECT_EQ(entries.last(), std::make_pair(QStringLiteral("f/69999"), QByteArray("69999")));
  UnzipTest(path);
}

TEST(CompilerArchive, NamesAreUniqueAndFit) {
  TCompilerArchive archive(NewTempDir() + QStringLiteral("names.zip"), Password);
  archive.AddBytes(QStringLiteral("a"), "1");
  EXPECT_THROW(archive.AddBytes(QStringLiteral("a"), "2"), TStreamError);
  EXPECT_THROW(archive.AddBytes(QString(), "2"), TStreamError);
  EXPECT_THROW(archive.AddBytes(QString(70000, QLatin1Char('n')), "2"), TStreamError);
  EXPECT_THROW(archive.AddFile(QStringLiteral("b"), NewTempDir() + QStringLiteral("missing")),
               TStreamError);
}

// A name with a control character (other than tab, line feed, carriage return) is refused:
// libzip reads such a name as one in the old DOS code page, so it is not found under its own
// spelling, and with the UTF-8 flag (a name beyond ASCII) it refuses the whole archive. The
// names it does read come back as written.
TEST(CompilerArchive, NamesTheReaderWouldMisreadAreRefused) {
  const struct {
    const char* Name;
    bool Refused;
  } cases[] = {
      {"App/\x06", true},
      {"App/\x1f.txt", true},
      {"App/\xc3\xa9\x0b.txt", true},
      {"\x01kvo.ini", true},
      {"App/tab\there.txt", false},
      {"App/line\nfeed\r.txt", false},
      {"App/\xc3\xa9 \x7f.txt", false},
  };
  const QString path = NewTempDir() + QStringLiteral("names.zip");
  TCompilerArchive archive(path, Password);
  QList<std::pair<QString, QByteArray>> kept;
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.Name);
    if (c.Refused) {
      EXPECT_THROW(archive.AddBytes(name, "x"), TStreamError) << c.Name;
    } else {
      archive.AddBytes(name, c.Name);
      kept.append({name, QByteArray(c.Name)});
    }
  }
  ASSERT_EQ(archive.Close(), TCompilerArchive::TCloseResult::Written);
  EXPECT_EQ(ReadWithLibzip(ReadFileBytes(path)), kept);
}

// --- Writing that stops ---

// Every way the writing can stop, at every point where it can: nothing is left of a new
// archive, and a file the archive was to follow keeps its bytes.
TEST(CompilerArchive, AnArchiveThatStopsLeavesNothing) {
  enum class TStop { Cancel, HookRaises, FileVanishes };
  const QByteArray program = Bytes(5000, 8);
  // The number of cancel checks a whole writing asks.
  int checks = 0;
  {
    TCompilerArchive archive(NewTempDir() + QStringLiteral("count.zip"), Password);
    AddContents(archive, MixedContents());
    archive.IsCancelled = [&] { return ++checks, false; };
    ASSERT_EQ(archive.Close(), TCompilerArchive::TCloseResult::Written);
  }
  ASSERT_GT(checks, int(MixedContents().size()));
  for (const auto target :
       {TCompilerArchive::TTarget::NewFile, TCompilerArchive::TTarget::FileEnd}) {
    for (const TStop stop : {TStop::Cancel, TStop::HookRaises, TStop::FileVanishes}) {
      for (int at = 1; at <= (stop == TStop::FileVanishes ? 1 : checks); ++at) {
        SCOPED_TRACE(testing::Message()
                     << (target == TCompilerArchive::TTarget::NewFile ? "new" : "after a file")
                     << ", stop " << int(stop) << " at " << at);
        const QString folder = NewTempDir(QStringLiteral("stop"));
        const QString path = folder + QStringLiteral("archive");
        if (target == TCompilerArchive::TTarget::FileEnd) WriteFileBytes(path, program);
        TCompilerArchive archive(path, Password, target);
        AddContents(archive, MixedContents());
        const QString vanishing = folder + QStringLiteral("vanishing");
        WriteFileBytes(vanishing, "soon gone");
        archive.AddFile(QStringLiteral("vanishing"), vanishing);
        if (stop == TStop::FileVanishes) QFile::remove(vanishing);
        int asked = 0;
        archive.IsCancelled = [&] { return stop == TStop::Cancel && ++asked == at; };
        archive.OnProgress = [&] {
          if (stop == TStop::HookRaises && ++asked == at) throw std::runtime_error("stop");
        };
        if (stop == TStop::Cancel)
          EXPECT_EQ(archive.Close(), TCompilerArchive::TCloseResult::Cancelled);
        else if (stop == TStop::HookRaises && asked < at)
          continue;  // fewer progress calls than cancel checks: nothing to raise there
        else if (stop == TStop::HookRaises)
          EXPECT_THROW(archive.Close(), std::runtime_error);
        else
          EXPECT_THROW(archive.Close(), TStreamError);
        QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("vanishing"));
        if (target == TCompilerArchive::TTarget::NewFile) {
          EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        } else {
          EXPECT_EQ(left, QStringList{QStringLiteral("archive")});
          EXPECT_EQ(ReadFileBytes(path), program);
        }
      }
    }
  }
}

TEST(CompilerArchive, AFileToFollowThatIsMissingFailsAndCreatesNothing) {
  const QString path = NewTempDir() + QStringLiteral("missing program");
  TCompilerArchive archive(path, Password, TCompilerArchive::TTarget::FileEnd);
  archive.AddBytes(QStringLiteral("a"), "1");
  EXPECT_THROW(archive.Close(), TStreamError);
  EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
