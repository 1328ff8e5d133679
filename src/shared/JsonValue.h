// A parsed JSON value that keeps every number's text as it was written ("1.50", "1e3", "-0"),
// and the strict, bounded reader that builds it. The script bridge reads the messages of its
// pages with it: a number member is handed to the functions as its text, never as a double.
// Parsing reports failure through its result and raises nothing of its own.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

namespace Lumetra::Shared {

// Bounds that keep hostile text from exhausting the stack or the memory of the reader.
struct TJsonLimits {
  // Arrays and objects nested deeper than this are refused (the outermost one is level 1).
  int MaxDepth = 128;
  // Text longer than this many UTF-16 units is refused before it is read. Large enough for the
  // Base64 text of a file of about 190 MB, which a page may hand to the bridge.
  qsizetype MaxLength = qsizetype(256) * 1024 * 1024;
  // Text holding more values than this (every string, number, literal, array and object
  // counts, member names do not) is refused.
  qsizetype MaxValues = 1024 * 1024;
};

class TJsonValue {
 public:
  enum class TKind { Null, Boolean, Number, String, Array, Object };
  using TMember = std::pair<QString, TJsonValue>;

  TJsonValue() = default;  // null

  // `Text` as exactly one JSON value (RFC 8259; blanks, tabs, CR and LF around it), or none when
  // it is anything else or breaks one of `Limits`. Strings are unescaped (a \u pair of
  // surrogates gives one character; a lone escaped surrogate is kept as it is); raw control
  // characters inside a string, leading zeros, a byte order mark, comments and trailing commas
  // are refused. Member names may repeat; Member() finds the first.
  static std::optional<TJsonValue> Parse(QStringView Text, const TJsonLimits& Limits = {});

  TKind Kind() const { return FKind; }
  bool IsNull() const { return FKind == TKind::Null; }
  bool IsBoolean() const { return FKind == TKind::Boolean; }
  bool IsNumber() const { return FKind == TKind::Number; }
  bool IsString() const { return FKind == TKind::String; }
  bool IsArray() const { return FKind == TKind::Array; }
  bool IsObject() const { return FKind == TKind::Object; }

  // The value of a Boolean; false for every other kind.
  bool BooleanValue() const { return FBoolean; }
  // The unescaped text of a string, or a number's text exactly as written; empty otherwise.
  const QString& Text() const { return FText; }
  // The elements of an array, in order; empty for every other kind.
  const std::vector<TJsonValue>& Elements() const { return FElements; }
  // The members of an object, in the order written; empty for every other kind.
  const std::vector<TMember>& Members() const { return FMembers; }
  // The first member of an object named exactly `Name`; none when there is none or this value
  // is no object.
  const TJsonValue* Member(QStringView Name) const;

  // The text a scalar gives: a string its text, a number its text as written, a Boolean
  // "true" or "false". None for null, an array or an object.
  std::optional<QString> ScalarText() const;

 private:
  friend class TJsonReader;

  TKind FKind = TKind::Null;
  bool FBoolean = false;
  QString FText;
  std::vector<TJsonValue> FElements;
  std::vector<TMember> FMembers;
};

}  // namespace Lumetra::Shared
