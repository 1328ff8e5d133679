/*
 * Checks TExecutableImage, which finds where a PE or ELF image ends inside a file so that any
 * bytes after the image can be told apart from it. Fixture images are measured against what the
 * binary tools report: section ranges from objdump -h, the PE file alignment from objdump -p and
 * the ELF section header table from readelf -h. Little-endian ELF fixtures are also rewritten
 * big-endian. Damaged headers, both hand-made and random, must give either a failure with a
 * message or an end that lies within the file. ReadImageEnd is called both on a path and, through
 * ImageEndOf, on an in-memory QIODevice.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <functional>
#include <random>
#include <vector>

#include "platform/executable/ExecutableImage.h"
#include "support/TestSupport.h"

using Lumetra::Platform::TExecutableFormat;
using Lumetra::Platform::TExecutableImage;
using Lumetra::Platform::TImageEnd;
using namespace Lumetra::Tests;

namespace {

// The macro is joined to Name with no separator, so it has to carry its own trailing one.
QString Fixture(const QString& Name) { return QStringLiteral(LUMETRA_EXE_FIXTURE_DIR) + Name; }

// Bytes is taken by value because QBuffer wraps a non-const QByteArray; the buffer reads it in
// place.
TImageEnd ImageEndOf(QByteArray Bytes) {
  QBuffer buffer(&Bytes);
  buffer.open(QIODevice::ReadOnly);
  return TExecutableImage::ReadImageEnd(buffer);
}

QString WriteTempFile(const QByteArray& Bytes) {
  const QString path = NewTempDir(QStringLiteral("image")) + QStringLiteral("image");
  WriteFileBytes(path, Bytes);
  return path;
}

// Where a section's bytes lie in the file.
struct TSection {
  quint64 Offset;
  quint64 Size;
};

// The sections that occupy file space, as the binary tools list them.
std::vector<TSection> ListedSections(const QString& Objdump, const QString& Path) {
  // Matches one objdump -h row: index, name, size (capture 1), two addresses, file offset (capture
  // 2) and alignment as 2**n. The flags are on the following line.
  static const QRegularExpression row(QStringLiteral(
      R"(^\s*\d+\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)\s+2\*\*\d+\s*$)"));
  const QStringList lines =
      ToolOutput(Objdump, {QStringLiteral("-h"), Path}).split(QLatin1Char('\n'));
  std::vector<TSection> sections;
  // i + 1 stays below the size so that the flags line always exists; only sections flagged
  // CONTENTS take up file bytes.
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    const auto match = row.match(lines[i]);
    if (match.hasMatch() && lines[i + 1].contains(QStringLiteral("CONTENTS")))
      sections.push_back(
          {match.captured(2).toULongLong(nullptr, 16), match.captured(1).toULongLong(nullptr, 16)});
  }
  return sections;
}

// The furthest byte any listed section reaches; 0 when there are none.
quint64 ListedEnd(const std::vector<TSection>& Sections) {
  quint64 end = 0;
  for (const TSection& section : Sections) end = std::max(end, section.Offset + section.Size);
  return end;
}

// Finds Label, then whitespace and a number with an optional 0x. Base says how the digits are
// read: hex for FileAlignment, decimal for readelf's sizes and counts. When the label is missing,
// a failure is recorded and 0 is returned.
quint64 Field(const QString& Text, const QString& Label, int Base = 10) {
  const QRegularExpression pattern(QRegularExpression::escape(Label) +
                                   QStringLiteral(R"(\s+(?:0x)?([0-9a-fA-F]+))"));
  const auto match = pattern.match(Text);
  EXPECT_TRUE(match.hasMatch()) << Label.toStdString();
  return match.captured(1).toULongLong(nullptr, Base);
}

// Rewrites the headers of a little-endian ELF file in big-endian byte order, leaving every
// section's contents alone.
QByteArray ToBigEndianElf(QByteArray Bytes) {
  // Byte 4 of the ELF ident is the class; 2 means 64-bit.
  const bool is64 = Bytes[4] == 2;
  // Walks consecutive fields from At and reverses each in place; a reversed little-endian field is
  // its big-endian form.
  auto swap = [&](qsizetype At, const std::vector<int>& Widths) {
    for (const int width : Widths) {
      std::reverse(Bytes.begin() + At, Bytes.begin() + At + width);
      At += width;
    }
  };
  // Reads a little-endian field. Every offset and count is read here, before any bytes are
  // swapped.
  auto u = [&](qsizetype At, int Width) -> quint64 {
    const auto* p = reinterpret_cast<const uchar*>(Bytes.constData() + At);
    return Width == 2   ? qFromLittleEndian<quint16>(p)
           : Width == 4 ? qFromLittleEndian<quint32>(p)
                        : qFromLittleEndian<quint64>(p);
  };
  const int w = is64 ? 8 : 4;
  // The ELF header keeps the program and section header table offsets at 32 and 40 in 64-bit
  // files, and at 28 and 32 in 32-bit ones.
  const quint64 phoff = u(is64 ? 32 : 28, w), shoff = u(is64 ? 40 : 32, w);
  const quint64 phentsize = u(is64 ? 54 : 42, 2), phnum = u(is64 ? 56 : 44, 2);
  const quint64 shentsize = u(is64 ? 58 : 46, 2), shnum = u(is64 ? 60 : 48, 2);
  // Field widths of one program header: in ELF64 two 4-byte fields, then six 8-byte ones; in ELF32
  // eight 4-byte fields.
  const std::vector<int> program =
      is64 ? std::vector<int>{4, 4, 8, 8, 8, 8, 8, 8} : std::vector<int>(8, 4);
  // Field widths of one section header: in ELF64 the link and info fields are the only 4-byte ones
  // after the first two; in ELF32 all ten fields are 4 bytes.
  const std::vector<int> section =
      is64 ? std::vector<int>{4, 4, 8, 8, 8, 8, 4, 4, 8, 8} : std::vector<int>(10, 4);
  // Entry i starts at the table offset plus i times the entry size read from the header.
  for (quint64 i = 0; i < phnum; ++i) swap(qsizetype(phoff + i * phentsize), program);
  for (quint64 i = 0; i < shnum; ++i) swap(qsizetype(shoff + i * shentsize), section);
  // The ELF header past the ident, starting at the type field: type, machine, version, entry, both
  // table offsets, flags, then six 2-byte sizes and counts.
  swap(16, {2, 2, 4, w, w, w, 4, 2, 2, 2, 2, 2, 2});
  // Ident byte 5 set to 2 marks the file big-endian.
  Bytes[5] = 2;
  return Bytes;
}

}  // namespace

TEST(ExecutableImage, DetectsTheFormatByTheFirstBytes) {
  EXPECT_EQ(TExecutableImage::DetectFormat("MZ\x90\0"), TExecutableFormat::Pe);
  // The literal is split so that the \x7F escape stops there and does not take in the hex digit E
  // that follows.
  EXPECT_EQ(TExecutableImage::DetectFormat("\x7F"
                                           "ELF\x02"),
            TExecutableFormat::Elf);
  // Three bytes are too few to make up the ELF signature.
  EXPECT_EQ(TExecutableImage::DetectFormat("\x7F"
                                           "EL"),
            TExecutableFormat::Unknown);
  EXPECT_EQ(TExecutableImage::DetectFormat("PK\x03\x04"), TExecutableFormat::Unknown);
  EXPECT_EQ(TExecutableImage::DetectFormat(QByteArray()), TExecutableFormat::Unknown);
}

// A stripped PE has nothing after its last section, so its image ends at the file size.
TEST(ExecutableImage, StrippedPeImagesEndAtTheirFileSize) {
  const struct {
    const char* File;
    const char* Objdump;
    const char* Magic;
  } cases[] = {{"tiny-pe32plus.exe", LUMETRA_MINGW64_OBJDUMP, "(PE32+)"},
               {"tiny-pe32.exe", LUMETRA_MINGW32_OBJDUMP, "(PE32)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const QString path = Fixture(QString::fromLatin1(c.File));
    const TImageEnd image = TExecutableImage::ReadImageEnd(path);
    ASSERT_TRUE(image.Ok) << image.Error.toStdString();
    EXPECT_EQ(image.Format, TExecutableFormat::Pe);
    EXPECT_EQ(image.ImageEnd, QFileInfo(path).size());

    // The binary tools list each section's used size; its raw data is that size rounded up
    // to the file alignment.
    const QString headers =
        ToolOutput(QString::fromLatin1(c.Objdump), {QStringLiteral("-p"), path});
    EXPECT_TRUE(headers.contains(QLatin1String(c.Magic)));
    // FileAlignment, read as hex.
    const quint64 alignment = Field(headers, QStringLiteral("FileAlignment"), 16);
    ASSERT_GT(alignment, 0u);
    const quint64 listedEnd = ListedEnd(ListedSections(QString::fromLatin1(c.Objdump), path));
    // The last section's end rounded up to the alignment: for example, an end of 0x1234 with
    // alignment 0x200 gives (0x1234 + 0x1FF) / 0x200 = 10, times 0x200 = 0x1400.
    EXPECT_EQ(quint64(image.ImageEnd), (listedEnd + alignment - 1) / alignment * alignment);
  }
}

TEST(ExecutableImage, ElfImagesEndAfterTheirSectionHeaderTable) {
  const QString stripped = Fixture(QStringLiteral("tiny-elf-stripped"));
  const QString bare32 = Fixture(QStringLiteral("bare-elf32"));
  const QString dir = NewTempDir(QStringLiteral("elf"));
  // Big-endian copies, so both byte orders are read from files with the same layout.
  WriteFileBytes(dir + QStringLiteral("tiny-elf-be"), ToBigEndianElf(ReadFileBytes(stripped)));
  WriteFileBytes(dir + QStringLiteral("bare-elf32-be"), ToBigEndianElf(ReadFileBytes(bare32)));
  const struct {
    QString Path;
    const char* Class;
    const char* Data;
  } cases[] = {{Fixture(QStringLiteral("tiny-elf")), "ELF64", "little endian"},
               {stripped, "ELF64", "little endian"},
               {bare32, "ELF32", "little endian"},
               {dir + QStringLiteral("tiny-elf-be"), "ELF64", "big endian"},
               {dir + QStringLiteral("bare-elf32-be"), "ELF32", "big endian"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path.toStdString());
    const TImageEnd image = TExecutableImage::ReadImageEnd(c.Path);
    ASSERT_TRUE(image.Ok) << image.Error.toStdString();
    EXPECT_EQ(image.Format, TExecutableFormat::Elf);
    EXPECT_EQ(image.ImageEnd, QFileInfo(c.Path).size());

    const QString header =
        ToolOutput(QStringLiteral(LUMETRA_HOST_READELF), {QStringLiteral("-h"), c.Path});
    EXPECT_TRUE(header.contains(QLatin1String(c.Class)));
    EXPECT_TRUE(header.contains(QLatin1String(c.Data)));
    // For example, section headers starting at 12288, with 10 entries of 64 bytes each, end at
    // 12928.
    const quint64 tableEnd = Field(header, QStringLiteral("Start of section headers:")) +
                             Field(header, QStringLiteral("Size of section headers:")) *
                                 Field(header, QStringLiteral("Number of section headers:"));
    EXPECT_EQ(quint64(image.ImageEnd), tableEnd);
    const auto sections = ListedSections(QStringLiteral(LUMETRA_HOST_OBJDUMP), c.Path);
    EXPECT_FALSE(sections.empty());
    // The host objdump reads both byte orders. Every section's data must lie within the image.
    EXPECT_LE(ListedEnd(sections), quint64(image.ImageEnd));
  }
}

TEST(ExecutableImage, DataAfterTheImageIsNotPartOfIt) {
  for (const char* name : {"tiny-pe32plus.exe", "tiny-elf-stripped"}) {
    SCOPED_TRACE(name);
    const QByteArray bytes = ReadFileBytes(Fixture(QString::fromLatin1(name)));
    // 5000 bytes added at the end must not move the image end.
    const TImageEnd image = ImageEndOf(bytes + QByteArray(5000, 'x'));
    ASSERT_TRUE(image.Ok) << image.Error.toStdString();
    EXPECT_EQ(image.ImageEnd, bytes.size());
  }
}

namespace {

// Little-endian writers; every fixture damaged with them is little-endian.
void PutU16(QByteArray& Bytes, qsizetype At, quint16 Value) {
  qToLittleEndian(Value, Bytes.data() + At);
}
void PutU32(QByteArray& Bytes, qsizetype At, quint32 Value) {
  qToLittleEndian(Value, Bytes.data() + At);
}
void PutU64(QByteArray& Bytes, qsizetype At, quint64 Value) {
  qToLittleEndian(Value, Bytes.data() + At);
}
quint32 GetU32(const QByteArray& Bytes, qsizetype At) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(Bytes.constData() + At));
}
quint64 GetU64(const QByteArray& Bytes, qsizetype At) {
  return qFromLittleEndian<quint64>(reinterpret_cast<const uchar*>(Bytes.constData() + At));
}
// The 32-bit value at 60 gives the offset of the PE signature; the 4 added skips that signature to
// reach the COFF file header.
qsizetype PeFileHeader(const QByteArray& Bytes) { return qsizetype(GetU32(Bytes, 60)) + 4; }
// The section table follows the 20-byte file header and the optional header, whose size is stored
// 16 bytes into the file header.
qsizetype PeSectionTable(const QByteArray& Bytes) {
  const qsizetype header = PeFileHeader(Bytes);
  return header + 20 +
         qFromLittleEndian<quint16>(
             reinterpret_cast<const uchar*>(Bytes.constData() + header + 16));
}
// Offset of section 1 (the first real one) of an ELF64 file.
qsizetype ElfFirstSection(const QByteArray& Bytes) { return qsizetype(GetU64(Bytes, 40)) + 64; }

}  // namespace

// Each case damages one fixture in memory; reading it must fail and give a message.
TEST(ExecutableImage, CorruptHeadersGiveAFailure) {
  const struct {
    const char* Name;
    const char* Fixture;
    std::function<void(QByteArray&)> Damage;
  } cases[] = {
      {"PE truncated in its section data", "tiny-pe32plus.exe",
       [](QByteArray& b) { b.truncate(b.size() / 2); }},
      {"PE32 truncated in its section data", "tiny-pe32.exe",
       [](QByteArray& b) { b.truncate(b.size() - 1); }},
      {"PE shorter than a DOS header", "tiny-pe32plus.exe", [](QByteArray& b) { b.truncate(40); }},
      {"just MZ", "tiny-pe32plus.exe", [](QByteArray& b) { b.truncate(2); }},
      {"PE header offset past the end", "tiny-pe32plus.exe",
       [](QByteArray& b) { PutU32(b, 60, 0x7FFFFFF0); }},
      {"PE header offset of all ones", "tiny-pe32plus.exe",
       [](QByteArray& b) { PutU32(b, 60, 0xFFFFFFFF); }},
      {"PE header cut off", "tiny-pe32plus.exe",
       [](QByteArray& b) { b.truncate(PeFileHeader(b) + 10); }},
      {"PE signature missing", "tiny-pe32plus.exe",
       [](QByteArray& b) { b[PeFileHeader(b) - 4] = 'X'; }},
      {"huge section count", "tiny-pe32plus.exe",
       [](QByteArray& b) { PutU16(b, PeFileHeader(b) + 2, 0xFFFF); }},
      {"huge optional header", "tiny-pe32.exe",
       [](QByteArray& b) { PutU16(b, PeFileHeader(b) + 16, 0xFFFF); }},
      {"section table cut off", "tiny-pe32plus.exe",
       [](QByteArray& b) { b.truncate(PeSectionTable(b) + 60); }},
      {"section range past 32 bits", "tiny-pe32plus.exe",
       [](QByteArray& b) {
         // In a section entry, the raw data offset is at 20 and its size at 16. 0xFFFFFF00 + 0x200
         // = 0x100000100, a range end that needs more than 32 bits.
         PutU32(b, PeSectionTable(b) + 20, 0xFFFFFF00);
         PutU32(b, PeSectionTable(b) + 16, 0x200);
       }},
      {"section data past the end", "tiny-pe32.exe",
       [](QByteArray& b) { PutU32(b, PeSectionTable(b) + 16, 0x7FFFFFFF); }},
      {"ELF truncated", "tiny-elf-stripped", [](QByteArray& b) { b.truncate(b.size() / 2); }},
      {"ELF truncated before its section headers", "tiny-elf-stripped",
       [](QByteArray& b) { b.truncate(b.size() - 1); }},
      {"ELF32 truncated", "bare-elf32", [](QByteArray& b) { b.truncate(b.size() - 100); }},
      {"ELF shorter than its ident", "tiny-elf-stripped", [](QByteArray& b) { b.truncate(10); }},
      {"ELF shorter than its header", "tiny-elf-stripped", [](QByteArray& b) { b.truncate(40); }},
      {"unknown ELF class", "tiny-elf-stripped", [](QByteArray& b) { b[4] = 3; }},
      {"unknown ELF byte order", "tiny-elf-stripped", [](QByteArray& b) { b[5] = 0; }},
      {"section header offset near 2^64", "tiny-elf-stripped",
       [](QByteArray& b) { PutU64(b, 40, ~quint64(0) - 16); }},
      {"huge section count", "tiny-elf-stripped", [](QByteArray& b) { PutU16(b, 60, 0xFFFF); }},
      {"program headers past the end", "tiny-elf-stripped",
       [](QByteArray& b) { PutU64(b, 32, quint64(b.size()) - 8); }},
      {"program header entries too small", "tiny-elf-stripped",
       [](QByteArray& b) { PutU16(b, 54, 8); }},
      {"section header entries too small", "tiny-elf-stripped",
       [](QByteArray& b) { PutU16(b, 58, 8); }},
      {"section size overflowing", "tiny-elf-stripped",
       [](QByteArray& b) { PutU64(b, ElfFirstSection(b) + 32, ~quint64(0)); }},
      {"section data past the end", "tiny-elf-stripped",
       [](QByteArray& b) { PutU64(b, ElfFirstSection(b) + 24, quint64(b.size())); }},
      {"not an executable", "tiny-elf-stripped", [](QByteArray& b) { b = "just some text"; }},
      {"empty file", "tiny-elf-stripped", [](QByteArray& b) { b.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QByteArray bytes = ReadFileBytes(Fixture(QString::fromLatin1(c.Fixture)));
    c.Damage(bytes);
    const TImageEnd image = ImageEndOf(bytes);
    // On failure the message shows the end that was read and the buffer size.
    EXPECT_FALSE(image.Ok) << "image end " << image.ImageEnd << " of " << bytes.size() << " bytes";
    EXPECT_FALSE(image.Error.isEmpty());
  }
}

// With no sections there is no section data, so the image is taken to end at 0 and the headers are
// not counted.
TEST(ExecutableImage, PeWithoutSectionsEndsAtZero) {
  QByteArray bytes = ReadFileBytes(Fixture(QStringLiteral("tiny-pe32.exe")));
  // The section count is the 16-bit value 2 bytes into the file header.
  PutU16(bytes, PeFileHeader(bytes) + 2, 0);
  const TImageEnd image = ImageEndOf(bytes);
  ASSERT_TRUE(image.Ok) << image.Error.toStdString();
  EXPECT_EQ(image.ImageEnd, 0);
}

TEST(ExecutableImage, DamagedHeadersNeverReachOutsideTheFile) {
  // A fixed seed, so every run damages the same bytes.
  std::mt19937 random(20261016);
  for (const char* name :
       {"tiny-pe32plus.exe", "tiny-pe32.exe", "tiny-elf-stripped", "bare-elf32"}) {
    SCOPED_TRACE(name);
    const QByteArray original = ReadFileBytes(Fixture(QString::fromLatin1(name)));
    // Damage the headers and tables: the first kilobyte and the ELF section header table.
    const bool elf = original.startsWith(
        "\x7F"
        "ELF");
    // The ELF section header table starts at the offset stored at 40 in ELF64 files or at 32 in
    // ELF32 files; PE files leave this at 0.
    const qsizetype tableStart =
        elf ? qsizetype(original[4] == 2 ? GetU64(original, 40) : GetU32(original, 32)) : 0;
    int readable = 0, refused = 0;
    // 3000 rounds, each changing 1 to 8 random bytes of a fresh copy.
    for (int round = 0; round < 3000; ++round) {
      QByteArray bytes = original;
      const int flips = 1 + int(random() % 8);
      for (int i = 0; i < flips; ++i) {
        const bool inTable = elf && random() % 2 == 0;
        const qsizetype at =
            inTable ? tableStart + qsizetype(random() % quint32(original.size() - tableStart))
                    : qsizetype(random() % 1024);
        bytes[at] = char(random());
      }
      // Every tenth round also cuts the file to a random length shorter than its current size.
      if (round % 10 == 0) bytes.truncate(qsizetype(random() % quint32(bytes.size())));
      const TImageEnd image = ImageEndOf(bytes);
      (image.Ok ? readable : refused)++;
      if (image.Ok) {
        EXPECT_GE(image.ImageEnd, 0);
        // A readable result must still end within the damaged bytes.
        EXPECT_LE(image.ImageEnd, bytes.size());
      } else {
        EXPECT_FALSE(image.Error.isEmpty());
      }
    }
    // The damage must reach both outcomes, or it tests nothing.
    EXPECT_GT(readable, 0);
    EXPECT_GT(refused, 0);
  }
}

TEST(ExecutableImage, AFileThatCannotBeOpenedIsAFailure) {
  const TImageEnd image =
      TExecutableImage::ReadImageEnd(NewTempDir() + QStringLiteral("missing.exe"));
  EXPECT_FALSE(image.Ok);
  // The message names the file that could not be opened.
  EXPECT_TRUE(image.Error.contains(QStringLiteral("missing.exe")));
}

TEST(ExecutableImage, ElfCountsKeptInSectionZeroAreRead) {
  // Files with very many sections or segments keep the real counts in the first section header.
  const QByteArray original = ReadFileBytes(Fixture(QStringLiteral("tiny-elf-stripped")));
  QByteArray bytes = original;
  // Section zero's header is the first entry of the section header table.
  const qsizetype sectionZero = qsizetype(GetU64(bytes, 40));
  const quint16 sections =
      qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData() + 60));
  const quint16 segments =
      qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData() + 56));
  // A section count of 0 in the header means the real one is in section zero's size field at 32; a
  // segment count of 0xFFFF means it is in section zero's info field at 44.
  PutU16(bytes, 60, 0);
  PutU64(bytes, sectionZero + 32, sections);
  PutU16(bytes, 56, 0xFFFF);
  PutU32(bytes, sectionZero + 44, segments);
  const TImageEnd image = ImageEndOf(bytes);
  ASSERT_TRUE(image.Ok) << image.Error.toStdString();
  // With the counts read from section zero, the file still ends at its table.
  EXPECT_EQ(image.ImageEnd, bytes.size());
  // readelf prints "0 (n)" for a count it takes from section zero, which shows the edited file is
  // well formed.
  EXPECT_TRUE(
      ToolOutput(QStringLiteral(LUMETRA_HOST_READELF), {QStringLiteral("-h"), WriteTempFile(bytes)})
          .contains(QStringLiteral("Number of section headers:         0 (%1)").arg(sections)));

  // A count there that runs past the end of the file is refused.
  PutU64(bytes, sectionZero + 32, 0xFFFFFFFFFFull);
  // 0xFFFFFFFFFF entries times the entry size runs far past the end of the file.
  EXPECT_FALSE(ImageEndOf(bytes).Ok);
}
