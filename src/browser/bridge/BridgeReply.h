// The reply the host posts back into the page for one bridge request, and the JSON forms of
// the functions' results:
//   {"uuid": "0f8c2a1e-3b4d-4a5e-9c7b-1d2e3f405162", "success": true, "result": "2026.10"}
// The page resolves its call with the parsed `result` when `success` is true and rejects it
// with the parsed `result` otherwise.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Lumetra::Browser {

class TBridgeReply {
 public:
  TBridgeReply() = delete;

  // The reply text "{"uuid": U, "success": S, "result": R}": U the request's uuid as a JSON
  // string (TStrUtils::StringToJsonString, so that quotes, backslashes and control characters
  // in it never break the reply), S the word true or false, R `Result` inserted as it stands
  // (one JSON value, built with the functions below or by the handler).
  static QString Format(const QString& Uuid, bool Success, const QString& Result);

  // A text result (a path, a name, an error text): the JSON string of
  // TStrUtils::StringToJsonString. "No text" is the empty JSON string "".
  static QString TextResult(const QString& Value);
  // A folder's path as a text result, always ending with "/" ("/home/u/Documents/").
  static QString FolderResult(const QString& Path);
  // true or false, unquoted.
  static QString BooleanResult(bool Value);
  // "[", the items as JSON strings joined by `Separator`, "]"; "[]" when there is none.
  static QString ListResult(const QStringList& Items, QStringView Separator = u",");
};

}  // namespace Lumetra::Browser
