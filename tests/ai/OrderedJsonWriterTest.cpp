/*
 * Checks TOrderedJsonWriter, which turns a sequence of Begin/End, Key, Member and value calls
 * straight into compact JSON text, so members come out in the order they were written and not
 * sorted. Its static helpers are also checked: Quote, which escapes strings, and FormatReal, which
 * writes doubles with 15 significant digits, ignores the C numeric locale, and writes null for
 * values JSON cannot hold.
 */
#include "ai/OrderedJsonWriter.h"

#include <gtest/gtest.h>

#include <clocale>

namespace Lumetra::Ai {
namespace {

TEST(OrderedJsonWriter, MembersKeepTheirOrderAndNestingIsCompact) {
  TOrderedJsonWriter writer;
  writer.BeginObject();
  writer.Member(u"z", 1);
  writer.Key(u"a");
  writer.BeginArray();
  writer.BeginObject();
  writer.EndObject();
  writer.BeginArray();
  writer.EndArray();
  writer.Boolean(true);
  writer.Null();
  writer.String(u"x");
  writer.EndArray();
  // -9007199254740993 is -(2^53 + 1), which no double can hold, so it comes out exactly only if
  // integers skip any conversion to double.
  writer.Member(u"m", qint64(-9007199254740993));
  writer.Key(u"r");
  // Raw writes its text unchanged as the value of the key before it.
  writer.Raw(u"{\"k\":false}");
  writer.EndObject();
  EXPECT_EQ(
      writer.Text(),
      QStringLiteral(R"({"z":1,"a":[{},[],true,null,"x"],"m":-9007199254740993,"r":{"k":false}})"));
}

TEST(OrderedJsonWriter, StringsEscapeSlashAndEveryControlCharacterAndKeepTheRest) {
  const struct {
    QString Text;
    QString Json;
  } cases[] = {
      {QStringLiteral("a/b"), QStringLiteral(R"("a\/b")")},
      {QStringLiteral("\"\\"), QStringLiteral(R"("\"\\")")},
      {QStringLiteral("\b\t\n\f\r"), QStringLiteral(R"("\b\t\n\f\r")")},
      {QString(QChar(0)) + QChar(0x01) + QChar(0x0B) + QChar(0x1F),
       QStringLiteral(R"("\u0000\u0001\u000B\u001F")")},
      {QStringLiteral("\x7f"), QStringLiteral("\"\x7f\"")},
      {QStringLiteral("Grüße €😀"), QStringLiteral("\"Grüße €😀\"")},
      {QString(), QStringLiteral("\"\"")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TOrderedJsonWriter::Quote(c.Text), c.Json) << c.Json.toStdString();
}

TEST(OrderedJsonWriter, RealsAreWidenedAndWrittenWithFifteenDigitsWhateverTheLocale) {
  // A locale with a decimal comma must not leak into the text.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const struct {
    double Value;
    const char* Text;
  } cases[] = {
      {0.1f, "0.100000001490116"},
      {5.0f, "5"},
      {1.1f, "1.10000002384186"},
      {0.8f, "0.800000011920929"},
      {1.0f, "1"},
      {0.9f, "0.899999976158142"},
      {0.0f, "0"},
      {-2.5, "-2.5"},
      {1e20, "1e+20"},
      {1e-7, "1e-07"},
      {0.1, "0.1"},
      {123456789012345678.0, "1.23456789012346e+17"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TOrderedJsonWriter::FormatReal(c.Value), QString::fromLatin1(c.Text));
  // Puts the numeric locale back so later tests in the process do not run under the decimal comma.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(TOrderedJsonWriter::FormatReal(std::numeric_limits<double>::quiet_NaN()),
            QStringLiteral("null"));
  EXPECT_EQ(TOrderedJsonWriter::FormatReal(std::numeric_limits<double>::infinity()),
            QStringLiteral("null"));
}

}  // namespace
}  // namespace Lumetra::Ai
