#include "shared/WholeNumber.h"

namespace Lumetra::Shared {

namespace {

bool IsBlank(QChar C) {
  const char16_t c = C.unicode();
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

std::optional<qint64> ReadWholeNumber(QStringView Text, qint64 Min, qint64 Max,
                                      TWholeNumberForm Form) {
  if (Form.Blanks) {
    while (!Text.isEmpty() && IsBlank(Text.front())) Text = Text.mid(1);
    while (!Text.isEmpty() && IsBlank(Text.back())) Text.chop(1);
  }
  bool negative = false;
  if (Form.Sign && !Text.isEmpty() && (Text.front() == u'+' || Text.front() == u'-')) {
    negative = Text.front() == u'-';
    Text = Text.mid(1);
  }
  if (Text.isEmpty()) return std::nullopt;
  // The magnitude may reach one more than the largest qint64 when the sign is "-"; beyond that
  // no range can hold it, so reading stops there.
  constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max()) + 1;
  quint64 magnitude = 0;
  for (const QChar c : Text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    const unsigned digit = c.unicode() - u'0';
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative && magnitude == limit) return std::nullopt;
  const qint64 value = negative ? qint64(0 - magnitude) : qint64(magnitude);
  if (value < Min || value > Max) return std::nullopt;
  return value;
}

}  // namespace Lumetra::Shared
