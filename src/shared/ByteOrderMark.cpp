/*
 * Detects, produces and strips the UTF-8 and UTF-16 byte-order marks, each spelled once in the
 * constants below.
 */
#include "shared/ByteOrderMark.h"

namespace Lumetra::Shared {

namespace {

constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF", 3);
constexpr QByteArrayView Utf16LEMark("\xFF\xFE", 2);
constexpr QByteArrayView Utf16BEMark("\xFE\xFF", 2);

}  // namespace

// Bytes shorter than a mark, empty ones included, give Unmarked.
TTextEncoding ByteOrderMarkOf(QByteArrayView Bytes) {
  if (Bytes.startsWith(Utf16LEMark)) return TTextEncoding::Utf16LE;
  if (Bytes.startsWith(Utf16BEMark)) return TTextEncoding::Utf16BE;
  if (Bytes.startsWith(Utf8Mark)) return TTextEncoding::Utf8;
  return TTextEncoding::Unmarked;
}

QByteArray ByteOrderMark(TTextEncoding Encoding) {
  switch (Encoding) {
    case TTextEncoding::Utf8:
      return Utf8Mark.toByteArray();
    case TTextEncoding::Utf16LE:
      return Utf16LEMark.toByteArray();
    case TTextEncoding::Utf16BE:
      return Utf16BEMark.toByteArray();
    // Unmarked falls through to no bytes, so a writer can put the result first without a check.
    case TTextEncoding::Unmarked:
      break;
  }
  return QByteArray();
}

// Only one mark is cut; the view shares the caller's bytes, which must outlive it.
QByteArrayView WithoutUtf8ByteOrderMark(QByteArrayView Bytes) {
  return Bytes.startsWith(Utf8Mark) ? Bytes.sliced(Utf8Mark.size()) : Bytes;
}

}  // namespace Lumetra::Shared
