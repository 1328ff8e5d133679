// The bridge's request reader: a hostile message text read as a request must agree with a plain
// reading of the same JSON (an object with `id`, `uuid` and an object `data`; `id` and `uuid`
// scalars or null; `id` a decimal whole number within an int), every member of `data` must
// read as its text the way handlers read it, and the request's uuid must come back unchanged
// out of the reply built for it, however it is spelled.
//
// Input: the message's JSON text (UTF-8).
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "PlainReaders.h"
#include "SourceSeeds.h"
#include "browser/bridge/BridgeReply.h"
#include "browser/bridge/BridgeRequest.h"
#include "shared/JsonValue.h"

using namespace Lumetra;

namespace {

using Browser::TBridgeRequest;
using Fuzz::PlainWholeNumber;
using Shared::TJsonValue;

// The text of `id` or `uuid` as the request reads it; none for an array or an object.
std::optional<QString> PlainIdentifier(const TJsonValue& Value) {
  if (Value.IsNull()) return QString();
  if (Value.IsArray() || Value.IsObject()) return std::nullopt;
  if (Value.IsBoolean())
    return Value.BooleanValue() ? QStringLiteral("true") : QStringLiteral("false");
  return Value.Text();
}

void WriteSeeds(const QDir& Folder) {
  const char* const cases[] = {
      R"({"id": 10001, "uuid": "0f8c2a1e-3b4d-4a5e-9c7b-1d2e3f405162", "data": {}})",
      R"({"id": "010001", "uuid": 5.0, "data": {"filePath": "a\\b.txt", "n": null}})",
      R"({"id": -1, "uuid": null, "data": {"x": [1, {"y": true}]}})",
      R"({"id": 1e4, "uuid": "a", "data": {}})",
      R"({"data": {"a": "\ud83d\ude00\u0000"}, "uuid": "\"q\"\\", "id": "+2147483647"})",
      R"(  {"id": 2147483648, "uuid": "x", "data": {}, "id": 1}  )",
      R"("clicked")",
  };
  int n = 0;
  for (const char* text : cases) Fuzz::WriteSeed(Folder, QStringLiteral("case%1").arg(n++), text);
  Fuzz::CopyQuotedSeeds(Folder, QStringLiteral("tests/browser/bridge"), QStringLiteral("*.cpp"),
                        QRegularExpression(QStringLiteral(R"re(R"\((\{"id".*?)\)")re")));
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString text = QString::fromUtf8(Fuzz::Bytes(Data, Size));

  int number = 12345;
  const bool whole = TBridgeRequest::ReadWholeNumber(text, number);
  const std::optional<int> plainNumber = PlainWholeNumber(text);
  Fuzz::Check(whole == plainNumber.has_value() && (!whole || number == *plainNumber) &&
                  (whole || number == 12345),
              "a whole number reads otherwise than the plain reader reads it");

  const std::optional<TJsonValue> document = TJsonValue::Parse(text);
  const TJsonValue* id = document ? document->Member(u"id") : nullptr;
  const TJsonValue* uuid = document ? document->Member(u"uuid") : nullptr;
  const TJsonValue* data = document ? document->Member(u"data") : nullptr;
  const std::optional<QString> idText = id ? PlainIdentifier(*id) : std::nullopt;
  const std::optional<QString> uuidText = uuid ? PlainIdentifier(*uuid) : std::nullopt;
  const std::optional<int> functionId = idText ? PlainWholeNumber(*idText) : std::nullopt;
  const bool plainRequest = data && data->IsObject() && uuidText && functionId;

  const std::optional<TBridgeRequest> request = TBridgeRequest::Parse(text);
  Fuzz::Check(request.has_value() == plainRequest,
              "the request reader and the plain reading disagree on a message");
  if (!request) return 0;
  Fuzz::Check(request->FunctionId() == *functionId && request->Uuid() == *uuidText,
              "the request's id or uuid differs from the plain reading");

  for (const auto& [name, value] : data->Members()) {
    const std::optional<QString> memberText = request->MemberText(name, QStringLiteral("dflt"));
    // The first member of a name is the one read.
    const TJsonValue* first = data->Member(name);
    if (first->IsArray() || first->IsObject()) {
      Fuzz::Check(!memberText, "an array or object member read as a text");
    } else {
      Fuzz::Check(
          memberText == (first->IsNull() ? QStringLiteral("dflt") : *PlainIdentifier(*first)),
          "a member of data reads otherwise than its text");
    }
  }
  Fuzz::Check(request->MemberText(u"\x01absent", QStringLiteral("dflt")) == QStringLiteral("dflt"),
              "an absent member does not read as its default");

  // The reply for this request, and a text result holding the uuid, read back unchanged.
  const QString reply = Browser::TBridgeReply::Format(
      request->Uuid(), false, Browser::TBridgeReply::TextResult(request->Uuid()));
  const std::optional<TJsonValue> read = TJsonValue::Parse(reply);
  Fuzz::Check(read && read->IsObject(), "the reply to a request is no JSON object");
  const TJsonValue* replyUuid = read->Member(u"uuid");
  const TJsonValue* result = read->Member(u"result");
  const TJsonValue* success = read->Member(u"success");
  Fuzz::Check(replyUuid && replyUuid->IsString() && replyUuid->Text() == request->Uuid() &&
                  result && result->IsString() && result->Text() == request->Uuid() && success &&
                  success->IsBoolean() && !success->BooleanValue(),
              "the reply does not carry the request's uuid as it was");
  return 0;
}
