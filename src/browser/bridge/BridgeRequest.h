// The request a page posts into the host through the script bridge: one JSON object
//   {"id": 10001, "uuid": "0f8c2a1e-3b4d-4a5e-9c7b-1d2e3f405162", "data": {}}
// with the function identifier (a number, or a string holding a decimal whole number), the
// page's identifier of the call and the function's arguments by member name.
// Reading reports failure through its result and raises nothing of its own.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "shared/JsonValue.h"

namespace Lumetra::Browser {

class TBridgeRequest {
 public:
  // The request in `JsonText`, or none when the message is to be dropped without a reply:
  // the text is not exactly one JSON value (or breaks `Limits`), the value is no object, one of
  // `id`, `uuid` and `data` is absent, `id` or `uuid` is an array or an object, `data` is not
  // an object, or the text of `id` is not a decimal whole number.
  // `id` and `uuid` are read as texts: a string gives its text, a number its text as written,
  // true and false give "true" and "false", and null gives the empty text.
  static std::optional<TBridgeRequest> Parse(QStringView JsonText,
                                             const Shared::TJsonLimits& Limits = {});

  // `Text` as a decimal whole number: an optional "+" or "-" and at least one digit 0 to 9,
  // nothing before or after, within the range of an int. False (and `Value` unchanged)
  // otherwise: "10001.0", "1e4", " 1", "0x10" and "" are no whole numbers; "010001" is 10001.
  static bool ReadWholeNumber(QStringView Text, int& Value);

  // The function identifier, read from `id`.
  int FunctionId() const { return FFunctionId; }
  // The page's identifier of the call, returned in the reply.
  const QString& Uuid() const { return FUuid; }
  // The `data` object.
  const Shared::TJsonValue& Data() const { return *FDocument.Member(u"data"); }

  // The member `Name` of `data`; none when it is absent (a JSON null is returned as a value).
  const Shared::TJsonValue* Member(QStringView Name) const { return Data().Member(Name); }

  // The text of the member `Name` of `data`: `Default` when it is absent or null; a string's
  // text, a number's text as written, "true" or "false" otherwise. None when it is an array or
  // an object: the handler then fails and the request gets no reply. An empty text is returned
  // as it is (a caller whose default is empty treats it as missing).
  std::optional<QString> MemberText(QStringView Name, const QString& Default = QString()) const;

 private:
  int FFunctionId = 0;
  QString FUuid;
  // The whole message; its `data` member is an object (checked by Parse).
  Shared::TJsonValue FDocument;
};

}  // namespace Lumetra::Browser
