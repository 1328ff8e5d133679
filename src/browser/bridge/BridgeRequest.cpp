#include "browser/bridge/BridgeRequest.h"

#include <limits>

namespace Lumetra::Browser {

namespace {

// The text of `id` or `uuid`: scalars give their text, null the empty text; arrays and
// objects give none.
std::optional<QString> IdentifierText(const Shared::TJsonValue& Value) {
  if (Value.IsNull())
    return QString();
  return Value.ScalarText();
}

}  // namespace

std::optional<TBridgeRequest> TBridgeRequest::Parse(QStringView JsonText,
                                                    const Shared::TJsonLimits& Limits) {
  std::optional<Shared::TJsonValue> document = Shared::TJsonValue::Parse(JsonText, Limits);
  if (!document || !document->IsObject())
    return std::nullopt;
  const Shared::TJsonValue* id = document->Member(u"id");
  const Shared::TJsonValue* uuid = document->Member(u"uuid");
  const Shared::TJsonValue* data = document->Member(u"data");
  if (!id || !uuid || !data || !data->IsObject())
    return std::nullopt;
  std::optional<QString> idText = IdentifierText(*id);
  std::optional<QString> uuidText = IdentifierText(*uuid);
  if (!idText || !uuidText)
    return std::nullopt;
  TBridgeRequest request;
  if (!ReadWholeNumber(*idText, request.FFunctionId))
    return std::nullopt;
  request.FUuid = std::move(*uuidText);
  request.FDocument = std::move(*document);
  return request;
}

bool TBridgeRequest::ReadWholeNumber(QStringView Text, int& Value) {
  qsizetype pos = 0;
  bool negative = false;
  if (pos < Text.size() && (Text[pos] == u'+' || Text[pos] == u'-')) {
    negative = Text[pos] == u'-';
    ++pos;
  }
  if (pos == Text.size())
    return false;
  // The magnitude may reach one more than the largest int when the sign is "-".
  const qint64 limit =
      negative ? -qint64(std::numeric_limits<int>::min()) : qint64(std::numeric_limits<int>::max());
  qint64 magnitude = 0;
  for (; pos < Text.size(); ++pos) {
    const char16_t c = Text[pos].unicode();
    if (c < u'0' || c > u'9')
      return false;
    magnitude = magnitude * 10 + (c - u'0');
    if (magnitude > limit)
      return false;
  }
  Value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

std::optional<QString> TBridgeRequest::MemberText(QStringView Name, const QString& Default) const {
  const Shared::TJsonValue* member = Member(Name);
  if (!member || member->IsNull())
    return Default;
  return member->ScalarText();
}

}  // namespace Lumetra::Browser
