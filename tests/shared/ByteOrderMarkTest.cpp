/*
 * Checks byte order mark handling against a table of byte strings, comparing the detected encoding
 * and the bytes left after WithoutUtf8ByteOrderMark. It then checks that every mark written by
 * ByteOrderMark is detected again, and that an unmarked encoding writes no mark.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

#include "shared/ByteOrderMark.h"

using namespace Lumetra::Shared;

// Each mark is told by its whole bytes only; a cut mark or one further in is no mark, and only
// one UTF-8 mark is skipped.
TEST(ByteOrderMark, DetectsSkipsAndWritesTheMarks) {
  struct TCase {
    QByteArray Bytes;
    TTextEncoding Want;
    // Both UTF-16 cases come back whole, since only a UTF-8 mark is removed.
    QByteArray WithoutUtf8;
  };
  const std::vector<TCase> cases = {
      {"", TTextEncoding::Unmarked, ""},
      {"text", TTextEncoding::Unmarked, "text"},
      {"\xEF\xBB\xBFtext", TTextEncoding::Utf8, "text"},
      {"\xEF\xBB\xBF\xEF\xBB\xBFtext", TTextEncoding::Utf8, "\xEF\xBB\xBFtext"},
      {"\xEF\xBB", TTextEncoding::Unmarked, "\xEF\xBB"},
      {"x\xEF\xBB\xBF", TTextEncoding::Unmarked, "x\xEF\xBB\xBF"},
      {QByteArray("\xFF\xFEt\0", 4), TTextEncoding::Utf16LE, QByteArray("\xFF\xFEt\0", 4)},
      {QByteArray("\xFE\xFF\0t", 4), TTextEncoding::Utf16BE, QByteArray("\xFE\xFF\0t", 4)},
      {"\xFF", TTextEncoding::Unmarked, "\xFF"},
  };
  for (const TCase& c : cases) {
    // Hex keeps the trace readable for inputs holding zero or non-ASCII bytes.
    SCOPED_TRACE(c.Bytes.toHex().toStdString());
    EXPECT_EQ(ByteOrderMarkOf(c.Bytes), c.Want);
    EXPECT_EQ(WithoutUtf8ByteOrderMark(c.Bytes).toByteArray(), c.WithoutUtf8);
  }
  for (const TTextEncoding encoding :
       {TTextEncoding::Utf8, TTextEncoding::Utf16LE, TTextEncoding::Utf16BE}) {
    EXPECT_EQ(ByteOrderMarkOf(ByteOrderMark(encoding) + "x"), encoding);
  }
  EXPECT_TRUE(ByteOrderMark(TTextEncoding::Unmarked).isEmpty());
}
