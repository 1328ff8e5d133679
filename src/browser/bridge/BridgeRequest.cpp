/*
 * Turns the text of a page's message into a TBridgeRequest. The whole JSON document is parsed,
 * checked for id, uuid and an object data, and kept inside the request so that Data and Member can
 * return pointers into it later. Any failed check gives none, and Dispatch then drops the message
 * without a reply.
 */
#include "browser/bridge/BridgeRequest.h"

#include "shared/WholeNumber.h"

namespace Lumetra::Browser {

namespace {

// The text of `id` or `uuid`: scalars give their text, null the empty text; arrays and
// objects give none.
std::optional<QString> IdentifierText(const Shared::TJsonValue& Value) {
  // Null is mapped to the empty text here, before ScalarText is asked, as the header promises for
  // null.
  if (Value.IsNull()) return QString();
  return Value.ScalarText();
}

}  // namespace

std::optional<TBridgeRequest> TBridgeRequest::Parse(QStringView JsonText,
                                                    const Shared::TJsonLimits& Limits) {
  std::optional<Shared::TJsonValue> document = Shared::TJsonValue::Parse(JsonText, Limits);
  if (!document || !document->IsObject()) return std::nullopt;
  const Shared::TJsonValue* id = document->Member(u"id");
  const Shared::TJsonValue* uuid = document->Member(u"uuid");
  const Shared::TJsonValue* data = document->Member(u"data");
  if (!id || !uuid || !data || !data->IsObject()) return std::nullopt;
  std::optional<QString> idText = IdentifierText(*id);
  std::optional<QString> uuidText = IdentifierText(*uuid);
  if (!idText || !uuidText) return std::nullopt;
  TBridgeRequest request;
  // A null id reaches this as the empty text, which is no whole number, so such a message is
  // dropped; the text "10001" gives 10001.
  if (!ReadWholeNumber(*idText, request.FFunctionId)) return std::nullopt;
  request.FUuid = std::move(*uuidText);
  // Moved in last, after the reads through the id and uuid pointers into it are done.
  request.FDocument = std::move(*document);
  return request;
}

bool TBridgeRequest::ReadWholeNumber(QStringView Text, int& Value) {
  const std::optional<int> number = Shared::ReadInt(Text);
  if (!number) return false;
  Value = *number;
  return true;
}

std::optional<QString> TBridgeRequest::MemberText(QStringView Name, const QString& Default) const {
  const Shared::TJsonValue* member = Member(Name);
  // An absent member and a JSON null both give Default, so a page sending null reads the same as
  // one leaving the member out.
  if (!member || member->IsNull()) return Default;
  return member->ScalarText();
}

}  // namespace Lumetra::Browser
