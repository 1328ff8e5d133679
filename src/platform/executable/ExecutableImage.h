// The layout of an executable file as its own headers describe it: which format it is (PE or
// ELF) and where the image that the headers describe ends. Everything after the image end is
// data attached to the file (an archive, a signature).
//
// The headers are read from the file with bounded reads only. A corrupt, truncated or hostile
// file never makes a read leave the file: it gives a failure result with a reason.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <vector>

class QIODevice;

namespace Lumetra::Platform {

enum class TExecutableFormat {
  Unknown,  // neither of the formats below
  Pe,       // starts with "MZ": a DOS header leading to a PE image
  Elf,      // starts with 0x7F "ELF", 32- or 64-bit, either byte order
};

struct TImageEnd {
  bool Ok = false;
  TExecutableFormat Format = TExecutableFormat::Unknown;
  // The offset just after the last byte the headers account for; valid when Ok.
  qint64 ImageEnd = 0;
  // Why the image end could not be determined; empty when Ok.
  QString Error;
};

// One entry of a PE section table, with the file offset of its 40-byte header.
struct TPeSectionHeader {
  quint64 HeaderOffset = 0;
  QByteArray Name;  // up to 8 bytes, without trailing NULs
  quint32 VirtualSize = 0;
  quint32 VirtualAddress = 0;
  quint32 SizeOfRawData = 0;
  quint32 PointerToRawData = 0;
  quint32 PointerToRelocations = 0;
  quint32 PointerToLinenumbers = 0;
  quint32 Characteristics = 0;
};

// The headers of a PE image that describe its layout. Every offset is a file offset.
struct TPeHeaders {
  quint64 PeHeaderOffset = 0;        // the "PE\0\0" signature
  quint64 FileHeaderOffset = 0;      // the COFF file header, 20 bytes
  quint64 OptionalHeaderOffset = 0;  // the optional header
  quint16 OptionalHeaderSize = 0;
  quint16 Magic = 0;                  // 0x10B (PE32) or 0x20B (PE32+)
  quint64 DataDirectoriesOffset = 0;  // the first data directory (8 bytes each)
  quint32 DataDirectoryCount = 0;     // the directories that fit the optional header
  std::vector<TPeSectionHeader> Sections;
};

class TExecutableImage {
 public:
  TExecutableImage() = delete;

  // The format that the first bytes of a file announce.
  static TExecutableFormat DetectFormat(const QByteArray& FirstBytes);

  // The headers of the PE image held by `Device`: the optional header must be a PE32 or PE32+
  // one, and it and the section table must lie inside the file. False with `Error` otherwise.
  static bool ReadPeHeaders(QIODevice& Device, TPeHeaders& Headers, QString& Error);

  // The image end of the executable held by `Device` (open for reading, random access: a file
  // or a buffer). The device's position is left undefined.
  //  - PE: the largest PointerToRawData + SizeOfRawData over the section table, 0 when the
  //    table is empty.
  //  - ELF: the largest end of the file header, the program header table and every segment's
  //    file range, each non-empty section that occupies file space, and the section header
  //    table.
  // Headers that lie outside the file, a sum that overflows its field width and data ranges
  // that end beyond the end of the file (a truncated image) are failures.
  static TImageEnd ReadImageEnd(QIODevice& Device);
  // The same for the file at `Path`; a file that cannot be opened is a failure.
  static TImageEnd ReadImageEnd(const QString& Path);
};

}  // namespace Lumetra::Platform
