// The JSON reader the bridge reads its requests with: numbers keep their text as written, and
// text that breaks the rules or the limits is refused.
#include <gtest/gtest.h>

#include "shared/JsonValue.h"

using Lumetra::Shared::TJsonLimits;
using Lumetra::Shared::TJsonValue;

namespace {

QString Repeat(const QString& Text, int Count) { return Text.repeated(Count); }

}  // namespace

TEST(BridgeJson, NumbersKeepTheirTextAsWritten) {
  const QString texts[] = {
      QStringLiteral("0"),
      QStringLiteral("-0"),
      QStringLiteral("10"),
      QStringLiteral("1.50"),
      QStringLiteral("1e3"),
      QStringLiteral("1E+3"),
      QStringLiteral("-1.5e-7"),
      QStringLiteral("0.000"),
      QStringLiteral("123456789012345678901234567890"),  // beyond every machine integer
  };
  for (const QString& text : texts) {
    const std::optional<TJsonValue> value =
        TJsonValue::Parse(QStringLiteral("[ ") + text + QStringLiteral(" ]"));
    ASSERT_TRUE(value) << text.toStdString();
    ASSERT_EQ(value->Elements().size(), 1u);
    EXPECT_TRUE(value->Elements()[0].IsNumber());
    EXPECT_EQ(value->Elements()[0].Text(), text);
    EXPECT_EQ(value->Elements()[0].ScalarText(), text);
  }
}

TEST(BridgeJson, StringsAreUnescaped) {
  struct TCase {
    QString Literal;
    QString Expected;
  };
  const TCase cases[] = {
      {QStringLiteral("\"\""), QString()},
      {QStringLiteral("\"a\\\"b\\\\c\\/d\""), QStringLiteral("a\"b\\c/d")},
      {QStringLiteral("\"\\b\\f\\n\\r\\t\""), QStringLiteral("\b\f\n\r\t")},
      {QStringLiteral("\"\\u00e9\\u20AC\\u0000\""), QStringLiteral("\u00E9\u20AC") + QChar(0)},
      // An escaped surrogate pair is one character; the same character written as it is.
      {QStringLiteral("\"\\uD83D\\uDE00\""), QString::fromUcs4(U"\U0001F600")},
      {QString::fromUcs4(U"\"\U0001F600 \u00E9\""), QString::fromUcs4(U"\U0001F600 \u00E9")},
      // A lone escaped surrogate stays the unit it is.
      {QStringLiteral("\"\\uD800x\""), QString(QChar(0xD800)) + QLatin1Char('x')},
  };
  for (const TCase& c : cases) {
    const std::optional<TJsonValue> value = TJsonValue::Parse(c.Literal);
    ASSERT_TRUE(value) << c.Literal.toStdString();
    EXPECT_TRUE(value->IsString());
    EXPECT_EQ(value->Text(), c.Expected) << c.Literal.toStdString();
  }
}

TEST(BridgeJson, ScalarsArraysAndObjects) {
  const std::optional<TJsonValue> value = TJsonValue::Parse(
      QStringLiteral(" \r\n\t{\"t\": true, \"f\": false, \"n\": null, \"a\": [1, \"x\", []],"
                     " \"o\": {\"k\": {}}, \"d\": 1, \"d\": 2, \"\": 3}\n"));
  ASSERT_TRUE(value);
  ASSERT_TRUE(value->IsObject());
  EXPECT_EQ(value->Members().size(), 8u);
  EXPECT_TRUE(value->Member(u"t")->IsBoolean());
  EXPECT_TRUE(value->Member(u"t")->BooleanValue());
  EXPECT_EQ(value->Member(u"t")->ScalarText(), QStringLiteral("true"));
  EXPECT_EQ(value->Member(u"f")->ScalarText(), QStringLiteral("false"));
  EXPECT_TRUE(value->Member(u"n")->IsNull());
  EXPECT_FALSE(value->Member(u"n")->ScalarText());
  const TJsonValue* array = value->Member(u"a");
  ASSERT_TRUE(array->IsArray());
  ASSERT_EQ(array->Elements().size(), 3u);
  EXPECT_EQ(array->Elements()[1].Text(), QStringLiteral("x"));
  EXPECT_TRUE(array->Elements()[2].IsArray());
  EXPECT_FALSE(array->ScalarText());
  EXPECT_TRUE(value->Member(u"o")->Member(u"k")->IsObject());
  EXPECT_FALSE(value->Member(u"o")->ScalarText());
  EXPECT_EQ(value->Member(u"d")->Text(), QStringLiteral("1"));  // the first of two
  EXPECT_EQ(value->Member(u"")->Text(), QStringLiteral("3"));
  EXPECT_EQ(value->Member(u"missing"), nullptr);
  EXPECT_EQ(array->Member(u"t"), nullptr);  // an array has no members
}

TEST(BridgeJson, MalformedTextIsRefused) {
  const QString texts[] = {
      QString(),
      QStringLiteral(" "),
      QStringLiteral("{"),
      QStringLiteral("}"),
      QStringLiteral("[1,]"),
      QStringLiteral("[,1]"),
      QStringLiteral("[1 2]"),
      QStringLiteral("{\"a\": 1,}"),
      QStringLiteral("{\"a\" 1}"),
      QStringLiteral("{\"a\": }"),
      QStringLiteral("{a: 1}"),
      QStringLiteral("{'a': 1}"),
      QStringLiteral("{1: 1}"),
      QStringLiteral("01"),
      QStringLiteral("-01"),
      QStringLiteral("1."),
      QStringLiteral(".5"),
      QStringLiteral("+1"),
      QStringLiteral("-"),
      QStringLiteral("1e"),
      QStringLiteral("1e+"),
      QStringLiteral("0x10"),
      QStringLiteral("NaN"),
      QStringLiteral("Infinity"),
      QStringLiteral("tru"),
      QStringLiteral("True"),
      QStringLiteral("nul"),
      QStringLiteral("\"abc"),
      QStringLiteral("\"a\tb\""),  // a raw control character inside a string
      QStringLiteral("\"a\nb\""),
      QStringLiteral("\"\\x41\""),
      QStringLiteral("\"\\u12G4\""),
      QStringLiteral("\"\\u12\""),
      QStringLiteral("\"\\"),
      QStringLiteral("[1] [2]"),  // two values
      QStringLiteral("{} x"),
      QStringLiteral("/* note */ 1"),
      QStringLiteral("\uFEFF{}"),  // a byte order mark
      QStringLiteral("\u00A01"),   // a blank JSON does not know
  };
  for (const QString& text : texts) EXPECT_FALSE(TJsonValue::Parse(text)) << text.toStdString();
}

TEST(BridgeJson, NestingBeyondTheDepthLimitIsRefused) {
  const int depth = TJsonLimits().MaxDepth;
  EXPECT_TRUE(
      TJsonValue::Parse(Repeat(QStringLiteral("["), depth) + Repeat(QStringLiteral("]"), depth)));
  EXPECT_FALSE(TJsonValue::Parse(Repeat(QStringLiteral("["), depth + 1) +
                                 Repeat(QStringLiteral("]"), depth + 1)));
  EXPECT_TRUE(TJsonValue::Parse(Repeat(QStringLiteral("{\"a\":"), depth - 1) +
                                QStringLiteral("{}") + Repeat(QStringLiteral("}"), depth - 1)));
  EXPECT_FALSE(TJsonValue::Parse(Repeat(QStringLiteral("{\"a\":"), depth) + QStringLiteral("{}") +
                                 Repeat(QStringLiteral("}"), depth)));
  // Far deeper than any stack would take if the reader followed it.
  EXPECT_FALSE(TJsonValue::Parse(Repeat(QStringLiteral("[{\"a\":"), 500000)));
  TJsonLimits shallow;
  shallow.MaxDepth = 2;
  EXPECT_TRUE(TJsonValue::Parse(u"{\"a\": [1]}", shallow));
  EXPECT_FALSE(TJsonValue::Parse(u"{\"a\": [[1]]}", shallow));
}

TEST(BridgeJson, HugeTextIsRefused) {
  const TJsonLimits limits;
  // More values than the limit: a short text that would build a huge tree.
  const qsizetype values = limits.MaxValues;  // the array itself is one more
  const QString many =
      QStringLiteral("[") + Repeat(QStringLiteral("0,"), int(values) - 1) + QStringLiteral("0]");
  EXPECT_FALSE(TJsonValue::Parse(many));
  TJsonLimits roomy = limits;
  roomy.MaxValues = values + 1;
  EXPECT_TRUE(TJsonValue::Parse(many, roomy));

  // Text over the length limit is refused before it is read, even one valid string.
  TJsonLimits small;
  small.MaxLength = 8;
  EXPECT_TRUE(TJsonValue::Parse(u"[1,2,30]", small));
  EXPECT_FALSE(TJsonValue::Parse(u"[1,2,300]", small));
  small.MaxLength = 1024 * 1024;
  QString text(small.MaxLength + 1, QLatin1Char('a'));
  text[0] = QLatin1Char('"');
  text[text.size() - 1] = QLatin1Char('"');
  EXPECT_FALSE(TJsonValue::Parse(text, small));
  text.chop(2);
  text += QLatin1Char('"');
  EXPECT_TRUE(TJsonValue::Parse(text, small));
}
