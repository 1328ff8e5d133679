// Reading a page's request: what is read, and what is dropped without a reply.
#include <gtest/gtest.h>

#include "browser/bridge/BridgeRequest.h"
#include "shared/JsonValue.h"

using Lumetra::Browser::TBridgeRequest;
using Lumetra::Shared::TJsonLimits;

// Each case is parsed on its own, and Read says whether Parse returns a request. Id and Uuid are
// compared only for read cases, so the zero and empty defaults of dropped cases are never checked.
// Read cases show that id may be a JSON number or a decimal string, may carry a leading zero or
// plus sign, and need not be a known function.
TEST(BridgeRequestParse, ReadsOrDropsByTheRules) {
  struct TCase {
    QString Text;
    bool Read;
    int Id = 0;
    QString Uuid = QString();
  };
  // The minimum int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
  // int, so -2147483648 would have a wider type. The id 2147483648, one past the largest int, is
  // dropped rather than wrapped.
  const TCase cases[] = {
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
  // ASSERT_EQ ends the whole test at the first wrong verdict, so no later case runs. Streaming the
  // case text into each check names the case that failed.
  for (const TCase& c : cases) {
    const std::optional<TBridgeRequest> request = TBridgeRequest::Parse(c.Text);
    ASSERT_EQ(request.has_value(), c.Read) << c.Text.toStdString();
    // A dropped request has no id, uuid or data to compare.
    if (!request) continue;
    EXPECT_EQ(request->FunctionId(), c.Id) << c.Text.toStdString();
    EXPECT_EQ(request->Uuid(), c.Uuid) << c.Text.toStdString();
    // Every read request holds an object as data, since data given as an array, null or a string
    // is dropped.
    EXPECT_TRUE(request->Data().IsObject());
  }
}

// Parse with one argument uses the limits it chooses itself, and data nested 10000 arrays deep is
// refused under them. The two-argument calls then show that MaxLength is inclusive.
TEST(BridgeRequestParse, RequestsOverTheLimitsAreDropped) {
  const QString deep = QStringLiteral("{\"id\": 10001, \"uuid\": \"a1\", \"data\": {\"a\": ") +
                       QStringLiteral("[").repeated(10000) + QStringLiteral("]").repeated(10000) +
                       QStringLiteral("}}");
  EXPECT_FALSE(TBridgeRequest::Parse(deep));
  const QString text = QStringLiteral("{\"id\": 10001, \"uuid\": \"a1\", \"data\": {}}");
  // The text is 39 UTF-16 units long, as counted by QString::size. A limit of 38 drops it and a
  // limit of 39 reads it.
  TJsonLimits small;
  small.MaxLength = text.size() - 1;
  EXPECT_FALSE(TBridgeRequest::Parse(text, small));
  small.MaxLength = text.size();
  EXPECT_TRUE(TBridgeRequest::Parse(text, small));
}

// MemberText returns a member's JSON text as written, without reformatting, so "1.50", "1e3" and
// "-0" stay as given. It returns the default when the member is absent or null. It returns no
// value at all for an array or an object.
TEST(BridgeRequestParse, MembersOfDataAsTexts) {
  const std::optional<TBridgeRequest> request = TBridgeRequest::Parse(QStringLiteral(
      "{\"id\": 60010, \"uuid\": \"a1\", \"data\": {\"s\": \"text \\u00e9\", \"n\": 5, "
      "\"f\": 1.50, \"x\": 1e3, \"z\": -0, \"t\": true, \"fa\": false, \"nul\": null, "
      "\"e\": \"\", \"a\": [\"x\"], \"o\": {}}}"));
  ASSERT_TRUE(request);
  // An Expected of std::nullopt marks a member that MemberText refuses to read as text, rather
  // than one that reads as empty.
  struct TCase {
    const char16_t* Name;
    QString Default;
    std::optional<QString> Expected;
  };
  const TCase cases[] = {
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
  // The names are held as char16_t literals and converted here, because a QString member would
  // make each case build its own string.
  for (const TCase& c : cases) {
    const QString name = QString::fromUtf16(c.Name);
    EXPECT_EQ(request->MemberText(name, c.Default), c.Expected) << name.toStdString();
  }
  // Member tells apart what MemberText merges. An absent member gives a null pointer, and a member
  // set to JSON null gives a value whose IsNull holds.
  ASSERT_NE(request->Member(u"nul"), nullptr);
  EXPECT_TRUE(request->Member(u"nul")->IsNull());
  EXPECT_EQ(request->Member(u"missing"), nullptr);
  ASSERT_NE(request->Member(u"a"), nullptr);
  // Member also gives access to the nested values: the array's elements, the object's kind, the
  // Boolean's value, and the number's kind.
  EXPECT_EQ(request->Member(u"a")->Elements()[0].Text(), QStringLiteral("x"));
  EXPECT_TRUE(request->Member(u"o")->IsObject());
  EXPECT_TRUE(request->Member(u"t")->BooleanValue());
  EXPECT_TRUE(request->Member(u"f")->IsNumber());
}
