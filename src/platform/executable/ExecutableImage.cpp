/*
 * Finds where the image that an executable's headers describe ends, and reads the layout of PE
 * headers. Every read goes through TBoundedReader, which refuses any range not wholly inside the
 * device. Table sizes are computed with overflow checks before any entry is read. ReadImageEnd
 * detects the format from the first bytes. For PE it takes the largest section data end; for ELF,
 * TElfImageExtent grows an end over the header, tables, segments and sections. Each failure
 * carries the format and a reason in TImageEnd.
 */
#include "platform/executable/ExecutableImage.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/executable/ByteFields.h"
#include "platform/executable/ElfHeader.h"

namespace Lumetra::Platform {

namespace {

// Reads byte ranges of a device, refusing every range that does not lie wholly inside it.
class TBoundedReader {
 public:
  // A negative size counts as zero, so only an empty read at offset 0 can pass.
  explicit TBoundedReader(QIODevice& Device)
      : FDevice(Device), FSize(std::max<qint64>(0, Device.size())) {}

  quint64 Size() const { return static_cast<quint64>(FSize); }

  bool Contains(quint64 Offset, quint64 Length) const {
    // Compared without computing Offset + Length, which could wrap: with 100 bytes, offset 96
    // length 4 passes, offset 98 length 4 fails since 4 > 2.
    return Offset <= Size() && Length <= Size() - Offset;
  }

  // Exactly `Length` bytes from `Offset`, or false.
  bool ReadAt(quint64 Offset, quint64 Length, char* Out) {
    if (!Contains(Offset, Length)) return false;
    if (!FDevice.seek(static_cast<qint64>(Offset))) return false;
    quint64 done = 0;
    // QIODevice::read may return fewer bytes than asked, so this loops; zero or a negative count
    // means the end or an error and fails the whole read.
    while (done < Length) {
      const qint64 got = FDevice.read(Out + done, static_cast<qint64>(Length - done));
      if (got <= 0) return false;
      done += static_cast<quint64>(got);
    }
    return true;
  }

 private:
  QIODevice& FDevice;
  qint64 FSize;
};

bool AddOverflows(quint64 A, quint64 B, quint64& Sum) { return __builtin_add_overflow(A, B, &Sum); }

// The end of a table of `Count` entries of `EntrySize` bytes at `Offset`, false on overflow.
bool TableEnd(quint64 Offset, quint64 Count, quint64 EntrySize, quint64& End) {
  quint64 length = 0;
  // Count 3 of 40 bytes at offset 100 ends at 220; a product or sum that wraps 64 bits returns
  // false instead.
  return !__builtin_mul_overflow(Count, EntrySize, &length) && !AddOverflows(Offset, length, End);
}

// Calls `Visit` with the first `UsedSize` bytes of every entry of a table that is known to lie
// inside the file. Entries are read in blocks, so a large table costs few reads.
bool ForEachEntry(TBoundedReader& Reader, quint64 Offset, quint64 Count, quint64 EntrySize,
                  const std::function<bool(const char*)>& Visit) {
  constexpr quint64 BlockBytes = 64 * 1024;
  // Entries per 64 KiB block, at least one for entries larger than a block: 40-byte entries give
  // 1638 per block. Callers pass an entry size no smaller than the bytes they use, so it is never
  // zero here.
  const quint64 perBlock = std::max<quint64>(1, BlockBytes / EntrySize);
  std::vector<char> block;
  for (quint64 first = 0; first < Count; first += perBlock) {
    const quint64 n = std::min(perBlock, Count - first);
    block.resize(static_cast<size_t>(n * EntrySize));
    // Cannot wrap, since the caller checked that the whole table ends inside the file.
    if (!Reader.ReadAt(Offset + first * EntrySize, n * EntrySize, block.data())) return false;
    for (quint64 i = 0; i < n; ++i)
      if (!Visit(block.data() + i * EntrySize)) return false;
  }
  return true;
}

TImageEnd Failure(TExecutableFormat Format, const QString& Why) {
  TImageEnd result;
  result.Format = Format;
  result.Error = Why;
  return result;
}

TImageEnd Success(TExecutableFormat Format, quint64 End) {
  TImageEnd result;
  result.Ok = true;
  result.Format = Format;
  result.ImageEnd = static_cast<qint64>(End);
  return result;
}

QString Truncated(quint64 End, quint64 Size) {
  return QStringLiteral(
             "the image is truncated: its data ends at byte %1 but the file has %2 bytes")
      .arg(End)
      .arg(Size);
}

// The DOS header, the file header and the section table of a PE image; the optional header is
// only located. False with `Error` when a part lies outside the file.
bool ReadPeLayout(TBoundedReader& Reader, TPeHeaders& Headers, QString& Error) {
  constexpr quint64 LfanewAt = 60;
  constexpr quint64 SignatureSize = 4;
  constexpr quint64 FileHeaderSize = 20;
  constexpr quint64 SectionHeaderSize = 40;

  char lfanewBytes[4];
  if (!Reader.ReadAt(LfanewAt, sizeof lfanewBytes, lfanewBytes)) {
    Error = QStringLiteral("the file is too short for a DOS header");
    return false;
  }
  // e_lfanew, the little-endian offset of the PE signature, stored at byte 60 of the DOS header.
  const quint64 peHeader = TByteFields(lfanewBytes, false).U32(0);

  char headers[SignatureSize + FileHeaderSize];
  if (!Reader.ReadAt(peHeader, sizeof headers, headers)) {
    Error = QStringLiteral("the PE header offset %1 lies beyond the end of the file").arg(peHeader);
    return false;
  }
  if (std::memcmp(headers, "PE\0\0", SignatureSize) != 0) {
    Error = QStringLiteral("no PE signature at offset %1").arg(peHeader);
    return false;
  }
  const TByteFields fileHeader(headers + SignatureSize, false);
  // NumberOfSections is at byte 2 and SizeOfOptionalHeader at byte 16 of the 20-byte COFF file
  // header.
  const quint64 sectionCount = fileHeader.U16(2);
  Headers.PeHeaderOffset = peHeader;
  Headers.FileHeaderOffset = peHeader + SignatureSize;
  Headers.OptionalHeaderOffset = Headers.FileHeaderOffset + FileHeaderSize;
  Headers.OptionalHeaderSize = fileHeader.U16(16);

  // The section table follows the optional header: with the signature at 0x80 and a 0xF0-byte
  // optional header it starts at 0x80 + 4 + 20 + 0xF0 = 0x188. This cannot wrap, since peHeader
  // lay inside the file.
  const quint64 tableStart = Headers.OptionalHeaderOffset + Headers.OptionalHeaderSize;
  quint64 tableEnd = 0;
  if (!TableEnd(tableStart, sectionCount, SectionHeaderSize, tableEnd) ||
      tableEnd > Reader.Size()) {
    Error = QStringLiteral("the section table (%1 sections) lies beyond the end of the file")
                .arg(sectionCount);
    return false;
  }
  Headers.Sections.clear();
  Headers.Sections.reserve(sectionCount);
  // Advanced by 40 per visited entry, so each section records the file offset of its own header.
  quint64 at = tableStart;
  const bool read =
      ForEachEntry(Reader, tableStart, sectionCount, SectionHeaderSize, [&](const char* Entry) {
        const TByteFields fields(Entry, false);
        TPeSectionHeader section;
        section.HeaderOffset = at;
        // Names shorter than 8 bytes end at their first NUL; an 8-byte name has none.
        section.Name = QByteArray(Entry, static_cast<qsizetype>(qstrnlen(Entry, 8)));
        section.VirtualSize = fields.U32(8);
        section.VirtualAddress = fields.U32(12);
        section.SizeOfRawData = fields.U32(16);
        section.PointerToRawData = fields.U32(20);
        section.PointerToRelocations = fields.U32(24);
        section.PointerToLinenumbers = fields.U32(28);
        section.Characteristics = fields.U32(36);
        Headers.Sections.push_back(section);
        at += SectionHeaderSize;
        return true;
      });
  if (!read) {
    Error = QStringLiteral("the section table cannot be read");
    return false;
  }
  return true;
}

TImageEnd ReadPeImageEnd(TBoundedReader& Reader) {
  constexpr auto Pe = TExecutableFormat::Pe;
  TPeHeaders headers;
  QString error;
  if (!ReadPeLayout(Reader, headers, error)) return Failure(Pe, error);
  quint64 end = 0;
  for (const TPeSectionHeader& section : headers.Sections) {
    // Summed in 64 bits so the two 32-bit fields cannot wrap before the 32-bit check.
    const quint64 sum = quint64(section.PointerToRawData) + section.SizeOfRawData;
    if (sum > 0xFFFFFFFFu)
      return Failure(Pe, QStringLiteral("a section's data range exceeds 32 bits"));
    // Sections without raw data add nothing, and an empty table leaves the end at 0.
    end = std::max(end, sum);
  }
  // Only the largest end is checked against the file size, which bounds all the smaller ones.
  if (end > Reader.Size()) return Failure(Pe, Truncated(end, Reader.Size()));
  return Success(Pe, end);
}

// The ELF header of the file, with the counts it leaves to the first section taken from there.
bool ReadElfHeader(TBoundedReader& Reader, TElfHeader& Header, QString& Error) {
  char bytes[TElfHeader::LargestHeaderSize];
  // The identification is read first because the header's size, 52 or 64 bytes, depends on the
  // class it names.
  if (!Reader.ReadAt(0, TElfHeader::IdentSize, bytes)) {
    Error = QStringLiteral("the file is too short for an ELF header");
    return false;
  }
  if (!Header.ReadIdent(bytes, Error)) return false;
  if (!Reader.ReadAt(0, Header.HeaderSize(), bytes)) {
    Error = QStringLiteral("the file is too short for an ELF header");
    return false;
  }
  Header.ReadFields(bytes);
  // An offset of 0 means there is no section header table, so its count is taken as zero and
  // nothing is read from a first section.
  if (Header.SectionOffset == 0) {
    Header.SectionCount = 0;
    return true;
  }
  if (!Header.CountsInFirstSection()) return true;
  // Only SectionEntryUsed bytes of the first entry are read, and they must fit in one declared
  // entry.
  if (Header.SectionEntrySize < Header.SectionEntryUsed()) {
    Error = QStringLiteral("section header entries of %1 bytes are too small")
                .arg(Header.SectionEntrySize);
    return false;
  }
  if (!Reader.ReadAt(Header.SectionOffset, Header.SectionEntryUsed(), bytes)) {
    Error = QStringLiteral("the section header table lies beyond the end of the file");
    return false;
  }
  Header.TakeFirstSection(bytes);
  return true;
}

// The end of an ELF image, grown by every table and file range its headers account for. A
// range that overflows or ends beyond the file ends the reading with the reason.
class TElfImageExtent {
 public:
  // The file header is always part of the image, so the end starts at its size.
  TElfImageExtent(TBoundedReader& Reader, const TElfHeader& Header)
      : FReader(Reader), FHeader(Header), FEnd(Header.HeaderSize()) {}

  quint64 End() const { return FEnd; }
  const QString& Error() const { return FError; }

  // The program header table and the file range of every segment.
  bool AddSegments() {
    return AddTable(FHeader.ProgramOffset, FHeader.ProgramCount, FHeader.ProgramEntrySize,
                    FHeader.ProgramEntryUsed(), QStringLiteral("the program header table"),
                    [this](const TByteFields& Entry) {
                      // p_filesz is at 32 or 16 and p_offset at 8 or 4; a segment with no file
                      // bytes adds nothing.
                      const quint64 fileSize = FHeader.Word(Entry, 32, 16);
                      return fileSize == 0 || Extend(FHeader.Word(Entry, 8, 4), fileSize,
                                                     QStringLiteral("a segment"));
                    });
  }
  // The section header table and every non-empty section that occupies file space.
  bool AddSections() {
    constexpr quint32 SectionTypeNull = 0;
    constexpr quint32 SectionTypeNoBits = 8;
    return AddTable(FHeader.SectionOffset, FHeader.SectionCount, FHeader.SectionEntrySize,
                    FHeader.SectionEntryUsed(), QStringLiteral("the section header table"),
                    [this](const TByteFields& Entry) {
                      const quint32 type = Entry.U32(4);
                      const quint64 size = FHeader.Word(Entry, 32, 20);
                      // Null and NOBITS sections occupy no file space, so their offset and size
                      // are ignored; a section at 0x1000 of size 0x200 extends the end to 0x1200.
                      if (type == SectionTypeNull || type == SectionTypeNoBits || size == 0)
                        return true;
                      return Extend(FHeader.Word(Entry, 24, 16), size, QStringLiteral("a section"));
                    });
  }

 private:
  bool Extend(quint64 Offset, quint64 Length, const QString& What) {
    quint64 rangeEnd = 0;
    // Overflow is reported apart from truncation, so a wrapped end never passes the size check.
    if (AddOverflows(Offset, Length, rangeEnd)) {
      FError = What + QStringLiteral(" overflows the file offsets");
      return false;
    }
    if (rangeEnd > FReader.Size()) {
      FError = Truncated(rangeEnd, FReader.Size());
      return false;
    }
    FEnd = std::max(FEnd, rangeEnd);
    return true;
  }

  // Checks that a table lies inside the file, counts it as part of the image and visits its
  // entries.
  bool AddTable(quint64 Offset, quint64 Count, quint64 EntrySize, quint64 Used, const QString& What,
                const std::function<bool(const TByteFields&)>& Visit) {
    // An empty table adds nothing, not even its offset, whatever that offset holds.
    if (Count == 0) return true;
    if (EntrySize < Used) {
      FError = What + QStringLiteral(" entries of %1 bytes are too small").arg(EntrySize);
      return false;
    }
    quint64 tableEnd = 0;
    if (!TableEnd(Offset, Count, EntrySize, tableEnd) || tableEnd > FReader.Size()) {
      FError = What + QStringLiteral(" (%1 entries) lies beyond the end of the file").arg(Count);
      return false;
    }
    FEnd = std::max(FEnd, tableEnd);
    const bool read = ForEachEntry(FReader, Offset, Count, EntrySize, [&](const char* Bytes) {
      return Visit(TByteFields(Bytes, FHeader.Big));
    });
    // An error a visitor already set through Extend is kept instead of this generic one.
    if (!read && FError.isEmpty()) FError = What + QStringLiteral(" cannot be read");
    return read;
  }

  TBoundedReader& FReader;
  const TElfHeader& FHeader;
  quint64 FEnd;
  QString FError;
};

TImageEnd ReadElfImageEnd(TBoundedReader& Reader) {
  constexpr auto Elf = TExecutableFormat::Elf;
  TElfHeader header;
  QString error;
  if (!ReadElfHeader(Reader, header, error)) return Failure(Elf, error);
  TElfImageExtent extent(Reader, header);
  // Segments are checked before sections, and the first failure's reason is returned.
  if (!extent.AddSegments() || !extent.AddSections()) return Failure(Elf, extent.Error());
  return Success(Elf, extent.End());
}

}  // namespace

TExecutableFormat TExecutableImage::DetectFormat(const QByteArray& FirstBytes) {
  if (FirstBytes.startsWith("MZ")) return TExecutableFormat::Pe;
  // Split into two literals so the hex escape ends after 7F instead of taking the following E as
  // another hex digit.
  if (FirstBytes.startsWith("\x7F"
                            "ELF"))
    return TExecutableFormat::Elf;
  return TExecutableFormat::Unknown;
}

bool TExecutableImage::ReadPeHeaders(QIODevice& Device, TPeHeaders& Headers, QString& Error) {
  constexpr quint16 Pe32Magic = 0x10B;
  constexpr quint16 Pe32PlusMagic = 0x20B;
  TBoundedReader reader(Device);
  Headers = TPeHeaders();
  char mz[2];
  // ReadPeLayout does not look at the MZ bytes itself, so they are checked here.
  if (!reader.ReadAt(0, sizeof mz, mz) || std::memcmp(mz, "MZ", 2) != 0) {
    Error = QStringLiteral("the file is not a PE executable");
    return false;
  }
  if (!ReadPeLayout(reader, Headers, Error)) return false;
  char magic[2];
  if (Headers.OptionalHeaderSize < 2 || !reader.ReadAt(Headers.OptionalHeaderOffset, 2, magic)) {
    Error = QStringLiteral("the PE image has no optional header");
    return false;
  }
  Headers.Magic = TByteFields(magic, false).U16(0);
  if (Headers.Magic != Pe32Magic && Headers.Magic != Pe32PlusMagic) {
    Error = QStringLiteral("unknown optional header magic 0x%1").arg(Headers.Magic, 0, 16);
    return false;
  }
  // The directory count lies just before the directories: offset 92 (PE32) or 108 (PE32+).
  const quint64 countAt = Headers.Magic == Pe32Magic ? 92 : 108;
  char count[4];
  if (Headers.OptionalHeaderSize < countAt + 4 ||
      !reader.ReadAt(Headers.OptionalHeaderOffset + countAt, 4, count)) {
    Error = QStringLiteral("the optional header is too short");
    return false;
  }
  Headers.DataDirectoriesOffset = Headers.OptionalHeaderOffset + countAt + 4;
  // Directories are 8 bytes each, and a count larger than fits is cut: a 224-byte PE32 optional
  // header holds (224 - 96) / 8 = 16.
  const quint64 fit = (Headers.OptionalHeaderSize - (countAt + 4)) / 8;
  Headers.DataDirectoryCount =
      static_cast<quint32>(std::min<quint64>(TByteFields(count, false).U32(0), fit));
  return true;
}

TImageEnd TExecutableImage::ReadImageEnd(QIODevice& Device) {
  TBoundedReader reader(Device);
  char magic[4] = {};
  // A file shorter than 4 bytes is still matched on what it has; an empty file reads zero bytes
  // and is Unknown.
  const quint64 magicLength = std::min<quint64>(sizeof magic, reader.Size());
  if (!reader.ReadAt(0, magicLength, magic))
    return Failure(TExecutableFormat::Unknown, QStringLiteral("the file cannot be read"));
  switch (DetectFormat(QByteArray(magic, static_cast<qsizetype>(magicLength)))) {
    case TExecutableFormat::Pe:
      return ReadPeImageEnd(reader);
    case TExecutableFormat::Elf:
      return ReadElfImageEnd(reader);
    case TExecutableFormat::Unknown:
      break;
  }
  return Failure(TExecutableFormat::Unknown,
                 QStringLiteral("the file is neither a PE nor an ELF executable"));
}

TImageEnd TExecutableImage::ReadImageEnd(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    return Failure(TExecutableFormat::Unknown,
                   QStringLiteral("cannot open \"%1\": %2").arg(Path, file.errorString()));
  return ReadImageEnd(file);
}

}  // namespace Lumetra::Platform
