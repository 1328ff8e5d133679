#include "ai/OrderedJsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>

namespace Lumetra::Ai {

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
  static constexpr char HexDigits[] = "0123456789abcdef";
  QString result;
  result.reserve(Value.size() + 2);
  result += QLatin1Char('"');
  for (const QChar c : Value) {
    const char16_t u = c.unicode();
    switch (u) {
      case u'"':
        result += QLatin1String("\\\"");
        break;
      case u'\\':
        result += QLatin1String("\\\\");
        break;
      case u'/':
        result += QLatin1String("\\/");
        break;
      case 0x08:
        result += QLatin1String("\\b");
        break;
      case 0x09:
        result += QLatin1String("\\t");
        break;
      case 0x0A:
        result += QLatin1String("\\n");
        break;
      case 0x0C:
        result += QLatin1String("\\f");
        break;
      case 0x0D:
        result += QLatin1String("\\r");
        break;
      default:
        if (u < 0x20) {
          result += QLatin1String("\\u00");
          result += QLatin1Char(HexDigits[u >> 4]);
          result += QLatin1Char(HexDigits[u & 0xF]);
        } else {
          result += c;
        }
    }
  }
  result += QLatin1Char('"');
  return result;
}

QString TOrderedJsonWriter::FormatReal(double Value) {
  if (!std::isfinite(Value)) return QStringLiteral("null");
  // to_chars does not look at the locale, unlike printf.
  std::array<char, 40> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), Value,
                                 std::chars_format::general, 15);
  return QString::fromLatin1(buffer.data(), end.ptr - buffer.data());
}

}  // namespace Lumetra::Ai
