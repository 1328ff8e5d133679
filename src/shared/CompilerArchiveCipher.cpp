/*
 * Sets up the three keys from the password, then encrypts bytes with them. The keys carry over
 * from one call to the next, so an entry's header goes first and its data blocks follow in order.
 */
#include "shared/CompilerArchiveCipher.h"

#include "shared/CompilerArchiveCrc32.h"

namespace Lumetra::Shared {

namespace {

struct TKeys {
  quint32 Key0, Key1, Key2;

  // Moves the keys on with the plain byte. The multiply and add wrap modulo 2^32 because the keys
  // are unsigned.
  void Update(quint8 Plain) {
    Key0 = TCompilerArchiveCrc32::Step(Key0, Plain);
    Key1 = (Key1 + (Key0 & 0xFF)) * 134775813u + 1;
    Key2 = TCompilerArchiveCrc32::Step(Key2, quint8(Key1 >> 24));
  }
  quint8 StreamByte() const {
    const quint32 x = Key2 | 2;
    return quint8((x * (x ^ 1)) >> 8);
  }
};

}  // namespace

TCompilerArchiveCipher::TCompilerArchiveCipher(const QByteArray& Password) {
  TKeys keys{FKey0, FKey1, FKey2};
  for (const char c : Password) keys.Update(quint8(c));
  FKey0 = keys.Key0;
  FKey1 = keys.Key1;
  FKey2 = keys.Key2;
}

// The keys follow from the password: they are not left behind in memory.
TCompilerArchiveCipher::~TCompilerArchiveCipher() {
  // Stores through volatile pointers, so the compiler keeps the zeroing writes even though the
  // object dies right after.
  volatile quint32* keys[] = {&FKey0, &FKey1, &FKey2};
  for (volatile quint32* key : keys) *key = 0;
}

TCompilerArchiveCipher::THeader TCompilerArchiveCipher::EncryptHeader(
    const std::array<char, HeaderSize - 1>& Random, quint8 CheckByte) {
  THeader header;
  std::copy(Random.begin(), Random.end(), header.begin());
  header[HeaderSize - 1] = char(CheckByte);
  Encrypt(header.data(), header.data(), HeaderSize);
  return header;
}

void TCompilerArchiveCipher::Encrypt(const char* In, char* Out, qsizetype Length) {
  // The keys live in registers for the whole block.
  TKeys keys{FKey0, FKey1, FKey2};
  for (qsizetype i = 0; i < Length; ++i) {
    const quint8 plain = quint8(In[i]);
    // The stream byte comes from the keys before this byte's update. Because plain is read first,
    // Out may be In.
    Out[i] = char(plain ^ keys.StreamByte());
    keys.Update(plain);
  }
  FKey0 = keys.Key0;
  FKey1 = keys.Key1;
  FKey2 = keys.Key2;
}

}  // namespace Lumetra::Shared
