/*
 * These tests cover the bridge between page script and native code. A strict JSON reader keeps
 * numbers as written and refuses text beyond limits on depth, value count and length. Requests are
 * parsed into a function identifier, a uuid and a data object, with typed reads of data members.
 * Replies are written as JSON bytes that echo the uuid escaped. The function table gives each
 * function its identifier, group path, parameter names and runtime-only flag. From that table it
 * generates the script wrappers, which are run under node when node is installed.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include "shared/BridgeFunctions.h"
#include "shared/BridgeReply.h"
#include "shared/BridgeRequest.h"
#include "shared/JsonValue.h"
#include "support/TestSupport.h"

using Lumetra::Shared::BridgeFunctionId;
using Lumetra::Shared::BridgeReply;
using Lumetra::Shared::BridgeRequest;
using Lumetra::Shared::TBridgeFunction;
using Lumetra::Shared::TBridgeFunctions;
using Lumetra::Shared::TJsonLimits;
using Lumetra::Shared::TJsonValue;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::RunProgram;
using Lumetra::Tests::WriteFileBytes;

namespace {

// Builds the long nested or repeated texts used to push the reader past its limits.
QString Repeat(const QString& Text, int Count) { return Text.repeated(Count); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// JSON reader

TEST(BridgeJson, NumbersKeepTheirTextAsWritten) {
  // Each text must come back exactly as written, including -0, trailing zeros, exponent spellings
  // and a value too large for any integer type. Both Text and ScalarText are checked.
  const QString texts[] = {
      QStringLiteral("0"),    QStringLiteral("-0"),     QStringLiteral("10"),
      QStringLiteral("1.50"), QStringLiteral("1e3"),    QStringLiteral("1E+3"),
      QStringLiteral("-1.5e-7"), QStringLiteral("0.000"),
      QStringLiteral("123456789012345678901234567890"),  // beyond every machine integer
  };
  for (const QString& text : texts) {
    // Each number is read as the single element of an array.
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
  struct Case {
    QString Literal;
    QString Expected;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    const std::optional<TJsonValue> value = TJsonValue::Parse(c.Literal);
    ASSERT_TRUE(value) << c.Literal.toStdString();
    EXPECT_TRUE(value->IsString());
    EXPECT_EQ(value->Text(), c.Expected) << c.Literal.toStdString();
  }
}

TEST(BridgeJson, ScalarsArraysAndObjects) {
  // The object repeats key "d" and also has an empty key. Leading blanks of every JSON kind and a
  // trailing newline must be accepted.
  const std::optional<TJsonValue> value = TJsonValue::Parse(
      QStringLiteral(" \r\n\t{\"t\": true, \"f\": false, \"n\": null, \"a\": [1, \"x\", []],"
                     " \"o\": {\"k\": {}}, \"d\": 1, \"d\": 2, \"\": 3}\n"));
  ASSERT_TRUE(value);
  ASSERT_TRUE(value->IsObject());
  // Members keeps both "d" entries, so eight members are counted for seven distinct keys.
  EXPECT_EQ(value->Members().size(), 8u);
  EXPECT_TRUE(value->Member(u"t")->IsBoolean());
  EXPECT_TRUE(value->Member(u"t")->BooleanValue());
  EXPECT_EQ(value->Member(u"t")->ScalarText(), QStringLiteral("true"));
  EXPECT_EQ(value->Member(u"f")->ScalarText(), QStringLiteral("false"));
  EXPECT_TRUE(value->Member(u"n")->IsNull());
  // ScalarText gives no value for null, arrays and objects, and gives the word for a Boolean.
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
  // A key that is absent gives a null pointer rather than a null value.
  EXPECT_EQ(value->Member(u"missing"), nullptr);
  EXPECT_EQ(array->Member(u"t"), nullptr);  // an array has no members
}

TEST(BridgeJson, MalformedTextIsRefused) {
  // Each text breaks strict JSON: empty or blank input, trailing or leading commas, unquoted or
  // single-quoted keys, leading zeros, incomplete numbers, hex, NaN, misspelled words, raw control
  // characters in strings, bad escapes, trailing content, comments, a byte order mark and a
  // non-JSON blank.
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
  for (const QString& text : texts)
    EXPECT_FALSE(TJsonValue::Parse(text)) << text.toStdString();
}

TEST(BridgeJson, NestingBeyondTheDepthLimitIsRefused) {
  // Depth counts containers only. Exactly MaxDepth nested arrays are read and one more is refused.
  // For objects, depth - 1 wrappers plus the inner {} reach the limit exactly.
  const int depth = TJsonLimits().MaxDepth;
  EXPECT_TRUE(TJsonValue::Parse(Repeat(QStringLiteral("["), depth) +
                                Repeat(QStringLiteral("]"), depth)));
  EXPECT_FALSE(TJsonValue::Parse(Repeat(QStringLiteral("["), depth + 1) +
                                 Repeat(QStringLiteral("]"), depth + 1)));
  EXPECT_TRUE(TJsonValue::Parse(Repeat(QStringLiteral("{\"a\":"), depth - 1) +
                                QStringLiteral("{}") + Repeat(QStringLiteral("}"), depth - 1)));
  EXPECT_FALSE(TJsonValue::Parse(Repeat(QStringLiteral("{\"a\":"), depth) + QStringLiteral("{}") +
                                 Repeat(QStringLiteral("}"), depth)));
  // Far deeper than any stack would take if the reader followed it.
  EXPECT_FALSE(TJsonValue::Parse(Repeat(QStringLiteral("[{\"a\":"), 500000)));
  TJsonLimits shallow;
  // With MaxDepth 2, {"a": [1]} uses two containers and is read, while [[1]] inside the object
  // makes three and is refused.
  shallow.MaxDepth = 2;
  EXPECT_TRUE(TJsonValue::Parse(u"{\"a\": [1]}", shallow));
  EXPECT_FALSE(TJsonValue::Parse(u"{\"a\": [[1]]}", shallow));
}

TEST(BridgeJson, HugeTextIsRefused) {
  const TJsonLimits limits;
  // More values than the limit: a short text that would build a huge tree.
  const qsizetype values = limits.MaxValues;  // the array itself is one more
  // The text holds `values` zeros plus the array itself, one value over MaxValues. Raising
  // MaxValues by one lets it through, which shows containers count as values.
  const QString many = QStringLiteral("[") + Repeat(QStringLiteral("0,"), int(values) - 1) +
                       QStringLiteral("0]");
  EXPECT_FALSE(TJsonValue::Parse(many));
  TJsonLimits roomy = limits;
  roomy.MaxValues = values + 1;
  EXPECT_TRUE(TJsonValue::Parse(many, roomy));

  // Text over the length limit is refused before it is read, even one valid string.
  TJsonLimits small;
  // The length limit is inclusive: "[1,2,30]" is exactly 8 characters and is read, while the
  // 9-character "[1,2,300]" is not.
  small.MaxLength = 8;
  EXPECT_TRUE(TJsonValue::Parse(u"[1,2,30]", small));
  EXPECT_FALSE(TJsonValue::Parse(u"[1,2,300]", small));
  small.MaxLength = 1024 * 1024;
  // The text is one quoted string of MaxLength + 1 characters and is refused. Chopping the last
  // two characters and re-adding the closing quote leaves exactly MaxLength characters, which is
  // accepted.
  QString text(small.MaxLength + 1, QLatin1Char('a'));
  text[0] = QLatin1Char('"');
  text[text.size() - 1] = QLatin1Char('"');
  EXPECT_FALSE(TJsonValue::Parse(text, small));
  text.chop(2);
  text += QLatin1Char('"');
  EXPECT_TRUE(TJsonValue::Parse(text, small));
}

// ---------------------------------------------------------------------------------------------
// Requests

TEST(BridgeRequestParse, ReadsOrDropsByTheRules) {
  // Read says whether Parse returns a request. Id and Uuid are compared only when it does.
  struct Case {
    QString Text;
    bool Read;
    int Id = 0;
    QString Uuid = QString();
  };
  // Rules shown by these cases: id may be a JSON integer or a text of ASCII decimal digits,
  // optionally signed, with leading zeros allowed; it must fit in an int. The expected -2147483647
  // - 1 avoids writing 2147483648, which does not fit an int before negation. The uuid is read as
  // scalar text, and null gives the empty text.
  const Case cases[] = {
      {QStringLiteral("{\"id\": \"10002\", \"uuid\": \"a1\", \"data\": {}}"), true, 10002,
       QStringLiteral("a1")},
      {QStringLiteral("{\"id\": 10002, \"uuid\": \"a1\", \"data\": {}}"), true, 10002,
       QStringLiteral("a1")},
      {QStringLiteral("\n{\"data\":{\"x\":[1]},\"uuid\":\"0f8c2a1e-3b4d-4a5e-9c7b-1d2e3f405162\","
                      "\"id\":30001}\n"),
       true, 30001, QStringLiteral("0f8c2a1e-3b4d-4a5e-9c7b-1d2e3f405162")},
      // Identifiers outside the table are read; the dispatcher finds no function for them.
      {QStringLiteral("{\"id\": 99999, \"uuid\": \"a1\", \"data\": {}}"), true, 99999,
       QStringLiteral("a1")},
      {QStringLiteral("{\"id\": \"010001\", \"uuid\": \"a1\", \"data\": {}}"), true, 10001,
       QStringLiteral("a1")},
      {QStringLiteral("{\"id\": \"+10001\", \"uuid\": \"a1\", \"data\": {}}"), true, 10001,
       QStringLiteral("a1")},
      {QStringLiteral("{\"id\": -2147483648, \"uuid\": \"a1\", \"data\": {}}"), true,
       -2147483647 - 1, QStringLiteral("a1")},
      {QStringLiteral("{\"id\": -0, \"uuid\": \"a1\", \"data\": {}}"), true, 0,
       QStringLiteral("a1")},
      // uuid read as text: a number as written, a Boolean as its word, null as the empty text.
      {QStringLiteral("{\"id\": 10001, \"uuid\": 5.0, \"data\": {}}"), true, 10001,
       QStringLiteral("5.0")},
      {QStringLiteral("{\"id\": 10001, \"uuid\": true, \"data\": {}}"), true, 10001,
       QStringLiteral("true")},
      {QStringLiteral("{\"id\": 10001, \"uuid\": null, \"data\": {}}"), true, 10001, QString()},
      {QStringLiteral("{\"id\": 10001, \"uuid\": \"a\\\"1\", \"data\": {}}"), true, 10001,
       QStringLiteral("a\"1")},
      // Missing members; data required even for a function that reads none.
      {QStringLiteral("{\"id\": 10001, \"uuid\": \"a1\"}"), false},
      {QStringLiteral("{\"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": 10001, \"data\": {}}"), false},
      {QStringLiteral("{}"), false},
      // Wrong kinds.
      {QStringLiteral("{\"id\": 10001, \"uuid\": \"a1\", \"data\": []}"), false},
      {QStringLiteral("{\"id\": 10001, \"uuid\": \"a1\", \"data\": null}"), false},
      {QStringLiteral("{\"id\": 10001, \"uuid\": \"a1\", \"data\": \"{}\"}"), false},
      {QStringLiteral("{\"id\": 10001, \"uuid\": {}, \"data\": {}}"), false},
      {QStringLiteral("{\"id\": 10001, \"uuid\": [\"a1\"], \"data\": {}}"), false},
      {QStringLiteral("{\"id\": [10001], \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": {}, \"uuid\": \"a1\", \"data\": {}}"), false},
      // An id that is no decimal whole number.
      {QStringLiteral("{\"id\": 10001.5, \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": 10001.0, \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": 1e4, \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": \"abc\", \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": \"\", \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": \" 10001\", \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": \"10001 \", \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": \"0x2711\", \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": \"-\", \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": \"\u0661\u0660\", \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": 2147483648, \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": 99999999999999999999, \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": true, \"uuid\": \"a1\", \"data\": {}}"), false},
      {QStringLiteral("{\"id\": null, \"uuid\": \"a1\", \"data\": {}}"), false},
      // Not an object, or not one JSON value.
      {QStringLiteral("\"kvo-webbrowser-clicked\""), false},
      {QStringLiteral("[{\"id\": 10001, \"uuid\": \"a1\", \"data\": {}}]"), false},
      {QStringLiteral("{\"id\": 10001, \"uuid\": \"a1\", \"data\": {}"), false},
      {QStringLiteral("{\"id\": 10001, \"uuid\": \"a1\", \"data\": {}} {}"), false},
      {QStringLiteral("kvo-webbrowser-clicked"), false},
      {QString(), false},
  };
  // ASSERT_EQ stops the whole test at the first case read wrongly, so the later field checks never
  // see a missing request.
  for (const Case& c : cases) {
    const std::optional<BridgeRequest> request = BridgeRequest::Parse(c.Text);
    ASSERT_EQ(request.has_value(), c.Read) << c.Text.toStdString();
    if (!request)
      continue;
    EXPECT_EQ(request->FunctionId(), c.Id) << c.Text.toStdString();
    EXPECT_EQ(request->Uuid(), c.Uuid) << c.Text.toStdString();
    // Every request that is read carries an object as data.
    EXPECT_TRUE(request->Data().IsObject());
  }
}

TEST(BridgeRequestParse, RequestsOverTheLimitsAreDropped) {
  // Ten thousand nested arrays inside data exceed the default depth, so the whole request is
  // dropped instead of being partly read.
  const QString deep = QStringLiteral("{\"id\": 10001, \"uuid\": \"a1\", \"data\": {\"a\": ") +
                       Repeat(QStringLiteral("["), 10000) + Repeat(QStringLiteral("]"), 10000) +
                       QStringLiteral("}}");
  EXPECT_FALSE(BridgeRequest::Parse(deep));
  const QString text = QStringLiteral("{\"id\": 10001, \"uuid\": \"a1\", \"data\": {}}");
  TJsonLimits small;
  // The length limit applies to the whole request text, inclusively: one character short is
  // refused and the exact length is read.
  small.MaxLength = text.size() - 1;
  EXPECT_FALSE(BridgeRequest::Parse(text, small));
  small.MaxLength = text.size();
  EXPECT_TRUE(BridgeRequest::Parse(text, small));
}

TEST(BridgeRequestParse, MembersOfDataAsTexts) {
  const std::optional<BridgeRequest> request = BridgeRequest::Parse(QStringLiteral(
      "{\"id\": 60010, \"uuid\": \"a1\", \"data\": {\"s\": \"text \\u00e9\", \"n\": 5, "
      "\"f\": 1.50, \"x\": 1e3, \"z\": -0, \"t\": true, \"fa\": false, \"nul\": null, "
      "\"e\": \"\", \"a\": [\"x\"], \"o\": {}}}"));
  ASSERT_TRUE(request);
  // An Expected of std::nullopt means MemberText itself fails, not that it returns the default.
  struct Case {
    const char16_t* Name;
    QString Default;
    std::optional<QString> Expected;
  };
  // MemberText unescapes strings and returns numbers and Booleans as written. It returns the
  // default for null or absent members, keeps a present empty string empty, and fails on arrays
  // and objects.
  const Case cases[] = {
      {u"s", QString(), QStringLiteral("text \u00E9")},
      {u"n", QString(), QStringLiteral("5")},
      {u"f", QString(), QStringLiteral("1.50")},
      {u"x", QString(), QStringLiteral("1e3")},
      {u"z", QString(), QStringLiteral("-0")},
      {u"t", QString(), QStringLiteral("true")},
      {u"fa", QStringLiteral("true"), QStringLiteral("false")},
      // Absent or null: the default, empty where none is given.
      {u"nul", QStringLiteral("normal"), QStringLiteral("normal")},
      {u"nul", QString(), QString()},
      {u"missing", QStringLiteral("Open file"), QStringLiteral("Open file")},
      {u"missing", QString(), QString()},
      // A present empty text stays empty, whatever the default.
      {u"e", QStringLiteral("normal"), QString()},
      // An array or an object where a text is read fails the handler.
      {u"a", QString(), std::nullopt},
      {u"o", QStringLiteral("x"), std::nullopt},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromUtf16(c.Name);
    EXPECT_EQ(request->MemberText(name, c.Default), c.Expected) << name.toStdString();
  }
  // Member exposes the raw value. A present null is a non-null pointer to a null value, unlike an
  // absent member.
  ASSERT_NE(request->Member(u"nul"), nullptr);
  EXPECT_TRUE(request->Member(u"nul")->IsNull());
  EXPECT_EQ(request->Member(u"missing"), nullptr);
  ASSERT_NE(request->Member(u"a"), nullptr);
  EXPECT_EQ(request->Member(u"a")->Elements()[0].Text(), QStringLiteral("x"));
  EXPECT_TRUE(request->Member(u"o")->IsObject());
  EXPECT_TRUE(request->Member(u"t")->BooleanValue());
  EXPECT_TRUE(request->Member(u"f")->IsNumber());
}

// ---------------------------------------------------------------------------------------------
// Replies

TEST(BridgeReplyFormat, BytesForEachKindOfResult) {
  // Result is placed in the reply as raw JSON text: BooleanResult and TextResult give its JSON
  // spelling, and the "1.5" case shows a number passed through directly. Replies use ", " and ": "
  // separators in the order uuid, success, result.
  struct Case {
    QString Uuid;
    bool Success;
    QString Result;
    QByteArray Expected;
  };
  const Case cases[] = {
      {QStringLiteral("a1"), true, BridgeReply::BooleanResult(true),
       R"({"uuid": "a1", "success": true, "result": true})"},
      {QStringLiteral("a1"), true, BridgeReply::BooleanResult(false),
       R"({"uuid": "a1", "success": true, "result": false})"},
      {QStringLiteral("c3"), true, BridgeReply::TextResult(QStringLiteral("2026.10")),
       R"({"uuid": "c3", "success": true, "result": "2026.10"})"},
      {QStringLiteral("b2"), false, BridgeReply::TextResult(QStringLiteral("Missing filePath")),
       R"({"uuid": "b2", "success": false, "result": "Missing filePath"})"},
      {QStringLiteral("d4"), true, BridgeReply::TextResult(QString()),
       R"({"uuid": "d4", "success": true, "result": ""})"},
      {QStringLiteral("e5"), true, QStringLiteral("1.5"),
       R"({"uuid": "e5", "success": true, "result": 1.5})"},
      {QStringLiteral("f6"), true,
       BridgeReply::TextResult(QStringLiteral("/home/u/a b\tc\u20AC\u00E9.txt")),
       "{\"uuid\": \"f6\", \"success\": true, \"result\": "
       "\"\\/home\\/u\\/a b\\tc\\u20AC\xC3\xA9.txt\"}"},
      {QStringLiteral("0f8c2a1e-3b4d-4a5e-9c7b-1d2e3f405162"), true,
       QStringLiteral("{\"top\": 10, \"left\": 20, \"width\": 640, \"height\": 480}"),
       R"({"uuid": "0f8c2a1e-3b4d-4a5e-9c7b-1d2e3f405162", "success": true, )"
       R"("result": {"top": 10, "left": 20, "width": 640, "height": 480}})"},
  };
  // Comparing UTF-8 bytes checks the exact encoding, not just equal text.
  for (const Case& c : cases)
    EXPECT_EQ(BridgeReply::Format(c.Uuid, c.Success, c.Result).toUtf8(), c.Expected);
}

TEST(BridgeReplyFormat, ListResults) {
  // ListResult writes "[]" for an empty list and joins escaped texts with "," unless another
  // separator is given. Slashes are escaped as in TextResult.
  EXPECT_EQ(BridgeReply::ListResult({}), QStringLiteral("[]"));
  EXPECT_EQ(BridgeReply::ListResult({}, u", "), QStringLiteral("[]"));
  EXPECT_EQ(BridgeReply::ListResult({QStringLiteral("a")}), QStringLiteral("[\"a\"]"));
  EXPECT_EQ(BridgeReply::ListResult({QStringLiteral("a"), QStringLiteral("b\"c")}),
            QStringLiteral("[\"a\",\"b\\\"c\"]"));
  EXPECT_EQ(BridgeReply::ListResult({QStringLiteral("/x"), QStringLiteral("/y")}, u", "),
            QStringLiteral("[\"\\/x\", \"\\/y\"]"));
}

TEST(BridgeReplyFormat, HostileUuidIsEscapedAndTheReplyParses) {
  // Each uuid carries quotes, backslashes, control characters, text shaped like extra members,
  // brackets, non-ASCII characters or nothing at all. Qt's parser must still find exactly three
  // members, so nothing in the uuid can add or replace a member.
  const QString uuids[] = {
      QStringLiteral("a\"b"),
      QStringLiteral("a\\"),
      QStringLiteral("\", \"success\": false, \"x\": \""),
      QStringLiteral("line\nbreak\r\ttab") + QChar(0x01) + QChar(0x1F) + QChar(0x7F),
      QStringLiteral("}{]["),
      QStringLiteral("\u20AC\u00E9\U0001F600"),
      QString(),
  };
  for (const QString& uuid : uuids) {
    const QString reply = BridgeReply::Format(uuid, true, BridgeReply::BooleanResult(true));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << reply.toStdString();
    const QJsonObject object = document.object();
    EXPECT_EQ(object.size(), 3);
    EXPECT_EQ(object.value(QStringLiteral("uuid")).toString(), uuid);
    EXPECT_EQ(object.value(QStringLiteral("success")), QJsonValue(true));
    EXPECT_EQ(object.value(QStringLiteral("result")), QJsonValue(true));
    // Our own reader takes it back as well.
    const std::optional<TJsonValue> again = TJsonValue::Parse(reply);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Member(u"uuid")->Text(), uuid);
  }
  // The exact bytes show a quote escaped as \" and a newline as \n.
  EXPECT_EQ(BridgeReply::Format(QStringLiteral("a\"b\n"), false,
                                BridgeReply::TextResult(QStringLiteral("x")))
                .toUtf8(),
            QByteArray(R"({"uuid": "a\"b\n", "success": false, "result": "x"})"));
}

TEST(BridgeReplyFormat, RequestUuidComesBackUnchanged) {
  // The uuid holds an escaped quote, a backslash, U+0001 and a surrogate pair. Parsing, then
  // formatting, then parsing with Qt must give back the same text.
  const std::optional<BridgeRequest> request = BridgeRequest::Parse(QStringLiteral(
      "{\"id\": 10001, \"uuid\": \"q\\\"\\\\\\u0001\\uD83D\\uDE00\", \"data\": {}}"));
  ASSERT_TRUE(request);
  const QString reply =
      BridgeReply::Format(request->Uuid(), true, BridgeReply::TextResult(QStringLiteral("2026.10")));
  const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
  ASSERT_TRUE(document.isObject()) << reply.toStdString();
  EXPECT_EQ(document.object().value(QStringLiteral("uuid")).toString(), request->Uuid());
  EXPECT_EQ(request->Uuid(), QStringLiteral("q\"\\") + QChar(1) + QString::fromUcs4(U"\U0001F600"));
}

// ---------------------------------------------------------------------------------------------
// The function table

TEST(BridgeFunctionTable, EveryFunctionOnceWithItsGroup) {
  // The table has 61 entries with no repeated identifier or path. Find must return a pointer into
  // the same table, not to a copy.
  const std::span<const TBridgeFunction> all = TBridgeFunctions::All();
  EXPECT_EQ(all.size(), 61u);
  QSet<int> ids;
  QSet<QString> paths;
  QMap<QString, int> perGroup;
  for (const TBridgeFunction& function : all) {
    EXPECT_FALSE(ids.contains(function.IdNumber())) << function.IdNumber();
    ids.insert(function.IdNumber());
    const QString path = TBridgeFunctions::Path(function);
    EXPECT_FALSE(paths.contains(path)) << path.toStdString();
    paths.insert(path);
    // Group is held as Latin-1 data and size. Top-level functions have an empty group.
    ++perGroup[QString::fromLatin1(function.Group.data(), qsizetype(function.Group.size()))];
    EXPECT_EQ(TBridgeFunctions::Find(function.IdNumber()), &function);
    // Identifiers run in thousands per group: 1xxxx for the top level, system, menus,
    // registry and tray; then one ten-thousand per group.
    EXPECT_GE(function.IdNumber(), 10001);
    EXPECT_LE(function.IdNumber(), 90001);
  }
  // The counts add up to the 61 entries: 2+5+2+6+4+3+4+9+6+12+4+3+1.
  const QMap<QString, int> expected = {
      {QString(), 2},        {QStringLiteral("system"), 5},   {QStringLiteral("mainMenu"), 2},
      {QStringLiteral("registry"), 6}, {QStringLiteral("trayMenu"), 4},
      {QStringLiteral("dialogs"), 3},  {QStringLiteral("files"), 4},
      {QStringLiteral("folders"), 9},  {QStringLiteral("app"), 6},
      {QStringLiteral("window"), 12},  {QStringLiteral("shell"), 4},
      {QStringLiteral("themes"), 3},   {QStringLiteral("base64"), 1},
  };
  EXPECT_EQ(perGroup, expected);
  // These identifiers lie below the first, in gaps between groups, past the last, or are negative,
  // and Find must give null for each.
  for (const int missing : {0, 1, 10000, 10003, 11006, 12000, 40010, 60013, 90002, 99999, -10001})
    EXPECT_EQ(TBridgeFunctions::Find(missing), nullptr) << missing;
}

TEST(BridgeFunctionTable, SpotChecksOfIdentifiersAndMembers) {
  struct Case {
    BridgeFunctionId Id;
    int Number;
    QString Path;
    QStringList Members;
  };
  // Paths are group and name joined by a dot, or just the name for top-level functions.
  // MemberNames keeps the parameter order.
  const Case cases[] = {
      {BridgeFunctionId::Hello, 10001, QStringLiteral("hello"), {}},
      {BridgeFunctionId::IsRuntime, 10002, QStringLiteral("isRuntime"), {}},
      {BridgeFunctionId::SystemNotification, 11005, QStringLiteral("system.notification"),
       {QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("body")}},
      {BridgeFunctionId::TrayMenuUpdateItem, 14004, QStringLiteral("trayMenu.updateItem"),
       {QStringLiteral("id"), QStringLiteral("caption"), QStringLiteral("enabled"),
        QStringLiteral("image")}},
      {BridgeFunctionId::DialogsSaveFile, 20002, QStringLiteral("dialogs.saveFile"),
       {QStringLiteral("fileName"), QStringLiteral("title"), QStringLiteral("fileTypes"),
        QStringLiteral("overwritePrompt")}},
      {BridgeFunctionId::FilesWriteTextFile, 30003, QStringLiteral("files.writeTextFile"),
       {QStringLiteral("filePath"), QStringLiteral("contents")}},
      {BridgeFunctionId::FoldersListFiles, 40004, QStringLiteral("folders.listFiles"),
       {QStringLiteral("dirPath"), QStringLiteral("fileMask"), QStringLiteral("allDirs")}},
      {BridgeFunctionId::AppNavigate, 50006, QStringLiteral("app.navigate"),
       {QStringLiteral("url")}},
      {BridgeFunctionId::WindowSetSize, 60010, QStringLiteral("window.setSize"),
       {QStringLiteral("top"), QStringLiteral("left"), QStringLiteral("width"),
        QStringLiteral("height")}},
      {BridgeFunctionId::ShellCommand, 70003, QStringLiteral("shell.command"),
       {QStringLiteral("command"), QStringLiteral("workingDir"), QStringLiteral("showWindow")}},
      {BridgeFunctionId::ThemesSetTheme, 80003, QStringLiteral("themes.setTheme"),
       {QStringLiteral("name")}},
      {BridgeFunctionId::Base64DecodeToFile, 90001, QStringLiteral("base64.decodeToFile"),
       {QStringLiteral("filePath"), QStringLiteral("contents")}},
  };
  for (const Case& c : cases) {
    const TBridgeFunction* function = TBridgeFunctions::Find(c.Id);
    ASSERT_NE(function, nullptr) << c.Number;
    EXPECT_EQ(function->IdNumber(), c.Number);
    EXPECT_EQ(TBridgeFunctions::Path(*function), c.Path);
    EXPECT_EQ(TBridgeFunctions::MemberNames(*function), c.Members) << c.Number;
  }
}

TEST(BridgeFunctionTable, RuntimeOnlyFunctionsAndTheirNotice) {
  // Duplicates would silently vanish from a QSet, so the size assertion guards the expected list
  // itself.
  const QSet<QString> runtimeOnly = {
      QStringLiteral("system.logoff"),       QStringLiteral("system.reboot"),
      QStringLiteral("system.shutdown"),     QStringLiteral("mainMenu.setItems"),
      QStringLiteral("mainMenu.updateItem"), QStringLiteral("trayMenu.showIcon"),
      QStringLiteral("trayMenu.hideIcon"),   QStringLiteral("trayMenu.setItems"),
      QStringLiteral("trayMenu.updateItem"), QStringLiteral("files.extractFile"),
      QStringLiteral("app.enterFullscreen"), QStringLiteral("app.exitFullscreen"),
      QStringLiteral("app.getArgs"),         QStringLiteral("window.setStyle"),
      QStringLiteral("window.getState"),     QStringLiteral("window.setState"),
      QStringLiteral("window.setTitle"),     QStringLiteral("window.getSize"),
      QStringLiteral("window.setSize"),      QStringLiteral("window.getBorder"),
      QStringLiteral("window.setBorder"),    QStringLiteral("themes.getTheme"),
      QStringLiteral("themes.getThemes"),    QStringLiteral("themes.setTheme"),
  };
  ASSERT_EQ(runtimeOnly.size(), 24);
  QSet<QString> flagged;
  for (const TBridgeFunction& function : TBridgeFunctions::All()) {
    if (function.RuntimeOnly)
      flagged.insert(TBridgeFunctions::Path(function));
  }
  EXPECT_EQ(flagged, runtimeOnly);
  // Closing the app is not runtime-only, even though the other fullscreen app functions are.
  EXPECT_FALSE(TBridgeFunctions::Find(BridgeFunctionId::AppClose)->RuntimeOnly);

  // The notice is built from the full path, prefixed with "kvo." and followed by "()".
  EXPECT_EQ(TBridgeFunctions::RuntimeOnlyNotice(*TBridgeFunctions::Find(60010)),
            QStringLiteral("Calls to kvo.window.setSize() works only at runtime."));
  EXPECT_EQ(TBridgeFunctions::RuntimeOnlyNotice(*TBridgeFunctions::Find(30004)),
            QStringLiteral("Calls to kvo.files.extractFile() works only at runtime."));
}

// The page-side object as its listing gives it: groups in order, each with its functions in
// order, and the functions that take no parameter.
TEST(BridgeFunctionTable, MatchesThePageSideObject) {
  // Groups are listed in the page-side order, and ScriptGroups must follow it. Within each group,
  // function names must appear in the same order as in All().
  const QList<QPair<QString, QStringList>> groups = {
      {QStringLiteral("dialogs"), {"openFile", "saveFile", "selFolder"}},
      {QStringLiteral("files"), {"fileExists", "deleteFile", "writeTextFile", "extractFile"}},
      {QStringLiteral("folders"),
       {"dirExists", "createDir", "deleteDir", "listFiles", "getTempDir", "getUserDocumentsDir",
        "getUserDesktopDir", "getAppExecutableDir", "getAppDataDir"}},
      {QStringLiteral("app"),
       {"close", "inFullscreen", "enterFullscreen", "exitFullscreen", "getArgs", "navigate"}},
      {QStringLiteral("window"),
       {"getStyle", "setStyle", "getState", "setState", "getTitle", "setTitle", "getZoom",
        "setZoom", "getSize", "setSize", "getBorder", "setBorder"}},
      {QStringLiteral("shell"), {"execute", "explore", "command", "windows"}},
      {QStringLiteral("themes"), {"getTheme", "getThemes", "setTheme"}},
      {QStringLiteral("base64"), {"decodeToFile"}},
      {QStringLiteral("system"), {"logoff", "reboot", "shutdown", "macAddresses", "notification"}},
      {QStringLiteral("mainMenu"), {"setItems", "updateItem"}},
      {QStringLiteral("registry"),
       {"writeValue", "readValue", "valueExist", "deleteValue", "keyExist", "deleteKey"}},
      {QStringLiteral("trayMenu"), {"showIcon", "hideIcon", "setItems", "updateItem"}},
  };
  QStringList groupNames;
  for (const auto& group : groups) {
    groupNames << group.first;
    QStringList names;
    for (const TBridgeFunction& function : TBridgeFunctions::All()) {
      if (QString::fromLatin1(function.Group.data(), qsizetype(function.Group.size())) ==
          group.first)
        names << QString::fromLatin1(function.Name.data(), qsizetype(function.Name.size()));
    }
    EXPECT_EQ(names, group.second) << group.first.toStdString();
  }
  EXPECT_EQ(TBridgeFunctions::ScriptGroups(), groupNames);

  // An empty MemberNames list must match exactly the functions that take no parameter in the
  // page-side object.
  const QSet<QString> withoutParameter = {
      "hello", "isRuntime", "folders.getTempDir", "folders.getUserDocumentsDir",
      "folders.getUserDesktopDir", "folders.getAppExecutableDir", "folders.getAppDataDir",
      "app.close", "app.inFullscreen", "app.enterFullscreen", "app.exitFullscreen", "app.getArgs",
      "window.getStyle", "window.getState", "window.getTitle", "window.getZoom", "window.getSize",
      "window.getBorder", "shell.windows", "themes.getTheme", "themes.getThemes", "system.logoff",
      "system.reboot", "system.shutdown", "system.macAddresses", "trayMenu.showIcon",
      "trayMenu.hideIcon"};
  QSet<QString> withoutMembers;
  for (const TBridgeFunction& function : TBridgeFunctions::All()) {
    if (TBridgeFunctions::MemberNames(function).isEmpty())
      withoutMembers.insert(TBridgeFunctions::Path(function));
  }
  EXPECT_EQ(withoutMembers, withoutParameter);
}

// The generated wrappers inside a page-side object with a recording `call`, checked and run by
// the script engine on this machine: every wrapper posts its own identifier, with `{}` or with
// the argument it was given.
TEST(BridgeFunctionTable, WrapperScriptRunsInAScriptEngine) {
  // The wrappers use CRLF line ends only. Top-level functions call through this, grouped ones
  // through window.kvo. The last function of a group has no trailing comma, and each group closes
  // with "},".
  const QString wrappers = TBridgeFunctions::WrapperScript();
  EXPECT_FALSE(wrappers.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
  EXPECT_TRUE(wrappers.endsWith(QStringLiteral("\r\n")));
  EXPECT_TRUE(wrappers.startsWith(
      QStringLiteral("  hello: function () { return this.call(10001, {}); },\r\n"
                     "  isRuntime: function () { return this.call(10002, {}); },\r\n"
                     "  dialogs: {\r\n"
                     "    openFile: function (args) { return window.kvo.call(20001, args); },\r\n")));
  EXPECT_TRUE(wrappers.contains(
      QStringLiteral("    getTempDir: function () { return window.kvo.call(40005, {}); },\r\n")));
  EXPECT_TRUE(wrappers.endsWith(
      QStringLiteral("    updateItem: function (args) { return window.kvo.call(14004, args); }\r\n"
                     "  },\r\n")));

  // Without node on the path, only the text checks above run.
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty())
    GTEST_SKIP() << "no script engine (node) on this machine";

  // Each row is [path, identifier, takes parameters], handed to the script as compact JSON.
  QJsonArray table;
  for (const TBridgeFunction& function : TBridgeFunctions::All()) {
    table.append(QJsonArray{TBridgeFunctions::Path(function), function.IdNumber(),
                            !TBridgeFunctions::MemberNames(function).isEmpty()});
  }
  // For every row, the script finds the wrapper and checks that its declared parameter count
  // matches, that it returns call's result, and that it posts exactly one call with its own
  // identifier. A wrapper with parameters must post the given object itself; one without must post
  // a fresh {}. Counting top-level functions plus group members gives the table length plus one,
  // for call itself; the empty events object adds nothing.
  const QString script =
      QStringLiteral(
          "'use strict';\r\n"
          "var posted = [];\r\n"
          "var window = {};\r\n"
          "window.kvo = {\r\n"
          "  call: function (funcID, args) { posted.push({id: funcID, data: args}); "
          "return 'promise'; },\r\n") +
      wrappers +
      QStringLiteral(
          "  events: {}\r\n"
          "};\r\n"
          "var table = ") +
      QString::fromUtf8(QJsonDocument(table).toJson(QJsonDocument::Compact)) +
      QStringLiteral(
          ";\r\n"
          "var faults = [];\r\n"
          "table.forEach(function (row) {\r\n"
          "  var parts = row[0].split('.');\r\n"
          "  var owner = parts.length == 1 ? window.kvo : window.kvo[parts[0]];\r\n"
          "  var fn = owner && owner[parts[parts.length - 1]];\r\n"
          "  if (typeof fn !== 'function') { faults.push('missing ' + row[0]); return; }\r\n"
          "  if (fn.length !== (row[2] ? 1 : 0)) faults.push('parameters of ' + row[0]);\r\n"
          "  var args = {probe: row[1]};\r\n"
          "  posted = [];\r\n"
          "  if (fn.call(owner, args) !== 'promise') faults.push('result of ' + row[0]);\r\n"
          "  if (posted.length !== 1 || posted[0].id !== row[1]) faults.push('id of ' + row[0]);\r\n"
          "  else if (row[2] ? posted[0].data !== args :\r\n"
          "           JSON.stringify(posted[0].data) !== '{}' || posted[0].data === args)\r\n"
          "    faults.push('data of ' + row[0]);\r\n"
          "});\r\n"
          "var count = 0;\r\n"
          "Object.keys(window.kvo).forEach(function (key) {\r\n"
          "  var member = window.kvo[key];\r\n"
          "  if (typeof member === 'function') count++;\r\n"
          "  else Object.keys(member).forEach(function () { count++; });\r\n"
          "});\r\n"
          "if (count !== table.length + 1) faults.push('members: ' + count);\r\n"
          "console.log(faults.length ? faults.join('\\n') : 'ok');\r\n");
  // The script is first syntax-checked with --check, then run. Success means exit code 0 and "ok"
  // on standard output.
  const QString file = NewTempDir() + QStringLiteral("wrappers.js");
  WriteFileBytes(file, script.toUtf8());

  const auto check = RunProgram(node, {QStringLiteral("--check"), file});
  ASSERT_TRUE(check.Finished);
  EXPECT_EQ(check.ExitCode, 0) << check.Err.toStdString();
  const auto run = RunProgram(node, {file});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out.trimmed(), QStringLiteral("ok"));
}
