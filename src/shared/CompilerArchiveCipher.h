// The traditional PKWARE encryption of one ZIP entry, encrypting side: three 32-bit keys set up
// from the password, then for every byte a key-stream byte XORed onto it and the keys moved on
// with the plain byte. The key updates are table lookups (TCompilerArchiveCrc32::Step) inlined
// into one loop, so a block costs a few instructions a byte.
//
// An entry's data starts with the 12-byte encryption header: 11 random bytes and a check byte,
// encrypted like the data that follows.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace Lumetra::Shared {

class TCompilerArchiveCipher {
 public:
  static constexpr int HeaderSize = 12;
  using THeader = std::array<char, HeaderSize>;

  // The keys of `Password` (its bytes as given).
  explicit TCompilerArchiveCipher(const QByteArray& Password);
  ~TCompilerArchiveCipher();
  TCompilerArchiveCipher(const TCompilerArchiveCipher&) = default;
  TCompilerArchiveCipher& operator=(const TCompilerArchiveCipher&) = default;

  // The encryption header of an entry: `Random` (11 bytes) followed by `CheckByte`, encrypted.
  THeader EncryptHeader(const std::array<char, HeaderSize - 1>& Random, quint8 CheckByte);
  // Encrypts `Length` bytes from `In` into `Out` (which may be `In`).
  void Encrypt(const char* In, char* Out, qsizetype Length);

 private:
  quint32 FKey0 = 0x12345678;
  quint32 FKey1 = 0x23456789;
  quint32 FKey2 = 0x34567890;
};

}  // namespace Lumetra::Shared
