#include "platform/resources/ElfResourceSection.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/executable/ByteFields.h"
#include "platform/executable/ElfHeader.h"
#include "platform/executable/ExecutableImage.h"

namespace Lumetra::Platform {

namespace {

constexpr quint32 SectionTypeNull = 0;
constexpr quint32 SectionTypeNoBits = 8;
constexpr quint64 SectionFlagAlloc = 0x2;
constexpr quint64 LargestAlignment = quint64(1) << 16;
constexpr char ResourceSectionName[] = ".rsrc";

struct TRange {
  quint64 Start = 0;
  quint64 End = 0;
  bool Overlaps(const TRange& Other) const { return Start < Other.End && Other.Start < End; }
};

struct TElfSection {
  quint32 Name = 0;
  quint32 Type = 0;
  quint64 Flags = 0;
  quint64 Offset = 0;
  quint64 Size = 0;
  quint64 Align = 0;
  bool HoldsData() const { return Type != SectionTypeNull && Type != SectionTypeNoBits; }
  bool HasFileBytes() const { return HoldsData() && Size > 0; }
  // Only for sections whose bytes were checked to lie inside the file.
  TRange Range() const { return {Offset, Offset + Size}; }
};

// The headers of an ELF file, every table and data range checked to lie inside the file.
struct TElfLayout : TElfHeader {
  TRange ProgramTable;
  std::vector<TElfSection> Sections;
  std::vector<TRange> Segments;  // file ranges of the segments that occupy file space
  size_t Resource = 0;           // index of the .rsrc section

  TRange SectionTable() const {
    return {SectionOffset, SectionOffset + Sections.size() * SectionEntrySize};
  }
  quint64 WordSize() const { return Is64 ? 8 : 4; }
  quint64 LargestOffset() const { return Is64 ? ~quint64(0) : 0xFFFFFFFFu; }
  void PutWord(QByteArray& File, quint64 At, size_t At64, size_t At32, quint64 Value) const {
    if (Is64)
      TByteFields::PutU64(File.data() + At, At64, Value, Big);
    else
      TByteFields::PutU32(File.data() + At, At32, static_cast<quint32>(Value), Big);
  }
  quint64 SectionEntryAt(size_t Index) const { return SectionOffset + Index * SectionEntrySize; }
};

bool Fail(QString& Error, const QString& Why) {
  Error = Why;
  return false;
}

bool Contains(quint64 FileSize, quint64 Offset, quint64 Length) {
  return Offset <= FileSize && Length <= FileSize - Offset;
}

bool TableInFile(quint64 FileSize, quint64 Offset, quint64 Count, quint64 EntrySize) {
  quint64 length = 0;
  return !__builtin_mul_overflow(Count, EntrySize, &length) && Contains(FileSize, Offset, length);
}

// The ELF header, with what it leaves to the first section taken from there; the section
// header table must lie inside the file.
bool ReadHeader(const QByteArray& File, TElfLayout& Layout, QString& Error) {
  const quint64 size = static_cast<quint64>(File.size());
  const char* data = File.constData();
  if (TExecutableImage::DetectFormat(File) != TExecutableFormat::Elf)
    return Fail(Error, QStringLiteral("the file is not an ELF executable"));
  if (size < TElfHeader::IdentSize)
    return Fail(Error, QStringLiteral("the file is too short for an ELF header"));
  if (!Layout.ReadIdent(data, Error)) return false;
  if (size < Layout.HeaderSize())
    return Fail(Error, QStringLiteral("the file is too short for an ELF header"));
  Layout.ReadFields(data);

  if (Layout.SectionOffset == 0)
    return Fail(Error, QStringLiteral("the file has no section header table, so no .rsrc section"));
  if (Layout.SectionEntrySize < Layout.SectionEntryUsed())
    return Fail(Error, QStringLiteral("section header entries of %1 bytes are too small")
                           .arg(Layout.SectionEntrySize));
  if (!Contains(size, Layout.SectionOffset, Layout.SectionEntryUsed()))
    return Fail(Error, QStringLiteral("the section header table lies beyond the end of the file"));
  Layout.TakeFirstSection(data + Layout.SectionOffset);
  if (!TableInFile(size, Layout.SectionOffset, Layout.SectionCount, Layout.SectionEntrySize))
    return Fail(Error, QStringLiteral(
                           "the section header table (%1 entries) lies beyond the end of the file")
                           .arg(Layout.SectionCount));
  return true;
}

// The section header table; every section that holds data must lie inside the file.
bool ReadSections(const QByteArray& File, TElfLayout& Layout, QString& Error) {
  const quint64 size = static_cast<quint64>(File.size());
  Layout.Sections.resize(static_cast<size_t>(Layout.SectionCount));
  for (size_t i = 0; i < Layout.Sections.size(); ++i) {
    const TByteFields entry(File.constData() + Layout.SectionEntryAt(i), Layout.Big);
    TElfSection& section = Layout.Sections[i];
    section.Name = entry.U32(0);
    section.Type = entry.U32(4);
    section.Flags = Layout.Word(entry, 8, 8);
    section.Offset = Layout.Word(entry, 24, 16);
    section.Size = Layout.Word(entry, 32, 20);
    section.Align = Layout.Word(entry, 48, 32);
    if (section.HoldsData() && !Contains(size, section.Offset, section.Size))
      return Fail(Error, QStringLiteral("section %1 lies beyond the end of the file").arg(i));
  }
  return true;
}

// The program header table and the file ranges of the segments, which must lie inside the
// file.
bool ReadSegments(const QByteArray& File, TElfLayout& Layout, QString& Error) {
  const quint64 size = static_cast<quint64>(File.size());
  const quint64 offset = Layout.ProgramOffset;
  const quint64 count = Layout.ProgramCount;
  const quint64 entrySize = Layout.ProgramEntrySize;
  if (count == 0) return true;
  if (entrySize < Layout.ProgramEntryUsed())
    return Fail(Error,
                QStringLiteral("program header entries of %1 bytes are too small").arg(entrySize));
  if (!TableInFile(size, offset, count, entrySize))
    return Fail(Error, QStringLiteral(
                           "the program header table (%1 entries) lies beyond the end of the file")
                           .arg(count));
  Layout.ProgramTable = {offset, offset + count * entrySize};
  for (quint64 i = 0; i < count; ++i) {
    const TByteFields entry(File.constData() + offset + i * entrySize, Layout.Big);
    const quint64 start = Layout.Word(entry, 8, 4);
    const quint64 fileSize = Layout.Word(entry, 32, 16);
    if (fileSize == 0) continue;
    if (!Contains(size, start, fileSize))
      return Fail(Error, QStringLiteral("segment %1 lies beyond the end of the file").arg(i));
    Layout.Segments.push_back({start, start + fileSize});
  }
  return true;
}

// The one section named .rsrc, found through the section name table; it must hold bytes.
bool FindResource(const QByteArray& File, TElfLayout& Layout, QString& Error) {
  if (Layout.NamesIndex >= Layout.SectionCount)
    return Fail(
        Error,
        QStringLiteral("the section name table index %1 is out of range").arg(Layout.NamesIndex));
  const TElfSection& names = Layout.Sections[static_cast<size_t>(Layout.NamesIndex)];
  if (!names.HoldsData())
    return Fail(Error, QStringLiteral("the section name table holds no data"));
  bool found = false;
  for (size_t i = 0; i < Layout.Sections.size(); ++i) {
    const quint64 name = Layout.Sections[i].Name;
    if (name >= names.Size || names.Size - name < sizeof ResourceSectionName ||
        std::memcmp(File.constData() + names.Offset + name, ResourceSectionName,
                    sizeof ResourceSectionName) != 0)
      continue;
    if (found) return Fail(Error, QStringLiteral("the file has more than one .rsrc section"));
    found = true;
    Layout.Resource = i;
  }
  if (!found) return Fail(Error, QStringLiteral("the file has no .rsrc section"));
  if (Layout.Resource == Layout.NamesIndex)
    return Fail(Error, QStringLiteral("the .rsrc section is the section name table"));
  if (!Layout.Sections[Layout.Resource].HoldsData())
    return Fail(Error, QStringLiteral("the .rsrc section holds no bytes in the file"));
  return true;
}

bool ParseLayout(const QByteArray& File, TElfLayout& Layout, QString& Error) {
  return ReadHeader(File, Layout, Error) && ReadSections(File, Layout, Error) &&
         ReadSegments(File, Layout, Error) && FindResource(File, Layout, Error);
}

// Why the .rsrc section cannot be moved, or empty.
QString WhyNotReplaceable(const TElfLayout& Layout) {
  const TElfSection& resource = Layout.Sections[Layout.Resource];
  if (resource.Flags & SectionFlagAlloc)
    return QStringLiteral("the .rsrc section is loaded with the program");
  // An empty section overlaps what it lies strictly inside.
  const TRange place = resource.Range();
  for (const TRange& segment : Layout.Segments)
    if (place.Overlaps(segment))
      return QStringLiteral("the .rsrc section lies inside a segment of the program");
  if (place.Overlaps({0, Layout.HeaderSize()}))
    return QStringLiteral("the .rsrc section overlaps the ELF header");
  if (place.Overlaps(Layout.ProgramTable))
    return QStringLiteral("the .rsrc section overlaps the program header table");
  if (place.Overlaps(Layout.SectionTable()))
    return QStringLiteral("the .rsrc section overlaps the section header table");
  // An empty section too: inside the new bytes its place would mean nothing, and beyond the
  // end of a file whose .rsrc shrinks.
  for (size_t i = 0; i < Layout.Sections.size(); ++i)
    if (i != Layout.Resource && Layout.Sections[i].HoldsData() &&
        place.Overlaps(Layout.Sections[i].Range()))
      return QStringLiteral("the .rsrc section overlaps section %1").arg(i);
  return {};
}

// A power of two from a section's sh_addralign (0 and 1 mean none), or 0 when it is not one
// that a file layout can keep.
quint64 UsableAlignment(quint64 Align) {
  if (Align <= 1) return 1;
  if (Align > LargestAlignment || (Align & (Align - 1)) != 0) return 0;
  return Align;
}

// The smallest multiple of `Align` that is not below `Value`.
qint64 RoundUp(qint64 Value, quint64 Align) {
  const qint64 align = static_cast<qint64>(Align);
  if (Value >= 0) return (Value + align - 1) / align * align;
  return -((-Value) / align * align);
}

// The end of everything that must stay where it is: the headers, the segments and the loaded
// sections.
quint64 FixedEnd(const TElfLayout& Layout) {
  quint64 end = std::max(Layout.HeaderSize(), Layout.ProgramTable.End);
  for (const TRange& segment : Layout.Segments) end = std::max(end, segment.End);
  for (const TElfSection& section : Layout.Sections)
    if (section.HasFileBytes() && (section.Flags & SectionFlagAlloc))
      end = std::max(end, section.Range().End);
  return end;
}

// Whether section `Index` lies after the old .rsrc bytes (ending at `OldEnd`) inside the image,
// and so moves with the data that follows them.
bool Follows(const TElfLayout& Layout, size_t Index, quint64 OldEnd, quint64 ImageEnd) {
  const TElfSection& section = Layout.Sections[Index];
  return Index != Layout.Resource && section.Type != SectionTypeNull && section.Offset >= OldEnd &&
         section.Offset <= ImageEnd;
}

// The alignment that all the data following the old .rsrc bytes keeps (its sections' and the
// section header table's), and where the first of it begins.
bool FollowingData(const TElfLayout& Layout, quint64 OldEnd, quint64 ImageEnd, quint64& Align,
                   quint64& First, QString& Error) {
  Align = 1;
  First = ImageEnd;
  for (size_t i = 0; i < Layout.Sections.size(); ++i) {
    const TElfSection& section = Layout.Sections[i];
    if (!Follows(Layout, i, OldEnd, ImageEnd) || !section.HasFileBytes()) continue;
    const quint64 sectionAlign = UsableAlignment(section.Align);
    if (sectionAlign == 0)
      return Fail(Error, QStringLiteral("section %1 has an alignment of %2 that cannot be kept")
                             .arg(i)
                             .arg(section.Align));
    Align = std::max(Align, sectionAlign);
    First = std::min(First, section.Offset);
  }
  if (Layout.SectionOffset >= OldEnd) {
    Align = std::max(Align, Layout.WordSize());
    First = std::min(First, Layout.SectionOffset);
  }
  return true;
}

// Only unloaded sections and the section header table follow the old .rsrc bytes: the new
// bytes take the old place and what follows moves by the difference, rounded so that it keeps
// its alignment. `SectionTable` receives the new place of the section header table.
bool ReplaceInPlace(const QByteArray& File, const QByteArray& Section, const TElfLayout& Layout,
                    quint64 ImageEnd, QByteArray& Result, quint64& SectionTable, QString& Error) {
  const TElfSection& resource = Layout.Sections[Layout.Resource];
  const TRange old = resource.Range();
  const quint64 newSize = static_cast<quint64>(Section.size());
  const qint64 delta = static_cast<qint64>(newSize) - static_cast<qint64>(resource.Size);
  const bool following = ImageEnd > old.End;
  // The first of the following data moves to the first place after the new bytes that keeps
  // the alignment of all of it, so that replacing the bytes by the old ones restores the file.
  quint64 align = 1;
  quint64 firstFollowing = ImageEnd;
  if (following && !FollowingData(Layout, old.End, ImageEnd, align, firstFollowing, Error))
    return false;
  const qint64 gap = static_cast<qint64>(firstFollowing - old.End);
  const qint64 shift = following ? RoundUp(delta - gap, align) : delta;
  const quint64 newImageEnd = following ? ImageEnd + shift : old.Start + newSize;
  if (newImageEnd > Layout.LargestOffset())
    return Fail(Error, QStringLiteral("the new .rsrc section does not fit into a 32-bit ELF file"));

  const QByteArray attached = File.mid(static_cast<qsizetype>(ImageEnd));
  Result.reserve(static_cast<qsizetype>(newImageEnd + attached.size()));
  Result.append(File.left(static_cast<qsizetype>(old.Start)));
  Result.append(Section);
  if (following) {
    // The gap before the following data grows by zeros or loses some of its own bytes.
    const qint64 grow = shift - delta;
    const quint64 from = old.End + static_cast<quint64>(std::max<qint64>(0, -grow));
    Result.append(QByteArray(static_cast<qsizetype>(std::max<qint64>(0, grow)), '\0'));
    Result.append(File.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(ImageEnd - from)));
  }
  Result.append(attached);

  SectionTable = Layout.SectionOffset;
  if (SectionTable >= old.End) SectionTable += shift;
  // An empty section in the gap before the following data (one right at the old end, say)
  // keeps its place after the new bytes: where the gap loses bytes, moving it by the shift
  // alone would put it inside them.
  const quint64 newEnd = old.Start + newSize;
  for (size_t i = 0; i < Layout.Sections.size(); ++i)
    if (Follows(Layout, i, old.End, ImageEnd))
      Layout.PutWord(Result, SectionTable + i * Layout.SectionEntrySize, 24, 16,
                     std::max(Layout.Sections[i].Offset + shift, newEnd));
  Layout.PutWord(Result, SectionTable + Layout.Resource * Layout.SectionEntrySize, 32, 20, newSize);
  return true;
}

// Loaded data follows the old .rsrc bytes: the new section goes after all other data, the
// section header table after it. The old bytes stay where they were, unused. `SectionTable`
// receives the new place of the section header table.
bool PlaceAfterData(const QByteArray& File, const QByteArray& Section, const TElfLayout& Layout,
                    quint64 ImageEnd, QByteArray& Result, quint64& SectionTable, QString& Error) {
  const TElfSection& resource = Layout.Sections[Layout.Resource];
  const quint64 newSize = static_cast<quint64>(Section.size());
  // After every section, the empty ones too: the new bytes must not cover a section's place.
  quint64 dataEnd = FixedEnd(Layout);
  for (size_t i = 0; i < Layout.Sections.size(); ++i)
    if (i != Layout.Resource && Layout.Sections[i].HoldsData())
      dataEnd = std::max(dataEnd, Layout.Sections[i].Range().End);
  const quint64 align = UsableAlignment(resource.Align);
  if (align == 0)
    return Fail(Error,
                QStringLiteral("the .rsrc section has an alignment of %1 that cannot be kept")
                    .arg(resource.Align));
  const quint64 start = RoundUp(static_cast<qint64>(dataEnd), align);
  const quint64 tableSize = Layout.SectionTable().End - Layout.SectionTable().Start;
  SectionTable = RoundUp(static_cast<qint64>(start + newSize), Layout.WordSize());
  if (SectionTable + tableSize > Layout.LargestOffset())
    return Fail(Error, QStringLiteral("the new .rsrc section does not fit into a 32-bit ELF file"));

  const QByteArray attached = File.mid(static_cast<qsizetype>(ImageEnd));
  Result.reserve(static_cast<qsizetype>(SectionTable + tableSize + attached.size()));
  Result.append(File.left(static_cast<qsizetype>(dataEnd)));
  Result.append(QByteArray(static_cast<qsizetype>(start - dataEnd), '\0'));
  Result.append(Section);
  Result.append(QByteArray(static_cast<qsizetype>(SectionTable - start - newSize), '\0'));
  Result.append(
      File.mid(static_cast<qsizetype>(Layout.SectionOffset), static_cast<qsizetype>(tableSize)));
  Result.append(attached);

  const quint64 entry = SectionTable + Layout.Resource * Layout.SectionEntrySize;
  Layout.PutWord(Result, entry, 24, 16, start);
  Layout.PutWord(Result, entry, 32, 20, newSize);
  return true;
}

}  // namespace

bool TElfResourceSection::Read(const QByteArray& File, QByteArray& Section, quint32& Base,
                               QString& Error) const {
  TElfLayout layout;
  if (!ParseLayout(File, layout, Error)) return false;
  const TElfSection& resource = layout.Sections[layout.Resource];
  Section =
      File.mid(static_cast<qsizetype>(resource.Offset), static_cast<qsizetype>(resource.Size));
  Base = 0;
  return true;
}

bool TElfResourceSection::Replace(const QByteArray& File, const QByteArray& Section,
                                  QByteArray& Result, QString& Error) const {
  TElfLayout layout;
  if (!ParseLayout(File, layout, Error)) return false;
  if (const QString why = WhyNotReplaceable(layout); !why.isEmpty()) return Fail(Error, why);
  quint64 imageEnd = 0;
  if (!ImageEndOf(File, imageEnd, Error)) return false;

  QByteArray result;
  quint64 sectionTable = 0;
  const bool inPlace = FixedEnd(layout) <= layout.Sections[layout.Resource].Offset;
  const bool placed =
      inPlace ? ReplaceInPlace(File, Section, layout, imageEnd, result, sectionTable, Error)
              : PlaceAfterData(File, Section, layout, imageEnd, result, sectionTable, Error);
  if (!placed) return false;
  layout.PutWord(result, 0, 40, 32, sectionTable);

  // The rebuilt headers must describe the file exactly as the readers of the image end and of
  // the section see it.
  if (!CheckReplaced(*this, File, Section, result, Error)) return false;
  Result = result;
  return true;
}

}  // namespace Lumetra::Platform
