// The CRC-32 of ZIP entries (the reflected polynomial 0xEDB88320), computed eight bytes at a
// time from tables built at compile time. The traditional encryption's key schedule is built
// on the same one-byte step (Step).
#pragma once

#include <QtGlobal>
#include <array>

namespace Lumetra::Shared {

namespace CompilerArchiveCrc32Tables {

using TTable = std::array<quint32, 256>;

// Table k holds the register after byte i and k zero bytes.
constexpr std::array<TTable, 8> Make() {
  std::array<TTable, 8> tables{};
  for (quint32 i = 0; i < 256; ++i) {
    quint32 c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][i] = c;
  }
  for (size_t k = 1; k < tables.size(); ++k)
    for (size_t i = 0; i < 256; ++i)
      tables[k][i] = tables[0][tables[k - 1][i] & 0xFF] ^ (tables[k - 1][i] >> 8);
  return tables;
}

}  // namespace CompilerArchiveCrc32Tables

class TCompilerArchiveCrc32 {
 public:
  using TTable = CompilerArchiveCrc32Tables::TTable;

  // The CRC-32 of `Length` bytes at `Data` following bytes whose CRC-32 is `Crc` (0 for none).
  static quint32 Update(quint32 Crc, const char* Data, qsizetype Length);

  // One byte into a running CRC register (not inverted).
  static quint32 Step(quint32 Register, quint8 Byte) {
    return Tables[0][(Register ^ Byte) & 0xFF] ^ (Register >> 8);
  }

  static constexpr std::array<TTable, 8> Tables = CompilerArchiveCrc32Tables::Make();
};

}  // namespace Lumetra::Shared
