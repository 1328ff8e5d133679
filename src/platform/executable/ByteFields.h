// Fixed-width fields of headers held in little- or big-endian bytes. The caller makes sure that
// every field lies inside the bytes.
#pragma once

#include <QtEndian>
#include <QtGlobal>
#include <cstddef>

namespace Lumetra::Platform {

// Reads through a borrowed pointer: the bytes must outlive the reader, and nothing checks At
// against their length. The byte order is fixed per reader but passed per call to the Put helpers,
// which write into a caller's buffer.
class TByteFields {
 public:
  TByteFields(const char* Data, bool BigEndian)
      : FData(reinterpret_cast<const uchar*>(Data)), FBig(BigEndian) {}

  quint16 U16(size_t At) const { return Get<quint16>(At); }
  quint32 U32(size_t At) const { return Get<quint32>(At); }
  quint64 U64(size_t At) const { return Get<quint64>(At); }

  static void PutU16(char* Data, size_t At, quint16 Value, bool BigEndian) {
    Put(Data, At, Value, BigEndian);
  }
  static void PutU32(char* Data, size_t At, quint32 Value, bool BigEndian) {
    Put(Data, At, Value, BigEndian);
  }
  static void PutU64(char* Data, size_t At, quint64 Value, bool BigEndian) {
    Put(Data, At, Value, BigEndian);
  }

 private:
  template <typename T>
  T Get(size_t At) const {
    // The bytes 01 02 at At read as 0x0102 when big-endian and 0x0201 when little-endian.
    return FBig ? qFromBigEndian<T>(FData + At) : qFromLittleEndian<T>(FData + At);
  }
  template <typename T>
  static void Put(char* Data, size_t At, T Value, bool BigEndian) {
    if (BigEndian)
      qToBigEndian<T>(Value, Data + At);
    else
      qToLittleEndian<T>(Value, Data + At);
  }

  const uchar* FData;
  bool FBig;
};

}  // namespace Lumetra::Platform
