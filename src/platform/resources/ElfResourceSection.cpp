#include "platform/resources/ElfResourceSection.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/executable/ByteFields.h"
#include "platform/executable/ExecutableImage.h"

namespace Lumetra::Platform {

namespace {

constexpr quint32 SectionTypeNull = 0;
constexpr quint32 SectionTypeNoBits = 8;
constexpr quint64 SectionFlagAlloc = 0x2;
constexpr quint16 ExtendedIndex = 0xFFFF;  // e_phnum and e_shstrndx kept in section 0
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
struct TElfLayout {
  bool Is64 = false;
  bool Big = false;
  quint64 HeaderSize = 0;
  TRange ProgramTable;
  quint64 SectionOffset = 0;
  quint64 SectionEntrySize = 0;
  std::vector<TElfSection> Sections;
  std::vector<TRange> Segments;  // file ranges of the segments that occupy file space
  size_t Resource = 0;           // index of the .rsrc section

  TRange SectionTable() const {
    return {SectionOffset, SectionOffset + Sections.size() * SectionEntrySize};
  }
  quint64 WordSize() const { return Is64 ? 8 : 4; }
  quint64 LargestOffset() const { return Is64 ? ~quint64(0) : 0xFFFFFFFFu; }
  quint64 Word(const TByteFields& Fields, size_t At64, size_t At32) const {
    return Is64 ? Fields.U64(At64) : Fields.U32(At32);
  }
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

bool ParseLayout(const QByteArray& File, TElfLayout& Layout, QString& Error) {
  const quint64 size = static_cast<quint64>(File.size());
  const char* data = File.constData();
  if (TExecutableImage::DetectFormat(File) != TExecutableFormat::Elf)
    return Fail(Error, QStringLiteral("the file is not an ELF executable"));
  if (size < 16) return Fail(Error, QStringLiteral("the file is too short for an ELF header"));
  const int elfClass = data[4];
  const int byteOrder = data[5];
  if (elfClass != 1 && elfClass != 2)
    return Fail(Error, QStringLiteral("unknown ELF class %1").arg(elfClass));
  if (byteOrder != 1 && byteOrder != 2)
    return Fail(Error, QStringLiteral("unknown ELF byte order %1").arg(byteOrder));
  Layout.Is64 = elfClass == 2;
  Layout.Big = byteOrder == 2;
  const bool is64 = Layout.Is64;
  Layout.HeaderSize = is64 ? 64 : 52;
  if (size < Layout.HeaderSize)
    return Fail(Error, QStringLiteral("the file is too short for an ELF header"));

  const TByteFields header(data, Layout.Big);
  const quint64 programOffset = Layout.Word(header, 32, 28);
  Layout.SectionOffset = Layout.Word(header, 40, 32);
  const quint64 programEntrySize = header.U16(is64 ? 54 : 42);
  quint64 programCount = header.U16(is64 ? 56 : 44);
  Layout.SectionEntrySize = header.U16(is64 ? 58 : 46);
  quint64 sectionCount = header.U16(is64 ? 60 : 48);
  quint64 namesIndex = header.U16(is64 ? 62 : 50);
  const quint64 programEntryUsed = is64 ? 56 : 32;
  const quint64 sectionEntryUsed = is64 ? 64 : 40;

  if (Layout.SectionOffset == 0)
    return Fail(Error, QStringLiteral("the file has no section header table, so no .rsrc section"));
  if (Layout.SectionEntrySize < sectionEntryUsed)
    return Fail(Error, QStringLiteral("section header entries of %1 bytes are too small")
                           .arg(Layout.SectionEntrySize));
  if (!Contains(size, Layout.SectionOffset, sectionEntryUsed))
    return Fail(Error, QStringLiteral("the section header table lies beyond the end of the file"));
  // With very many sections or segments the real counts are kept in section 0.
  const TByteFields first(data + Layout.SectionOffset, Layout.Big);
  if (sectionCount == 0) sectionCount = Layout.Word(first, 32, 20);
  if (programCount == ExtendedIndex) programCount = first.U32(is64 ? 44 : 28);
  if (namesIndex == ExtendedIndex) namesIndex = first.U32(is64 ? 40 : 24);
  if (!TableInFile(size, Layout.SectionOffset, sectionCount, Layout.SectionEntrySize))
    return Fail(Error, QStringLiteral(
                           "the section header table (%1 entries) lies beyond the end of the file")
                           .arg(sectionCount));

  Layout.Sections.resize(static_cast<size_t>(sectionCount));
  for (size_t i = 0; i < Layout.Sections.size(); ++i) {
    const TByteFields entry(data + Layout.SectionEntryAt(i), Layout.Big);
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

  if (programCount > 0) {
    if (programEntrySize < programEntryUsed)
      return Fail(
          Error,
          QStringLiteral("program header entries of %1 bytes are too small").arg(programEntrySize));
    if (!TableInFile(size, programOffset, programCount, programEntrySize))
      return Fail(
          Error,
          QStringLiteral("the program header table (%1 entries) lies beyond the end of the file")
              .arg(programCount));
    Layout.ProgramTable = {programOffset, programOffset + programCount * programEntrySize};
    for (quint64 i = 0; i < programCount; ++i) {
      const TByteFields entry(data + programOffset + i * programEntrySize, Layout.Big);
      const quint64 offset = Layout.Word(entry, 8, 4);
      const quint64 fileSize = Layout.Word(entry, 32, 16);
      if (fileSize == 0) continue;
      if (!Contains(size, offset, fileSize))
        return Fail(Error, QStringLiteral("segment %1 lies beyond the end of the file").arg(i));
      Layout.Segments.push_back({offset, offset + fileSize});
    }
  }

  if (namesIndex >= sectionCount)
    return Fail(Error,
                QStringLiteral("the section name table index %1 is out of range").arg(namesIndex));
  const TElfSection& names = Layout.Sections[static_cast<size_t>(namesIndex)];
  if (!names.HoldsData())
    return Fail(Error, QStringLiteral("the section name table holds no data"));
  bool found = false;
  for (size_t i = 0; i < Layout.Sections.size(); ++i) {
    const quint64 name = Layout.Sections[i].Name;
    if (name >= names.Size || names.Size - name < sizeof ResourceSectionName ||
        std::memcmp(data + names.Offset + name, ResourceSectionName, sizeof ResourceSectionName) !=
            0)
      continue;
    if (found) return Fail(Error, QStringLiteral("the file has more than one .rsrc section"));
    found = true;
    Layout.Resource = i;
  }
  if (!found) return Fail(Error, QStringLiteral("the file has no .rsrc section"));
  if (Layout.Resource == namesIndex)
    return Fail(Error, QStringLiteral("the .rsrc section is the section name table"));
  if (!Layout.Sections[Layout.Resource].HoldsData())
    return Fail(Error, QStringLiteral("the .rsrc section holds no bytes in the file"));
  return true;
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
  if (place.Overlaps({0, Layout.HeaderSize}))
    return QStringLiteral("the .rsrc section overlaps the ELF header");
  if (place.Overlaps(Layout.ProgramTable))
    return QStringLiteral("the .rsrc section overlaps the program header table");
  if (place.Overlaps(Layout.SectionTable()))
    return QStringLiteral("the .rsrc section overlaps the section header table");
  for (size_t i = 0; i < Layout.Sections.size(); ++i)
    if (i != Layout.Resource && Layout.Sections[i].HasFileBytes() &&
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
  quint64 end = std::max(Layout.HeaderSize, Layout.ProgramTable.End);
  for (const TRange& segment : Layout.Segments) end = std::max(end, segment.End);
  for (const TElfSection& section : Layout.Sections)
    if (section.HasFileBytes() && (section.Flags & SectionFlagAlloc))
      end = std::max(end, section.Range().End);
  return end;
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

  const TElfSection& resource = layout.Sections[layout.Resource];
  const TRange old = resource.Range();
  const quint64 newSize = static_cast<quint64>(Section.size());
  const QByteArray attached = File.mid(static_cast<qsizetype>(imageEnd));
  quint64 sectionTable = layout.SectionOffset;
  QByteArray result;

  if (FixedEnd(layout) <= old.Start) {
    // Only unloaded sections and the section header table follow: the new bytes take the old
    // place and what follows moves by the difference, rounded so that it keeps its alignment.
    const qint64 delta = static_cast<qint64>(newSize) - static_cast<qint64>(resource.Size);
    const bool following = imageEnd > old.End;
    auto moves = [&](size_t Index) {
      const TElfSection& section = layout.Sections[Index];
      return Index != layout.Resource && section.Type != SectionTypeNull &&
             section.Offset >= old.End && section.Offset <= imageEnd;
    };
    // The first of the following data moves to the first place after the new bytes that keeps
    // the alignment of all of it, so that replacing the bytes by the old ones restores the file.
    quint64 align = 1;
    quint64 firstFollowing = imageEnd;
    if (following) {
      for (size_t i = 0; i < layout.Sections.size(); ++i) {
        if (!moves(i) || !layout.Sections[i].HasFileBytes()) continue;
        const quint64 sectionAlign = UsableAlignment(layout.Sections[i].Align);
        if (sectionAlign == 0)
          return Fail(Error, QStringLiteral("section %1 has an alignment of %2 that cannot be kept")
                                 .arg(i)
                                 .arg(layout.Sections[i].Align));
        align = std::max(align, sectionAlign);
        firstFollowing = std::min(firstFollowing, layout.Sections[i].Offset);
      }
      if (sectionTable >= old.End) {
        align = std::max(align, layout.WordSize());
        firstFollowing = std::min(firstFollowing, sectionTable);
      }
    }
    const qint64 gap = static_cast<qint64>(firstFollowing - old.End);
    const qint64 shift = following ? RoundUp(delta - gap, align) : delta;
    const quint64 newImageEnd = following ? imageEnd + shift : old.Start + newSize;
    if (newImageEnd > layout.LargestOffset())
      return Fail(Error,
                  QStringLiteral("the new .rsrc section does not fit into a 32-bit ELF file"));

    result.reserve(static_cast<qsizetype>(newImageEnd + attached.size()));
    result.append(File.left(static_cast<qsizetype>(old.Start)));
    result.append(Section);
    if (following) {
      // The gap before the following data grows by zeros or loses some of its own bytes.
      const qint64 grow = shift - delta;
      const quint64 from = old.End + static_cast<quint64>(std::max<qint64>(0, -grow));
      result.append(QByteArray(static_cast<qsizetype>(std::max<qint64>(0, grow)), '\0'));
      result.append(
          File.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(imageEnd - from)));
    }
    result.append(attached);

    if (sectionTable >= old.End) sectionTable += shift;
    for (size_t i = 0; i < layout.Sections.size(); ++i)
      if (moves(i))
        layout.PutWord(result, sectionTable + i * layout.SectionEntrySize, 24, 16,
                       layout.Sections[i].Offset + shift);
    layout.PutWord(result, sectionTable + layout.Resource * layout.SectionEntrySize, 32, 20,
                   newSize);
  } else {
    // Loaded data follows the old bytes: the new section goes after all other data, the section
    // header table after it. The old bytes stay where they were, unused.
    quint64 dataEnd = FixedEnd(layout);
    for (size_t i = 0; i < layout.Sections.size(); ++i)
      if (i != layout.Resource && layout.Sections[i].HasFileBytes())
        dataEnd = std::max(dataEnd, layout.Sections[i].Range().End);
    const quint64 align = UsableAlignment(resource.Align);
    if (align == 0)
      return Fail(Error,
                  QStringLiteral("the .rsrc section has an alignment of %1 that cannot be kept")
                      .arg(resource.Align));
    const quint64 start = RoundUp(static_cast<qint64>(dataEnd), align);
    const quint64 tableSize = layout.SectionTable().End - layout.SectionTable().Start;
    sectionTable = RoundUp(static_cast<qint64>(start + newSize), layout.WordSize());
    if (sectionTable + tableSize > layout.LargestOffset())
      return Fail(Error,
                  QStringLiteral("the new .rsrc section does not fit into a 32-bit ELF file"));

    result.reserve(static_cast<qsizetype>(sectionTable + tableSize + attached.size()));
    result.append(File.left(static_cast<qsizetype>(dataEnd)));
    result.append(QByteArray(static_cast<qsizetype>(start - dataEnd), '\0'));
    result.append(Section);
    result.append(QByteArray(static_cast<qsizetype>(sectionTable - start - newSize), '\0'));
    result.append(
        File.mid(static_cast<qsizetype>(layout.SectionOffset), static_cast<qsizetype>(tableSize)));
    result.append(attached);

    const quint64 entry = sectionTable + layout.Resource * layout.SectionEntrySize;
    layout.PutWord(result, entry, 24, 16, start);
    layout.PutWord(result, entry, 32, 20, newSize);
  }
  layout.PutWord(result, 0, 40, 32, sectionTable);

  // The rebuilt headers must describe the file exactly as the readers of the image end and of
  // the section see it.
  if (!CheckReplaced(*this, File, Section, result, Error)) return false;
  Result = result;
  return true;
}

}  // namespace Lumetra::Platform
