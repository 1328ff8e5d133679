/*
 * Builds compact JSON by appending to one string; a stack holding one flag per open array or
 * object decides where commas go, and a flag set by Key keeps the value after it from taking one.
 */
#include "ai/OrderedJsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>

#include "shared/StrUtils.h"

namespace Lumetra::Ai {

// A value right after its key takes no comma, since Key has already placed one if needed;
// otherwise every value after the first in the open container gets one, and at top level none
// does.
void TOrderedJsonWriter::BeforeValue() {
  if (FAfterKey) {
    FAfterKey = false;
    return;
  }
  if (!FHasValue.empty()) {
    if (FHasValue.back()) FText += QLatin1Char(',');
    FHasValue.back() = true;
  }
}

void TOrderedJsonWriter::BeginObject() {
  BeforeValue();
  FText += QLatin1Char('{');
  FHasValue.push_back(false);
}

// Each End must follow its own Begin, or the stack is popped empty.
void TOrderedJsonWriter::EndObject() {
  FText += QLatin1Char('}');
  FHasValue.pop_back();
}

void TOrderedJsonWriter::BeginArray() {
  BeforeValue();
  FText += QLatin1Char('[');
  FHasValue.push_back(false);
}

void TOrderedJsonWriter::EndArray() {
  FText += QLatin1Char(']');
  FHasValue.pop_back();
}

void TOrderedJsonWriter::Key(QStringView Name) {
  BeforeValue();
  FText += Quote(Name);
  FText += QLatin1Char(':');
  FAfterKey = true;
}

void TOrderedJsonWriter::String(QStringView Value) {
  BeforeValue();
  FText += Quote(Value);
}

void TOrderedJsonWriter::Boolean(bool Value) {
  BeforeValue();
  FText += Value ? QLatin1String("true") : QLatin1String("false");
}

void TOrderedJsonWriter::Integer(qint64 Value) {
  BeforeValue();
  FText += QString::number(Value);
}

void TOrderedJsonWriter::Real(double Value) {
  BeforeValue();
  FText += FormatReal(Value);
}

void TOrderedJsonWriter::Null() {
  BeforeValue();
  FText += QLatin1String("null");
}

void TOrderedJsonWriter::Raw(QStringView Json) {
  BeforeValue();
  FText += Json;
}

QString TOrderedJsonWriter::Quote(QStringView Value) {
  // Only the control characters are written as \u escapes; the rest of the text stays as it is.
  return Shared::TStrUtils::JsonQuoted(Value, 0x10000);
}

QString TOrderedJsonWriter::FormatReal(double Value) {
  if (!std::isfinite(Value)) return QStringLiteral("null");
  // to_chars does not look at the locale, unlike printf.
  std::array<char, 40> buffer{};
  // The 40-byte buffer holds 15 digits with sign, point and exponent; 1e21 comes out as 1e+21.
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), Value,
                                 std::chars_format::general, 15);
  return QString::fromLatin1(buffer.data(), end.ptr - buffer.data());
}

}  // namespace Lumetra::Ai
