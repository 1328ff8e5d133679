// The layout of an executable file as its own headers describe it: which format it is (PE or
// ELF) and where the image that the headers describe ends. Everything after the image end is
// data attached to the file (an archive, a signature).
//
// The headers are read from the file with bounded reads only. A corrupt, truncated or hostile
// file never makes a read leave the file: it gives a failure result with a reason.
#pragma once

#include <QString>
#include <QtGlobal>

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

class TExecutableImage {
 public:
  TExecutableImage() = delete;

  // The format that the first bytes of a file announce.
  static TExecutableFormat DetectFormat(const QByteArray& FirstBytes);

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
