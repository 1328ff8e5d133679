// Plain readers the fuzz targets check the project's readers against: written for clarity, not
// speed, straight from the rule they read by.
#pragma once

#include <QStringView>
#include <cmath>
#include <limits>
#include <optional>

#include "shared/JsonValue.h"

namespace Lumetra::Fuzz {

// `Text` as an optional "+" or "-" and one or more ASCII digits, nothing else, within an int.
inline std::optional<int> PlainWholeNumber(QStringView Text) {
  qsizetype at = 0;
  bool negative = false;
  if (at < Text.size() && (Text[at] == u'+' || Text[at] == u'-')) negative = Text[at++] == u'-';
  if (at == Text.size()) return std::nullopt;
  long long value = 0;
  for (; at < Text.size(); ++at) {
    if (Text[at] < u'0' || Text[at] > u'9') return std::nullopt;
    value = value * 10 + (Text[at].unicode() - u'0');
    if (value > 1LL + std::numeric_limits<int>::max()) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return std::nullopt;
  return int(value);
}

// Whether every number in `Value` lies within a double's range (neither too large nor too small
// for it). JSON leaves the range to the reader: Qt's reader refuses a document with a number
// beyond it, and a page's JSON.stringify never writes one (it writes null for the infinities),
// so such documents may be read either way.
inline bool NumbersFitDoubles(const Shared::TJsonValue& Value) {
  if (Value.IsNumber()) {
    bool ok = false;
    const double number = Value.Text().toDouble(&ok);
    return ok && std::isfinite(number);
  }
  for (const Shared::TJsonValue& element : Value.Elements())
    if (!NumbersFitDoubles(element)) return false;
  for (const auto& member : Value.Members())
    if (!NumbersFitDoubles(member.second)) return false;
  return true;
}

}  // namespace Lumetra::Fuzz
