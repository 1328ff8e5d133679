#include "platform/executable/ExecutableImage.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/executable/ByteFields.h"

namespace Lumetra::Platform {

namespace {

// Reads byte ranges of a device, refusing every range that does not lie wholly inside it.
class TBoundedReader {
 public:
  explicit TBoundedReader(QIODevice& Device) : FDevice(Device), FSize(std::max<qint64>(0, Device.size())) {}

  quint64 Size() const { return static_cast<quint64>(FSize); }

  bool Contains(quint64 Offset, quint64 Length) const {
    return Offset <= Size() && Length <= Size() - Offset;
  }

  // Exactly `Length` bytes from `Offset`, or false.
  bool ReadAt(quint64 Offset, quint64 Length, char* Out) {
    if (!Contains(Offset, Length)) return false;
    if (!FDevice.seek(static_cast<qint64>(Offset))) return false;
    quint64 done = 0;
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
  return !__builtin_mul_overflow(Count, EntrySize, &length) && !AddOverflows(Offset, length, End);
}

// Calls `Visit` with the first `UsedSize` bytes of every entry of a table that is known to lie
// inside the file. Entries are read in blocks, so a large table costs few reads.
bool ForEachEntry(TBoundedReader& Reader, quint64 Offset, quint64 Count, quint64 EntrySize,
                  const std::function<bool(const char*)>& Visit) {
  constexpr quint64 BlockBytes = 64 * 1024;
  const quint64 perBlock = std::max<quint64>(1, BlockBytes / EntrySize);
  std::vector<char> block;
  for (quint64 first = 0; first < Count; first += perBlock) {
    const quint64 n = std::min(perBlock, Count - first);
    block.resize(static_cast<size_t>(n * EntrySize));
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
  return QStringLiteral("the image is truncated: its data ends at byte %1 but the file has %2 bytes")
      .arg(End)
      .arg(Size);
}

TImageEnd ReadPeImageEnd(TBoundedReader& Reader) {
  constexpr auto Pe = TExecutableFormat::Pe;
  constexpr quint64 LfanewAt = 60;
  constexpr quint64 SignatureSize = 4;
  constexpr quint64 FileHeaderSize = 20;
  constexpr quint64 SectionHeaderSize = 40;

  char lfanewBytes[4];
  if (!Reader.ReadAt(LfanewAt, sizeof lfanewBytes, lfanewBytes))
    return Failure(Pe, QStringLiteral("the file is too short for a DOS header"));
  const quint64 peHeader = TByteFields(lfanewBytes, false).U32(0);

  char headers[SignatureSize + FileHeaderSize];
  if (!Reader.ReadAt(peHeader, sizeof headers, headers))
    return Failure(Pe,
                   QStringLiteral("the PE header offset %1 lies beyond the end of the file").arg(peHeader));
  if (std::memcmp(headers, "PE\0\0", SignatureSize) != 0)
    return Failure(Pe, QStringLiteral("no PE signature at offset %1").arg(peHeader));
  const TByteFields fileHeader(headers + SignatureSize, false);
  const quint64 sectionCount = fileHeader.U16(2);
  const quint64 optionalHeaderSize = fileHeader.U16(16);

  const quint64 tableStart = peHeader + SignatureSize + FileHeaderSize + optionalHeaderSize;
  quint64 tableEnd = 0;
  if (!TableEnd(tableStart, sectionCount, SectionHeaderSize, tableEnd) || tableEnd > Reader.Size())
    return Failure(
        Pe,
        QStringLiteral("the section table (%1 sections) lies beyond the end of the file").arg(sectionCount));

  quint64 end = 0;
  bool sumTooLarge = false;
  const bool read = ForEachEntry(Reader, tableStart, sectionCount, SectionHeaderSize, [&](const char* Entry) {
    const TByteFields section(Entry, false);
    const quint64 sum = quint64(section.U32(20)) + section.U32(16);
    if (sum > 0xFFFFFFFFu) {
      sumTooLarge = true;
      return false;
    }
    end = std::max(end, sum);
    return true;
  });
  if (sumTooLarge) return Failure(Pe, QStringLiteral("a section's data range exceeds 32 bits"));
  if (!read) return Failure(Pe, QStringLiteral("the section table cannot be read"));
  if (end > Reader.Size()) return Failure(Pe, Truncated(end, Reader.Size()));
  return Success(Pe, end);
}

TImageEnd ReadElfImageEnd(TBoundedReader& Reader) {
  constexpr auto Elf = TExecutableFormat::Elf;
  constexpr quint32 SectionTypeNull = 0;
  constexpr quint32 SectionTypeNoBits = 8;
  constexpr quint16 ExtendedProgramHeaderCount = 0xFFFF;

  char ident[16];
  if (!Reader.ReadAt(0, sizeof ident, ident))
    return Failure(Elf, QStringLiteral("the file is too short for an ELF header"));
  const int elfClass = ident[4];
  const int byteOrder = ident[5];
  if (elfClass != 1 && elfClass != 2)
    return Failure(Elf, QStringLiteral("unknown ELF class %1").arg(elfClass));
  if (byteOrder != 1 && byteOrder != 2)
    return Failure(Elf, QStringLiteral("unknown ELF byte order %1").arg(byteOrder));
  const bool is64 = elfClass == 2;
  const bool big = byteOrder == 2;

  // Layouts of the two classes: header size, field offsets and the parts of each table entry
  // that are read.
  const quint64 headerSize = is64 ? 64 : 52;
  const quint64 programEntryUsed = is64 ? 56 : 32;
  const quint64 sectionEntryUsed = is64 ? 64 : 40;

  char headerBytes[64];
  if (!Reader.ReadAt(0, headerSize, headerBytes))
    return Failure(Elf, QStringLiteral("the file is too short for an ELF header"));
  const TByteFields header(headerBytes, big);
  const quint64 programOffset = is64 ? header.U64(32) : header.U32(28);
  const quint64 sectionOffset = is64 ? header.U64(40) : header.U32(32);
  const quint64 programEntrySize = header.U16(is64 ? 54 : 42);
  quint64 programCount = header.U16(is64 ? 56 : 44);
  const quint64 sectionEntrySize = header.U16(is64 ? 58 : 46);
  quint64 sectionCount = header.U16(is64 ? 60 : 48);

  auto word = [&](const TByteFields& Entry, size_t At64, size_t At32) -> quint64 {
    return is64 ? Entry.U64(At64) : Entry.U32(At32);
  };

  // With very many sections or segments the real counts are kept in section 0.
  const bool sectionTable = sectionOffset != 0;
  if (sectionTable && (sectionCount == 0 || programCount == ExtendedProgramHeaderCount)) {
    if (sectionEntrySize < sectionEntryUsed)
      return Failure(
          Elf, QStringLiteral("section header entries of %1 bytes are too small").arg(sectionEntrySize));
    char first[64];
    if (!Reader.ReadAt(sectionOffset, sectionEntryUsed, first))
      return Failure(Elf, QStringLiteral("the section header table lies beyond the end of the file"));
    const TByteFields entry(first, big);
    if (sectionCount == 0) sectionCount = word(entry, 32, 20);
    if (programCount == ExtendedProgramHeaderCount) programCount = entry.U32(is64 ? 44 : 28);
  }
  if (!sectionTable) sectionCount = 0;

  quint64 end = headerSize;
  QString failure;
  auto extend = [&](quint64 Offset, quint64 Length, const QString& What) {
    quint64 rangeEnd = 0;
    if (AddOverflows(Offset, Length, rangeEnd)) {
      failure = What + QStringLiteral(" overflows the file offsets");
      return false;
    }
    if (rangeEnd > Reader.Size()) {
      failure = Truncated(rangeEnd, Reader.Size());
      return false;
    }
    end = std::max(end, rangeEnd);
    return true;
  };
  // Checks that a table lies inside the file, counts it as part of the image and visits its
  // entries.
  auto table = [&](quint64 Offset, quint64 Count, quint64 EntrySize, quint64 Used, const QString& What,
                   const std::function<bool(const TByteFields&)>& Visit) {
    if (Count == 0) return true;
    if (EntrySize < Used) {
      failure = What + QStringLiteral(" entries of %1 bytes are too small").arg(EntrySize);
      return false;
    }
    quint64 tableEnd = 0;
    if (!TableEnd(Offset, Count, EntrySize, tableEnd) || tableEnd > Reader.Size()) {
      failure = What + QStringLiteral(" (%1 entries) lies beyond the end of the file").arg(Count);
      return false;
    }
    end = std::max(end, tableEnd);
    const bool read = ForEachEntry(Reader, Offset, Count, EntrySize,
                                   [&](const char* Bytes) { return Visit(TByteFields(Bytes, big)); });
    if (!read && failure.isEmpty()) failure = What + QStringLiteral(" cannot be read");
    return read;
  };

  const bool segments =
      table(programOffset, programCount, programEntrySize, programEntryUsed,
            QStringLiteral("the program header table"), [&](const TByteFields& Entry) {
              const quint64 fileSize = word(Entry, 32, 16);
              return fileSize == 0 || extend(word(Entry, 8, 4), fileSize, QStringLiteral("a segment"));
            });
  if (!segments) return Failure(Elf, failure);
  const bool sections = table(sectionOffset, sectionCount, sectionEntrySize, sectionEntryUsed,
                              QStringLiteral("the section header table"), [&](const TByteFields& Entry) {
                                const quint32 type = Entry.U32(4);
                                const quint64 size = word(Entry, 32, 20);
                                if (type == SectionTypeNull || type == SectionTypeNoBits || size == 0)
                                  return true;
                                return extend(word(Entry, 24, 16), size, QStringLiteral("a section"));
                              });
  if (!sections) return Failure(Elf, failure);
  return Success(Elf, end);
}

}  // namespace

TExecutableFormat TExecutableImage::DetectFormat(const QByteArray& FirstBytes) {
  if (FirstBytes.startsWith("MZ")) return TExecutableFormat::Pe;
  if (FirstBytes.startsWith("\x7F"
                            "ELF"))
    return TExecutableFormat::Elf;
  return TExecutableFormat::Unknown;
}

TImageEnd TExecutableImage::ReadImageEnd(QIODevice& Device) {
  TBoundedReader reader(Device);
  char magic[4] = {};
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
