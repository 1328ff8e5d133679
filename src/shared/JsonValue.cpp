/*
 * Parses JSON text into a TJsonValue tree in one pass, under limits on text length, value count
 * and nesting depth. Parse checks the length, then TJsonReader walks the text with a single
 * position. Each routine consumes its part and returns false at the first fault, which makes Parse
 * return nothing. Numbers keep their written text, and objects keep their members in text order
 * with duplicates. Member returns the first member of a given name.
 */
#include "shared/JsonValue.h"

namespace Lumetra::Shared {

// One pass over the text; every routine returns false at the first fault, after which the
// reader is not used again.
class TJsonReader {
 public:
  TJsonReader(QStringView Text, const TJsonLimits& Limits) : FText(Text), FLimits(Limits) {}

  bool ReadDocument(TJsonValue& Value) {
    SkipBlanks();
    if (!ReadValue(Value, 0)) return false;
    SkipBlanks();
    // Only blanks may follow the value, so "1 2" or "{} x" fails here.
    return FPos == FText.size();
  }

 private:
  QStringView FText;
  const TJsonLimits& FLimits;
  qsizetype FPos = 0;
  qsizetype FValueCount = 0;

  bool AtEnd() const { return FPos >= FText.size(); }
  // At the end Peek yields NUL, which no routine accepts, so a truncated text fails where the next
  // character was needed.
  char16_t Peek() const { return AtEnd() ? u'\0' : FText[FPos].unicode(); }

  void SkipBlanks() {
    while (!AtEnd()) {
      const char16_t c = Peek();
      if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return;
      ++FPos;
    }
  }

  bool Expect(QStringView Word) {
    if (FText.size() - FPos < Word.size() || FText.mid(FPos, Word.size()) != Word) return false;
    FPos += Word.size();
    return true;
  }

  static bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

  bool ReadValue(TJsonValue& Value, int Depth) {
    // Counts every value, including each member value and array element, so MaxValues bounds the
    // whole tree and not one level.
    if (++FValueCount > FLimits.MaxValues) return false;
    switch (Peek()) {
      case u'{':
        // Containers go one level deeper: a top-level object or array has depth 1, so "[[1]]"
        // reaches depth 2 and fails when MaxDepth is 1.
        return ReadObject(Value, Depth + 1);
      case u'[':
        return ReadArray(Value, Depth + 1);
      case u'"':
        Value.FKind = TJsonValue::TKind::String;
        return ReadString(Value.FText);
      case u't':
        Value.FKind = TJsonValue::TKind::Boolean;
        Value.FBoolean = true;
        return Expect(u"true");
      case u'f':
        Value.FKind = TJsonValue::TKind::Boolean;
        return Expect(u"false");
      case u'n':
        return Expect(u"null");
      default:
        Value.FKind = TJsonValue::TKind::Number;
        // Anything that starts no other value, including the NUL of an empty or truncated text,
        // goes to ReadNumber, which rejects it.
        return ReadNumber(Value.FText);
    }
  }

  bool ReadObject(TJsonValue& Value, int Depth) {
    if (Depth > FLimits.MaxDepth) return false;
    Value.FKind = TJsonValue::TKind::Object;
    ++FPos;  // "{"
    SkipBlanks();
    if (Peek() == u'}') {
      ++FPos;
      return true;
    }
    for (;;) {
      // Also rejects a trailing comma: after "," the next member must begin with a quote, so
      // {"a":1,} fails.
      if (Peek() != u'"') return false;
      TJsonValue::TMember member;
      if (!ReadString(member.first)) return false;
      SkipBlanks();
      if (Peek() != u':') return false;
      ++FPos;
      SkipBlanks();
      if (!ReadValue(member.second, Depth)) return false;
      Value.FMembers.push_back(std::move(member));
      SkipBlanks();
      const char16_t c = Peek();
      // The position advances even past the end; the NUL read there is neither a closer nor a
      // comma, so the read fails.
      ++FPos;
      if (c == u'}') return true;
      if (c != u',') return false;
      SkipBlanks();
    }
  }

  bool ReadArray(TJsonValue& Value, int Depth) {
    if (Depth > FLimits.MaxDepth) return false;
    Value.FKind = TJsonValue::TKind::Array;
    ++FPos;  // "["
    SkipBlanks();
    if (Peek() == u']') {
      ++FPos;
      return true;
    }
    for (;;) {
      TJsonValue element;
      // A trailing comma fails here: "]" after "," starts no value and falls to ReadNumber.
      if (!ReadValue(element, Depth)) return false;
      Value.FElements.push_back(std::move(element));
      SkipBlanks();
      const char16_t c = Peek();
      ++FPos;
      if (c == u']') return true;
      if (c != u',') return false;
      SkipBlanks();
    }
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
  bool ReadNumber(QString& Text) {
    const qsizetype start = FPos;
    if (Peek() == u'-') ++FPos;
    // A leading "0" ends the integer part, so "012" stops after "0" and its caller then fails on
    // "1".
    if (Peek() == u'0') {
      ++FPos;
    } else if (IsDigit(Peek())) {
      while (IsDigit(Peek())) ++FPos;
    } else {
      return false;
    }
    if (Peek() == u'.') {
      ++FPos;
      if (!IsDigit(Peek())) return false;
      while (IsDigit(Peek())) ++FPos;
    }
    if (Peek() == u'e' || Peek() == u'E') {
      ++FPos;
      if (Peek() == u'+' || Peek() == u'-') ++FPos;
      if (!IsDigit(Peek())) return false;
      while (IsDigit(Peek())) ++FPos;
    }
    Text = FText.mid(start, FPos - start).toString();
    return true;
  }

  // Four hexadecimal digits after "\u".
  bool ReadHex4(char16_t& Unit) {
    if (FText.size() - FPos < 4) return false;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char16_t c = FText[FPos + i].unicode();
      unsigned digit;
      if (c >= u'0' && c <= u'9')
        digit = c - u'0';
      else if (c >= u'a' && c <= u'f')
        digit = c - u'a' + 10;
      else if (c >= u'A' && c <= u'F')
        digit = c - u'A' + 10;
      else
        return false;
      // Example: "0041" gives ((0*16+0)*16+4)*16+1 = 0x41.
      value = value * 16 + digit;
    }
    FPos += 4;
    Unit = static_cast<char16_t>(value);
    return true;
  }

  bool ReadString(QString& Text) {
    ++FPos;  // opening quote
    Text.clear();
    for (;;) {
      if (AtEnd()) return false;
      const char16_t c = Peek();
      ++FPos;
      if (c == u'"') return true;
      // Raw control characters below 0x20 must be escaped in JSON, so they are refused here.
      if (c < 0x20) return false;
      if (c != u'\\') {
        Text += QChar(c);
        continue;
      }
      if (AtEnd()) return false;
      const char16_t escape = Peek();
      ++FPos;
      switch (escape) {
        case u'"':
          Text += QLatin1Char('"');
          break;
        case u'\\':
          Text += QLatin1Char('\\');
          break;
        case u'/':
          Text += QLatin1Char('/');
          break;
        case u'b':
          Text += QChar(0x08);
          break;
        case u'f':
          Text += QChar(0x0C);
          break;
        case u'n':
          Text += QChar(0x0A);
          break;
        case u'r':
          Text += QChar(0x0D);
          break;
        case u't':
          Text += QChar(0x09);
          break;
        case u'u': {
          // Surrogate pairs arrive as two escapes and come out as the two units they stand
          // for; a lone surrogate stays the unit it is.
          char16_t unit;
          if (!ReadHex4(unit)) return false;
          Text += QChar(unit);
          break;
        }
        default:
          return false;
      }
    }
  }
};

std::optional<TJsonValue> TJsonValue::Parse(QStringView Text, const TJsonLimits& Limits) {
  if (Text.size() > Limits.MaxLength) return std::nullopt;
  TJsonValue value;
  TJsonReader reader(Text, Limits);
  if (!reader.ReadDocument(value)) return std::nullopt;
  return value;
}

const TJsonValue* TJsonValue::Member(QStringView Name) const {
  for (const TMember& member : FMembers) {
    if (member.first == Name) return &member.second;
  }
  return nullptr;
}

std::optional<QString> TJsonValue::ScalarText() const {
  switch (FKind) {
    case TKind::String:
    case TKind::Number:
      return FText;
    case TKind::Boolean:
      return FBoolean ? QStringLiteral("true") : QStringLiteral("false");
    default:
      return std::nullopt;
  }
}

}  // namespace Lumetra::Shared
