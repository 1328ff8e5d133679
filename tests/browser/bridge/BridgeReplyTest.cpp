// The reply text posted back into the page, for each kind of result.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "browser/bridge/BridgeReply.h"
#include "browser/bridge/BridgeRequest.h"
#include "shared/JsonValue.h"

using Lumetra::Browser::TBridgeReply;
using Lumetra::Browser::TBridgeRequest;
using Lumetra::Shared::TJsonValue;

// Format writes fixed bytes: members in the order uuid, success, result, with ": " and ", "
// between them, and the result text inserted unquoted, so BooleanResult gives a bare true or false
// and TextResult a quoted string, while raw text such as "1.5" or an object passes through as
// written.
TEST(BridgeReplyFormat, BytesForEachKindOfResult) {
  struct TCase {
    QString Uuid;
    bool Success;
    QString Result;
    QByteArray Expected;
  };
  const TCase cases[] = {
      {QStringLiteral("a1"), true, TBridgeReply::BooleanResult(true),
       R"({"uuid": "a1", "success": true, "result": true})"},
      {QStringLiteral("a1"), true, TBridgeReply::BooleanResult(false),
       R"({"uuid": "a1", "success": true, "result": false})"},
      {QStringLiteral("c3"), true, TBridgeReply::TextResult(QStringLiteral("2026.10")),
       R"({"uuid": "c3", "success": true, "result": "2026.10"})"},
      {QStringLiteral("b2"), false, TBridgeReply::TextResult(QStringLiteral("Missing filePath")),
       R"({"uuid": "b2", "success": false, "result": "Missing filePath"})"},
      {QStringLiteral("d4"), true, TBridgeReply::TextResult(QString()),
       R"({"uuid": "d4", "success": true, "result": ""})"},
      {QStringLiteral("e5"), true, QStringLiteral("1.5"),
       R"({"uuid": "e5", "success": true, "result": 1.5})"},
      {QStringLiteral("f6"), true,
       TBridgeReply::TextResult(QStringLiteral("/home/u/a b\tc\u20AC\u00E9.txt")),
       "{\"uuid\": \"f6\", \"success\": true, \"result\": "
       "\"\\/home\\/u\\/a b\\tc\\u20AC\xC3\xA9.txt\"}"},
      {QStringLiteral("0f8c2a1e-3b4d-4a5e-9c7b-1d2e3f405162"), true,
       QStringLiteral("{\"top\": 10, \"left\": 20, \"width\": 640, \"height\": 480}"),
       R"({"uuid": "0f8c2a1e-3b4d-4a5e-9c7b-1d2e3f405162", "success": true, )"
       R"("result": {"top": 10, "left": 20, "width": 640, "height": 480}})"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TBridgeReply::Format(c.Uuid, c.Success, c.Result).toUtf8(), c.Expected);
}

// Without a separator the items are joined by "," with no space; the second argument replaces
// that, and each item is escaped as TextResult does (a quote becomes \", a slash becomes \/). An
// empty list gives [] with any separator.
TEST(BridgeReplyFormat, ListResults) {
  EXPECT_EQ(TBridgeReply::ListResult({}), QStringLiteral("[]"));
  EXPECT_EQ(TBridgeReply::ListResult({}, u", "), QStringLiteral("[]"));
  EXPECT_EQ(TBridgeReply::ListResult({QStringLiteral("a")}), QStringLiteral("[\"a\"]"));
  EXPECT_EQ(TBridgeReply::ListResult({QStringLiteral("a"), QStringLiteral("b\"c")}),
            QStringLiteral("[\"a\",\"b\\\"c\"]"));
  EXPECT_EQ(TBridgeReply::ListResult({QStringLiteral("/x"), QStringLiteral("/y")}, u", "),
            QStringLiteral("[\"\\/x\", \"\\/y\"]"));
}

// Each uuid, whatever its quotes, backslashes, control characters, DEL, brackets, non-BMP
// character or emptiness, must still give a reply that parses to exactly three members, with the
// uuid read back unchanged and success and result untouched.
TEST(BridgeReplyFormat, HostileUuidIsEscapedAndTheReplyParses) {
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
    const QString reply = TBridgeReply::Format(uuid, true, TBridgeReply::BooleanResult(true));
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
  // Pins the exact bytes for a quote and a newline in the uuid: \" and \n.
  EXPECT_EQ(TBridgeReply::Format(QStringLiteral("a\"b\n"), false,
                                 TBridgeReply::TextResult(QStringLiteral("x")))
                .toUtf8(),
            QByteArray(R"({"uuid": "a\"b\n", "success": false, "result": "x"})"));
}

TEST(BridgeReplyFormat, RequestUuidComesBackUnchanged) {
  const std::optional<TBridgeRequest> request = TBridgeRequest::Parse(QStringLiteral(
      "{\"id\": 10001, \"uuid\": \"q\\\"\\\\\\u0001\\uD83D\\uDE00\", \"data\": {}}"));
  ASSERT_TRUE(request);
  const QString reply = TBridgeReply::Format(request->Uuid(), true,
                                             TBridgeReply::TextResult(QStringLiteral("2026.10")));
  const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
  ASSERT_TRUE(document.isObject()) << reply.toStdString();
  EXPECT_EQ(document.object().value(QStringLiteral("uuid")).toString(), request->Uuid());
  // The parsed uuid is q, a quote, a backslash, U+0001 and the surrogate pair joined into the
  // single code point U+1F600.
  EXPECT_EQ(request->Uuid(), QStringLiteral("q\"\\") + QChar(1) + QString::fromUcs4(U"\U0001F600"));
}
