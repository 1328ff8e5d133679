/*
 * Tests TElfResourceSection's Read and Replace on the real stub programs and on small ELF files
 * built in memory. Each check writes bytes to a temporary file, runs readelf on it and compares
 * section ranges before and after a replace. ExpectReplaced is the main check: sections other than
 * .rsrc (and .bss/.tbss) keep their bytes, .rsrc holds the new bytes, Read gives them back with
 * base 0, and TExecutableImage::ReadImageEnd puts the image end where any attached bytes begin.
 * TSyntheticElf builds files of either class and byte order with .rsrc after, before or inside the
 * loaded segment. The broken-file and random-damage tests patch header fields of the default
 * 64-bit little-endian build or of the placeholder stub.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <functional>
#include <map>
#include <random>

#include "StubPaths.h"
#include "StubResourceTree.h"
#include "platform/executable/ExecutableImage.h"
#include "platform/resources/ElfResourceSection.h"
#include "support/TestSupport.h"

using Lumetra::Platform::TElfResourceSection;
using Lumetra::Platform::TExecutableImage;
using namespace Lumetra::Tests;

namespace {

// The owner's execute bit is set so that the same file can be run by ExpectRuns as well as read by
// readelf; `Name` lets callers keep two files apart by name.
QString WriteProgram(const QByteArray& Bytes, const QString& Name = QStringLiteral("program")) {
  const QString path = NewTempDir(QStringLiteral("elf")) + Name;
  WriteFileBytes(path, Bytes);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

// Taken by value because QBuffer needs a non-const array; when reading fails, the failure is
// recorded and whatever ImageEnd holds is still returned.
qint64 ImageEndOf(QByteArray Bytes) {
  QBuffer buffer(&Bytes);
  buffer.open(QIODevice::ReadOnly);
  const auto end = TExecutableImage::ReadImageEnd(buffer);
  EXPECT_TRUE(end.Ok) << end.Error.toStdString();
  return end.ImageEnd;
}

// The file ranges of the sections as readelf lists them, by name.
std::map<QString, std::pair<quint64, quint64>> ListedSections(const QString& Path) {
  // Captures the name, then skips the type and address columns and keeps the hex offset and size
  // of each "[ n]" row; lines without a bracketed index do not match. Static, so it is compiled
  // once; a repeated name keeps its last row.
  static const QRegularExpression row(
      QStringLiteral(R"(^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+([0-9a-f]+)\s+([0-9a-f]+))"));
  std::map<QString, std::pair<quint64, quint64>> sections;
  for (const QString& line :
       RunProgram(QStringLiteral(LUMETRA_HOST_READELF), {QStringLiteral("-SW"), Path})
           .Out.split(QLatin1Char('\n'))) {
    const auto match = row.match(line);
    if (match.hasMatch())
      sections[match.captured(1)] = {match.captured(2).toULongLong(nullptr, 16),
                                     match.captured(3).toULongLong(nullptr, 16)};
  }
  return sections;
}

// readelf reads every header of the file without a complaint.
void ExpectHeadersSane(const QString& Path) {
  // -h, -l and -S print the file, program and section headers and -W keeps rows unwrapped; a
  // non-zero exit, anything on standard error or any "warning" in the output fails.
  const TProgramRun run =
      RunProgram(QStringLiteral(LUMETRA_HOST_READELF), {QStringLiteral("-hlSW"), Path});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
  EXPECT_FALSE(run.Out.contains(QStringLiteral("Warning"), Qt::CaseInsensitive))
      << run.Out.toStdString();
}

// `Edited` keeps every section but .rsrc byte for byte, holds `Section` as its .rsrc, and ends
// its image at its end or where `Attached` begins.
void ExpectReplaced(const QByteArray& Original, const QByteArray& Edited, const QByteArray& Section,
                    const QByteArray& Attached = {}) {
  const QString before = WriteProgram(Original, QStringLiteral("before"));
  const QString after = WriteProgram(Edited, QStringLiteral("after"));
  ExpectHeadersSane(after);
  const auto oldSections = ListedSections(before);
  const auto newSections = ListedSections(after);
  // Sizes of the name maps, so this compares the number of distinct section names.
  ASSERT_EQ(oldSections.size(), newSections.size());
  for (const auto& [name, range] : oldSections) {
    ASSERT_TRUE(newSections.count(name)) << name.toStdString();
    const auto& [offset, size] = newSections.at(name);
    // .rsrc is looked up at its new offset, since the replace may move it.
    if (name == QStringLiteral(".rsrc")) {
      EXPECT_EQ(Edited.mid(offset, size), Section);
      EXPECT_EQ(size, quint64(Section.size()));
    } else if (name != QStringLiteral(".bss") && name != QStringLiteral(".tbss")) {
      EXPECT_EQ(Edited.mid(offset, size), Original.mid(range.first, range.second))
          << name.toStdString();
    }
  }
  QByteArray readBack;
  // Starts at 1 so that a Read that leaves `base` alone cannot pass the check for 0.
  quint32 base = 1;
  QString error;
  EXPECT_TRUE(TElfResourceSection().Read(Edited, readBack, base, error)) << error.toStdString();
  EXPECT_EQ(readBack, Section);
  EXPECT_EQ(base, 0u);
  // With nothing attached this requires the image to end exactly at the end of the file.
  EXPECT_EQ(ImageEndOf(Edited), Edited.size() - Attached.size());
  EXPECT_TRUE(Edited.endsWith(Attached));
}

// On failure the expectation is recorded and the caller gets whatever Replace left in `result`,
// which starts empty.
QByteArray Replaced(const QByteArray& File, const QByteArray& Section) {
  QByteArray result;
  QString error;
  EXPECT_TRUE(TElfResourceSection().Replace(File, Section, result, error)) << error.toStdString();
  return result;
}

// The program is run with no arguments and must exit with 0.
void ExpectRuns(const QByteArray& Program) {
  const TProgramRun run = RunProgram(WriteProgram(Program), {});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
}

// New sections of the sizes that matter: larger by an unaligned amount, smaller, empty.
std::vector<QByteArray> NewSections(const QByteArray& Current) {
  // 4097 is one byte past 4096, so the growth is not a multiple of any power-of-two alignment up
  // to 4096; the smaller one for a 100-byte section is 100 / 2 + 3 = 53 bytes.
  QByteArray larger = Current + QByteArray(4097, '\x5A');
  return {larger, Current.left(Current.size() / 2 + 3), QByteArray()};
}

// Only the bytes are returned; the base Read reports is dropped here.
QByteArray ReadSection(const QByteArray& File) {
  QByteArray section;
  quint32 base = 0;
  QString error;
  EXPECT_TRUE(TElfResourceSection().Read(File, section, base, error)) << error.toStdString();
  return section;
}

// A small ELF file of either class and byte order: one loaded segment holding .text, the
// unloaded sections .rsrc and .extra (8-byte aligned) and the section name table.
struct TSyntheticElf {
  enum class TPlace { AfterLoad, BeforeLoad, InsideLoad };
  bool Is64 = true;
  bool Big = false;
  TPlace Place = TPlace::AfterLoad;
  QByteArray ResourceName = ".rsrc";
  quint64 ResourceFlags = 0;
  QByteArray Resource = QByteArray(100, 'R');

  // Filled by Build: where the tables are.
  quint64 SectionTable = 0;
  // Header entry size, 64 for 64-bit and 40 for 32-bit, reused by Field after Build.
  quint64 EntrySize = 0;

  // Must be called before Field, since it sets SectionTable and EntrySize.
  QByteArray Build() {
    const quint64 headerSize = Is64 ? 64 : 52;
    const quint64 programEntry = Is64 ? 56 : 32;
    EntrySize = Is64 ? 64 : 40;
    auto alignUp = [](quint64 Value, quint64 Align) { return (Value + Align - 1) / Align * Align; };
    const QByteArray text(32, '\x90');
    const QByteArray extra("extra-section");
    // The explicit lengths are needed because the literals start with a NUL; index 0 is the empty
    // name, ".text" sits at 1 and the resource name at 7, so for ".rsrc" nameExtra is 13 and
    // nameNames 20.
    const QByteArray names =
        QByteArray("\0.text\0", 7) + ResourceName + QByteArray("\0.extra\0.shstrtab\0", 18);
    const quint32 nameText = 1, nameResource = 7,
                  nameExtra = nameResource + ResourceName.size() + 1, nameNames = nameExtra + 7;

    // Text goes right after the headers, aligned to 16: 64 + 56 = 120 becomes 128 for 64-bit, and
    // 52 + 32 = 84 becomes 96 for 32-bit.
    quint64 textAt = alignUp(headerSize + programEntry, 16), loadAt = 0, resourceAt = 0,
            loadEnd = 0;
    // BeforeLoad puts .rsrc right after the program header and starts the segment and .text at
    // 0x1000; AfterLoad ends the segment where .rsrc begins; InsideLoad stretches the segment over
    // .rsrc.
    switch (Place) {
      case TPlace::BeforeLoad:
        resourceAt = headerSize + programEntry;
        textAt = loadAt = 0x1000;
        loadEnd = textAt + text.size();
        break;
      case TPlace::AfterLoad:
        loadEnd = resourceAt = textAt + text.size();
        break;
      case TPlace::InsideLoad:
        resourceAt = textAt + text.size();
        loadEnd = resourceAt + Resource.size();
        break;
    }
    // E.g. 64-bit AfterLoad: .text 128..160, .rsrc 160..260, .extra at 264, names at 277 for 30
    // bytes, section table at 312 and a file of 312 + 5 * 64 = 632 bytes.
    const quint64 extraAt = alignUp(std::max(loadEnd, resourceAt + Resource.size()), 8);
    const quint64 namesAt = extraAt + extra.size();
    SectionTable = alignUp(namesAt + names.size(), Is64 ? 8 : 4);
    // Five entries; entry 0 stays all zero as the null section.
    QByteArray file(SectionTable + 5 * EntrySize, '\0');

    // Writes the low `Width` bytes of Value in the file's byte order; any other width writes
    // nothing.
    auto put = [&](quint64 At, quint64 Value, int Width) {
      uchar* to = reinterpret_cast<uchar*>(file.data()) + At;
      if (Width == 2) Big ? qToBigEndian<quint16>(Value, to) : qToLittleEndian<quint16>(Value, to);
      if (Width == 4) Big ? qToBigEndian<quint32>(Value, to) : qToLittleEndian<quint32>(Value, to);
      if (Width == 8) Big ? qToBigEndian<quint64>(Value, to) : qToLittleEndian<quint64>(Value, to);
    };
    const int word = Is64 ? 8 : 4;
    file.replace(0, 4,
                 "\x7F"
                 "ELF");
    // e_ident class (1 = 32-bit, 2 = 64-bit), data encoding (1 = little, 2 = big) and version.
    file[4] = Is64 ? 2 : 1;
    file[5] = Big ? 2 : 1;
    file[6] = 1;
    put(16, 2, 2);  // executable
    // Machine EM_X86_64, EM_386, EM_PPC64 or EM_PPC, so class and byte order match a real
    // architecture.
    put(18, Is64 ? (Big ? 21 : 62) : (Big ? 20 : 3), 2);
    put(20, 1, 4);
    put(24, 0x400000 + textAt, word);
    put(Is64 ? 32 : 28, headerSize, word);
    put(Is64 ? 40 : 32, SectionTable, word);
    // Header size, program entry size, one program header, section entry size, five sections, and
    // section 4 as the name table.
    put(Is64 ? 52 : 40, headerSize, 2);
    put(Is64 ? 54 : 42, programEntry, 2);
    put(Is64 ? 56 : 44, 1, 2);
    put(Is64 ? 58 : 46, EntrySize, 2);
    put(Is64 ? 60 : 48, 5, 2);
    put(Is64 ? 62 : 50, 4, 2);

    const quint64 program = headerSize;
    // PT_LOAD; the flags word 5 (read and execute) sits at offset 4 in 64-bit entries but 24 in
    // 32-bit ones.
    put(program, 1, 4);  // loaded
    put(program + (Is64 ? 4 : 24), 5, 4);
    put(program + (Is64 ? 8 : 4), loadAt, word);
    // Virtual and physical address are 0x400000 plus the file offset, so offset and address agree
    // modulo the 0x1000 alignment.
    put(program + (Is64 ? 16 : 8), 0x400000 + loadAt, word);
    put(program + (Is64 ? 24 : 12), 0x400000 + loadAt, word);
    put(program + (Is64 ? 32 : 16), loadEnd - loadAt, word);
    put(program + (Is64 ? 40 : 20), loadEnd - loadAt, word);
    put(program + (Is64 ? 48 : 28), 0x1000, word);

    file.replace(textAt, text.size(), text);
    file.replace(resourceAt, Resource.size(), Resource);
    file.replace(extraAt, extra.size(), extra);
    file.replace(namesAt, names.size(), names);

    auto section = [&](int Index, quint32 Name, quint32 Type, quint64 Flags, quint64 Address,
                       quint64 Offset, quint64 Size, quint64 Align) {
      const quint64 at = SectionTable + Index * EntrySize;
      put(at, Name, 4);
      put(at + 4, Type, 4);
      put(at + 8, Flags, word);
      put(at + (Is64 ? 16 : 12), Address, word);
      put(at + (Is64 ? 24 : 16), Offset, word);
      put(at + (Is64 ? 32 : 20), Size, word);
      put(at + (Is64 ? 48 : 32), Align, word);
    };
    // .text is PROGBITS with flags 6 (alloc and exec) at the address its offset has inside the
    // segment; .rsrc takes ResourceFlags, 0 by default, so it is not loaded; section 4 is a string
    // table (type 3).
    section(1, nameText, 1, 6, 0x400000 + textAt, textAt, text.size(), 16);
    section(2, nameResource, 1, ResourceFlags, 0, resourceAt, Resource.size(), 1);
    section(3, nameExtra, 1, 0, 0, extraAt, extra.size(), 8);
    section(4, nameNames, 3, 0, 0, namesAt, names.size(), 1);
    return file;
  }

  // Offset of a field of section `Index`'s header (64-bit / 32-bit positions).
  quint64 Field(int Index, int At64, int At32) const {
    // E.g. the 64-bit offset field of section 3 in the default build: 312 + 3 * 64 + 24 = 528.
    return SectionTable + Index * EntrySize + (Is64 ? At64 : At32);
  }
};

// Always little-endian, so it is only applied to layouts built with Big false or to the
// placeholder stub.
void PutField(QByteArray& File, quint64 At, quint64 Value, int Width) {
  uchar* to = reinterpret_cast<uchar*>(File.data()) + At;
  if (Width == 2) qToLittleEndian<quint16>(Value, to);
  if (Width == 4) qToLittleEndian<quint32>(Value, to);
  if (Width == 8) qToLittleEndian<quint64>(Value, to);
}

QByteArray Placeholder() { return ReadFileBytes(QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH)); }

}  // namespace

TEST(ElfResourceSection, TheStubCarriesTheCompiledResourceTree) {
  const QByteArray compiled = ReadFileBytes(QStringLiteral(LUMETRA_STUB_RSRC_PATH));
  ASSERT_FALSE(compiled.isEmpty());
  for (const QString& path :
       {QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH), QStringLiteral(LUMETRA_ELF32_STUB)}) {
    QByteArray section;
    // Starts at 7 so Read must actually set the base to 0.
    quint32 base = 7;
    QString error;
    ASSERT_TRUE(TElfResourceSection().Read(ReadFileBytes(path), section, base, error))
        << error.toStdString();
    EXPECT_EQ(base, 0u);
    EXPECT_EQ(section, compiled) << path.toStdString();
  }
  // The three levels, read by hand: the version block and the main icon with its nine images.
  std::vector<TResourceLeaf> leaves;
  // Types #3, #14 and #16 are icon images, the icon group and the version block; leaves are
  // compared in the order ReadResourceLeaves gives them, each with language 1033.
  ASSERT_TRUE(ReadResourceLeaves(ReadSection(Placeholder()), 0, leaves));
  std::vector<std::pair<QString, QString>> keys;
  for (const TResourceLeaf& leaf : leaves) {
    EXPECT_EQ(leaf.Language, 1033u);
    keys.emplace_back(leaf.Type, leaf.Name);
  }
  std::vector<std::pair<QString, QString>> expected;
  for (int id = 1; id <= 9; ++id)
    expected.emplace_back(QStringLiteral("#3"), QStringLiteral("#%1").arg(id));
  expected.emplace_back(QStringLiteral("#14"), QStringLiteral("MAINICON"));
  expected.emplace_back(QStringLiteral("#16"), QStringLiteral("#1"));
  EXPECT_EQ(keys, expected);
}

TEST(ElfResourceSection, ReplacedStubsStillRunAndEndWhereTheirFileEnds) {
  for (const QString& path :
       {QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH), QStringLiteral(LUMETRA_ELF32_STUB)}) {
    SCOPED_TRACE(path.toStdString());
    const QByteArray stub = ReadFileBytes(path);
    // A kernel without 32-bit support cannot run the 32-bit program; the other checks still hold.
    const bool runs = RunProgram(WriteProgram(stub), {}).ExitCode == 0;
    if (path == QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH)) {
      EXPECT_TRUE(runs);
    }
    for (const QByteArray& section : NewSections(ReadSection(stub))) {
      SCOPED_TRACE(section.size());
      const QByteArray edited = Replaced(stub, section);
      ExpectReplaced(stub, edited, section);
      if (runs) ExpectRuns(edited);
      // Putting the old bytes back restores the file.
      EXPECT_EQ(Replaced(edited, ReadSection(stub)), stub);
    }
    // The same bytes give the same file.
    EXPECT_EQ(Replaced(stub, ReadSection(stub)), stub);
  }
}

TEST(ElfResourceSection, BytesAfterTheImageFollowTheNewImage) {
  const QByteArray stub = Placeholder();
  // The attached bytes start with a zip local header signature; the original passed to
  // ExpectReplaced is the stub without them, so section ranges are compared against the plain
  // stub.
  const QByteArray attached = QByteArray("PK\x03\x04") + QByteArray(3000, '\x11');
  for (const QByteArray& section : NewSections(ReadSection(stub))) {
    const QByteArray edited = Replaced(stub + attached, section);
    ExpectReplaced(stub, edited, section, attached);
    ExpectRuns(edited);
  }
}

TEST(ElfResourceSection, EveryClassAndByteOrderAndPlace) {
  using TPlace = TSyntheticElf::TPlace;
  // Eight layouts; InsideLoad is left out because its .rsrc is refused for replacing.
  for (const bool is64 : {true, false})
    for (const bool big : {false, true})
      for (const TPlace place : {TPlace::AfterLoad, TPlace::BeforeLoad}) {
        SCOPED_TRACE(testing::Message()
                     << "64-bit " << is64 << " big-endian " << big << " place " << int(place));
        TSyntheticElf layout;
        layout.Is64 = is64;
        layout.Big = big;
        layout.Place = place;
        const QByteArray file = layout.Build();
        ExpectHeadersSane(WriteProgram(file));
        EXPECT_EQ(ReadSection(file), layout.Resource);
        for (const QByteArray& section : NewSections(layout.Resource)) {
          const QByteArray edited = Replaced(file, section);
          ExpectReplaced(file, edited, section);
          // A second edit works on the result of the first.
          ExpectReplaced(file, Replaced(edited, layout.Resource + "x"), layout.Resource + "x");
        }
        if (place == TPlace::AfterLoad) {
          // Only AfterLoad is expected to give back the identical file when the same bytes are put
          // in.
          EXPECT_EQ(Replaced(file, layout.Resource), file);
        }
      }
}

// An empty section after .rsrc stays outside the new bytes whatever their size, and the result
// takes the next edit: one right at the end of .rsrc before a gap to the next data (moved by
// the shift alone it would land inside a grown .rsrc), and one beyond the last data when
// loaded data follows .rsrc (the new bytes, which go after the data, would cover it).
TEST(ElfResourceSection, AnEmptySectionAfterTheResourcesStaysOutsideThem) {
  using TPlace = TSyntheticElf::TPlace;
  for (const TPlace place : {TPlace::AfterLoad, TPlace::BeforeLoad}) {
    TSyntheticElf layout;
    layout.Place = place;
    QByteArray file = layout.Build();
    const auto sections = ListedSections(WriteProgram(file));
    // AfterLoad places the empty .extra at 260, where .rsrc ends, 4 bytes before .extra's old data
    // at 264; BeforeLoad places it at the section table, past all data.
    const quint64 emptyAt =
        place == TPlace::AfterLoad
            ? sections.at(QStringLiteral(".rsrc")).first + layout.Resource.size()
            : layout.SectionTable;
    // Width 8 at 64-bit positions, matching the default 64-bit little-endian layout.
    PutField(file, layout.Field(3, 24, 16), emptyAt, 8);
    PutField(file, layout.Field(3, 32, 20), 0, 8);
    // -50 shrinks the 100-byte section to 50 bytes; the others grow it by 1, 20 and 4097.
    for (const qsizetype grow : {1, 20, 4097, -50}) {
      SCOPED_TRACE(testing::Message() << "place " << int(place) << " grow " << grow);
      const QByteArray section = grow > 0 ? layout.Resource + QByteArray(grow, '\x5A')
                                          : layout.Resource.left(layout.Resource.size() + grow);
      const QByteArray edited = Replaced(file, section);
      ExpectReplaced(file, edited, section);
      const auto placed = ListedSections(WriteProgram(edited, QStringLiteral("edited")));
      const quint64 empty = placed.at(QStringLiteral(".extra")).first;
      const quint64 start = placed.at(QStringLiteral(".rsrc")).first;
      // The empty section must start before the new .rsrc or at or after its end, never inside it.
      EXPECT_TRUE(empty <= start || empty >= start + quint64(section.size())) << empty;
      // Putting the original 100 bytes back into the edited file must again match the original's
      // sections.
      ExpectReplaced(file, Replaced(edited, layout.Resource), layout.Resource);
    }
  }
}

TEST(ElfResourceSection, RefusesBrokenAndHostileFiles) {
  TSyntheticElf layout;
  const QByteArray good = layout.Build();
  const quint64 end = good.size();
  struct TCase {
    const char* Name;
    std::function<QByteArray()> Make;
    // When true, Read must succeed; Replace is expected to fail in every case.
    bool Readable;  // the section can be read but not replaced
  };
  // Copies the good file and patches it, so each case starts from the same bytes.
  auto with = [&](std::function<void(QByteArray&)> Change) {
    return [=] {
      QByteArray file = good;
      Change(file);
      return file;
    };
  };
  // Builds a fresh layout instead, for changes that need a different file layout.
  auto built = [](std::function<void(TSyntheticElf&)> Change) {
    return [=] {
      TSyntheticElf other;
      Change(other);
      return other.Build();
    };
  };
  // Patches use 64-bit little-endian positions: 32 is the program header offset, 40 the section
  // header offset, 58 the entry size, 60 the section count and 62 the name table index; 64 + 32 is
  // the loaded segment's file size.
  const std::vector<TCase> cases = {
      {"empty file", [] { return QByteArray(); }, false},
      {"a PE file", [&] { return ReadFileBytes(QStringLiteral(LUMETRA_PE64_TEST_STUB_PATH)); },
       false},
      {"unknown class", with([](QByteArray& F) { F[4] = 3; }), false},
      {"unknown byte order", with([](QByteArray& F) { F[5] = 0; }), false},
      {"no .rsrc section", built([](TSyntheticElf& S) { S.ResourceName = ".rsrd"; }), false},
      {"truncated ELF header", [&] { return good.left(40); }, false},
      {"truncated section header table", [&] { return good.left(end - 10); }, false},
      {"no section header table", with([](QByteArray& F) { PutField(F, 40, 0, 8); }), false},
      {"section header table past the end",
       with([&](QByteArray& F) { PutField(F, 40, end + 8, 8); }), false},
      {"section header table offset overflows",
       with([](QByteArray& F) { PutField(F, 40, ~quint64(15), 8); }), false},
      {"section header entries too small", with([](QByteArray& F) { PutField(F, 58, 16, 2); }),
       false},
      {"section count kept in section 0 is huge", with([&](QByteArray& F) {
         // A count of 0 sends a reader to section 0's size field for the real count, set here to 2
         // to the 40th.
         PutField(F, 60, 0, 2);
         PutField(F, layout.Field(0, 32, 20), quint64(1) << 40, 8);
       }),
       false},
      {"name table index out of range", with([](QByteArray& F) { PutField(F, 62, 9, 2); }), false},
      {".rsrc offset past the end",
       with([&](QByteArray& F) { PutField(F, layout.Field(2, 24, 16), end + 1, 8); }), false},
      {".rsrc size overflows",
       with([&](QByteArray& F) { PutField(F, layout.Field(2, 32, 20), ~quint64(0), 8); }), false},
      {"another section past the end",
       with([&](QByteArray& F) { PutField(F, layout.Field(3, 32, 20), end, 8); }), false},
      {".rsrc name past the name table",
       with([&](QByteArray& F) { PutField(F, layout.Field(2, 0, 0), 0xFFFFFFF0u, 4); }), false},
      {"two .rsrc sections", with([&](QByteArray& F) { PutField(F, layout.Field(3, 0, 0), 7, 4); }),
       false},
      {".rsrc without file bytes",
       with([&](QByteArray& F) { PutField(F, layout.Field(2, 4, 4), 8, 4); }), false},
      {"program header table past the end", with([&](QByteArray& F) { PutField(F, 32, end, 8); }),
       false},
      {"segment past the end",
       with([](QByteArray& F) { PutField(F, 64 + 32, ~quint64(0) / 2, 8); }), false},
      {".rsrc inside the loaded segment",
       built([](TSyntheticElf& S) { S.Place = TSyntheticElf::TPlace::InsideLoad; }), true},
      {".rsrc loaded with the program", built([](TSyntheticElf& S) { S.ResourceFlags = 2; }), true},
      {".rsrc overlapping another section", with([&](QByteArray& F) {
         // The new size runs .rsrc 4 bytes into the "extra-section" bytes.
         PutField(F, layout.Field(2, 32, 20),
                  good.indexOf("extra-section") + 4 - good.indexOf(layout.Resource), 8);
       }),
       true},
      // An empty section strictly inside .rsrc would keep its place inside the new bytes, and
      // lie beyond the end of a file whose .rsrc then shrinks.
      {"an empty section inside .rsrc", with([&](QByteArray& F) {
         // .extra becomes an empty section starting 50 bytes into .rsrc.
         PutField(F, layout.Field(3, 24, 16), good.indexOf(layout.Resource) + 50, 8);
         PutField(F, layout.Field(3, 32, 20), 0, 8);
       }),
       true},
  };
  // For each case the error must be empty exactly when Read succeeds, and a failed Replace must
  // set an error and leave `result` as it was.
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    const QByteArray file = test.Make();
    QByteArray section;
    quint32 base = 0;
    QString error;
    EXPECT_EQ(TElfResourceSection().Read(file, section, base, error), test.Readable)
        << error.toStdString();
    EXPECT_EQ(error.isEmpty(), test.Readable);
    QByteArray result("untouched");
    error.clear();
    EXPECT_FALSE(TElfResourceSection().Replace(file, QByteArray(500, 'n'), result, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(result, QByteArray("untouched"));
  }
}

TEST(ElfResourceSection, RandomDamageToTheHeadersNeverLeadsOutOfTheFile) {
  const QByteArray stub = Placeholder();
  // Reads the section header offset as a 64-bit little-endian field at 40, so the placeholder must
  // be such a file.
  const quint64 sectionTable = qFromLittleEndian<quint64>(stub.constData() + 40);
  // A fixed seed makes every run damage the same bytes.
  std::mt19937 random(20261216);
  const TElfResourceSection elf;
  int replaced = 0;
  for (int round = 0; round < 3000; ++round) {
    QByteArray file = stub;
    const int changes = 1 + int(random() % 4);
    // One change in three lands in the first 128 bytes, the rest anywhere from the section header
    // table to the end of the file.
    for (int i = 0; i < changes; ++i) {
      // The ELF header, the program header table or the section header table.
      const quint64 at = random() % 3 == 0 ? random() % 64 + random() % 2 * 64
                                           : sectionTable + random() % (file.size() - sectionTable);
      // The clamp keeps a position of 64 to 127 inside a file shorter than that.
      file[qsizetype(std::min<quint64>(at, file.size() - 1))] = char(random());
    }
    QByteArray section, result;
    quint32 base = 0;
    QString error;
    // Read only has to return; its result is not checked.
    elf.Read(file, section, base, error);
    if (elf.Replace(file, QByteArray(1000, 'r'), result, error)) {
      ++replaced;
      EXPECT_EQ(ImageEndOf(result), result.size());
    }
  }
  // At least one damaged file must still be replaceable, so the end check is not skipped every
  // round.
  EXPECT_GT(replaced, 0);
}
