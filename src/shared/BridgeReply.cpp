/*
 * Builds the JSON text of a bridge reply, shaped {"uuid": ..., "success": ..., "result": ...};
 * Format inserts Result as it is, so it must already be a JSON value such as the other three
 * helpers produce.
 */
#include "shared/BridgeReply.h"

#include "shared/StrUtils.h"

namespace Lumetra::Shared {

QString BridgeReply::Format(const QString& Uuid, bool Success, const QString& Result) {
  return QStringLiteral("{\"uuid\": ") + TStrUtils::StringToJsonString(Uuid) +
         QStringLiteral(", \"success\": ") + BooleanResult(Success) +
         QStringLiteral(", \"result\": ") + Result + QLatin1Char('}');
}

QString BridgeReply::TextResult(const QString& Value) { return TStrUtils::StringToJsonString(Value); }

QString BridgeReply::BooleanResult(bool Value) {
  return Value ? QStringLiteral("true") : QStringLiteral("false");
}

// Example: items a and b with separator ", " give ["a", "b"]; an empty list gives [].
QString BridgeReply::ListResult(const QStringList& Items, QStringView Separator) {
  QString result = QStringLiteral("[");
  for (qsizetype i = 0; i < Items.size(); ++i) {
    if (i > 0)
      result += Separator;
    result += TStrUtils::StringToJsonString(Items[i]);
  }
  result += QLatin1Char(']');
  return result;
}

}  // namespace Lumetra::Shared
