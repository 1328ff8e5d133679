/*
 * Computes ZIP CRC-32 over a buffer eight bytes a round, using the compile-time tables.
 */
#include "shared/CompilerArchiveCrc32.h"

#include <QtEndian>

namespace Lumetra::Shared {

quint32 TCompilerArchiveCrc32::Update(quint32 Crc, const char* Data, qsizetype Length) {
  const auto* bytes = reinterpret_cast<const uchar*>(Data);
  // Inverting on entry and exit means Crc 0 starts an all-ones register, and results chain across
  // calls.
  quint32 c = ~Crc;
  for (; Length >= 8; Length -= 8, bytes += 8) {
    const quint32 low = qFromLittleEndian<quint32>(bytes) ^ c;
    const quint32 high = qFromLittleEndian<quint32>(bytes + 4);
    c = Tables[7][low & 0xFF] ^ Tables[6][(low >> 8) & 0xFF] ^ Tables[5][(low >> 16) & 0xFF] ^
        Tables[4][low >> 24] ^ Tables[3][high & 0xFF] ^ Tables[2][(high >> 8) & 0xFF] ^
        Tables[1][(high >> 16) & 0xFF] ^ Tables[0][high >> 24];
  }
  // Takes the leftover bytes one at a time; 13 bytes are one eight-byte round, then five steps.
  for (; Length > 0; --Length) c = Step(c, *bytes++);
  return ~c;
}

}  // namespace Lumetra::Shared
