/*
 * Builds the reply text by joining string pieces rather than through a JSON writer. Format inserts
 * an already encoded result, and the other functions make such results from texts, booleans and
 * lists.
 */
#include "browser/bridge/BridgeReply.h"

#include "shared/StrUtils.h"

namespace Lumetra::Browser {

QString TBridgeReply::Format(const QString& Uuid, bool Success, const QString& Result) {
  return QStringLiteral("{\"uuid\": ") + Shared::TStrUtils::StringToJsonString(Uuid) +
         QStringLiteral(", \"success\": ") + BooleanResult(Success) +
         QStringLiteral(", \"result\": ") + Result + QLatin1Char('}');
}

QString TBridgeReply::TextResult(const QString& Value) {
  return Shared::TStrUtils::StringToJsonString(Value);
}

QString TBridgeReply::BooleanResult(bool Value) {
  return Value ? QStringLiteral("true") : QStringLiteral("false");
}

QString TBridgeReply::ListResult(const QStringList& Items, QStringView Separator) {
  QString result = QStringLiteral("[");
  for (qsizetype i = 0; i < Items.size(); ++i) {
    // The separator goes only between items, so {"a"} gives ["a"] and {"a","b"} gives ["a","b"].
    if (i > 0) result += Separator;
    result += Shared::TStrUtils::StringToJsonString(Items[i]);
  }
  result += QLatin1Char(']');
  return result;
}

QString TBridgeReply::FolderResult(const QString& Path) {
  // "/home/u" becomes "/home/u/", while "/home/u/" is kept as it is; an empty path gives "/".
  return TextResult(Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/'));
}

}  // namespace Lumetra::Browser
