// Reading decimal whole numbers out of texts: project files, configuration files, settings
// files, password verifiers and bridge requests all write their numbers the same way, and all
// read them through this one reader.
//
// A number is, in this order: the blanks the form allows, one "+" or "-" when the form allows a
// sign, one or more ASCII digits 0-9 (leading zeros allowed), the blanks again, and nothing
// else. Digits of other scripts, group separators, exponents and hexadecimal are refused. A
// number outside the asked range is refused however many digits it has.
#pragma once

#include <QStringView>
#include <limits>
#include <optional>

namespace Lumetra::Shared {

struct TWholeNumberForm {
  bool Sign = true;     // one "+" or "-" before the digits
  bool Blanks = false;  // ASCII white space (space, tab, line feed, CR, VT, FF) around it
};

// The number `Text` holds, when it lies within [Min, Max].
std::optional<qint64> ReadWholeNumber(QStringView Text, qint64 Min, qint64 Max,
                                      TWholeNumberForm Form = {});

// The number `Text` holds, when it is an int.
inline std::optional<int> ReadInt(QStringView Text, TWholeNumberForm Form = {}) {
  const std::optional<qint64> value =
      ReadWholeNumber(Text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), Form);
  return value ? std::optional<int>(int(*value)) : std::nullopt;
}

}  // namespace Lumetra::Shared
