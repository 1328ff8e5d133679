#include <gtest/gtest.h>

#include <QString>
#include <limits>
#include <optional>
#include <vector>

#include "shared/WholeNumber.h"

using namespace Lumetra::Shared;

namespace {

constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

}  // namespace

// What each form accepts and refuses, at the edges of the ranges the callers ask for.
TEST(WholeNumber, ReadsTheWholeTextWithinTheRange) {
  const TWholeNumberForm signedForm;
  const TWholeNumberForm digitsOnly{.Sign = false};
  const TWholeNumberForm blanks{.Blanks = true};
  struct TCase {
    const char16_t* Text;
    qint64 Min, Max;
    TWholeNumberForm Form;
    std::optional<qint64> Want;
  };
  const std::vector<TCase> cases = {
      {u"42", 0, 100, signedForm, 42},
      {u"+42", -100, 100, signedForm, 42},
      {u"-42", -100, 100, signedForm, -42},
      {u"-0", 0, 0, signedForm, 0},
      {u"007", 0, 100, signedForm, 7},
      {u"", 0, 100, signedForm, std::nullopt},
      {u"-", -100, 100, signedForm, std::nullopt},
      {u"+-4", -100, 100, signedForm, std::nullopt},
      {u" 4", 0, 100, signedForm, std::nullopt},
      {u"4 ", 0, 100, signedForm, std::nullopt},
      {u"1,000", 0, 10000, signedForm, std::nullopt},
      {u"1e3", 0, 10000, signedForm, std::nullopt},
      {u"0x10", 0, 100, signedForm, std::nullopt},
      {u"\u0665", 0, 100, signedForm, std::nullopt},      // a digit of another script
      {u"\uFF15", 0, 100, signedForm, std::nullopt},      // a full-width digit
      {u"\u22125", -100, 100, signedForm, std::nullopt},  // the minus sign character
      // The int range, one past each end refused.
      {u"2147483647", INT32_MIN, INT32_MAX, signedForm, 2147483647},
      {u"2147483648", INT32_MIN, INT32_MAX, signedForm, std::nullopt},
      {u"-2147483648", INT32_MIN, INT32_MAX, signedForm, -2147483648LL},
      {u"-2147483649", INT32_MIN, INT32_MAX, signedForm, std::nullopt},
      // The qint64 range, and far more digits than any number has.
      {u"9223372036854775807", Int64Min, Int64Max, signedForm, Int64Max},
      {u"9223372036854775808", Int64Min, Int64Max, signedForm, std::nullopt},
      {u"-9223372036854775808", Int64Min, Int64Max, signedForm, Int64Min},
      {u"-9223372036854775809", Int64Min, Int64Max, signedForm, std::nullopt},
      {u"18446744073709551617", Int64Min, Int64Max, signedForm, std::nullopt},
      {u"99999999999999999999999999999", Int64Min, Int64Max, signedForm, std::nullopt},
      {u"000000000000000000000000000012", 0, 100, signedForm, 12},
      // A count: digits only, from one up.
      {u"600000", 1, 600000, digitsOnly, 600000},
      {u"600001", 1, 600000, digitsOnly, std::nullopt},
      {u"0", 1, 600000, digitsOnly, std::nullopt},
      {u"+5", 1, 600000, digitsOnly, std::nullopt},
      // ASCII blanks around the number, and only those.
      {u" \t-7\r\n", -100, 100, blanks, -7},
      {u"\v7\f", -100, 100, blanks, 7},
      {u"  ", -100, 100, blanks, std::nullopt},
      {u"- 7", -100, 100, blanks, std::nullopt},
      {u"7\u00A0", -100, 100, blanks, std::nullopt},
      {u"7 7", -100, 100, blanks, std::nullopt},
  };
  for (const TCase& c : cases) {
    const QString text = QString::fromUtf16(c.Text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(ReadWholeNumber(text, c.Min, c.Max, c.Form), c.Want);
  }
  EXPECT_EQ(ReadInt(u"-2147483648"), std::numeric_limits<int>::min());
  EXPECT_EQ(ReadInt(u"2147483648"), std::nullopt);
  EXPECT_EQ(ReadInt(u" 12 ", {.Blanks = true}), 12);
}
