/*
 * Builds an XML document as a list of finished lines and turns it into bytes only in ToBytes. Each
 * line is indented two spaces for every element still open. StartElement pushes a name onto a
 * stack, and EndElement pops it to write the matching end tag, so calls must pair up. Text and
 * attribute values are escaped as each line is built.
 */
#include "shared/XmlTextWriter.h"

#include "shared/ByteOrderMark.h"

namespace Lumetra::Shared {

void TXmlTextWriter::Declaration() {
  FLines << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
}

void TXmlTextWriter::StartElement(const QString& Name,
                                  const QList<QPair<QString, QString>>& Attributes) {
  // The indent is taken before the name is pushed, so the start tag sits at its parent's depth and
  // its children one level deeper.
  FLines << Indent() + QLatin1Char('<') + Tag(Name, Attributes) + QLatin1Char('>');
  FOpen << Name;
}

void TXmlTextWriter::EndElement() {
  // The name is popped before Indent(), so the end tag lines up with its start tag.
  const QString name = FOpen.takeLast();
  FLines << Indent() + QStringLiteral("</") + name + QLatin1Char('>');
}

void TXmlTextWriter::TextElement(const QString& Name, const QString& Text,
                                 const QList<QPair<QString, QString>>& Attributes) {
  FLines << Indent() + QLatin1Char('<') + Tag(Name, Attributes) + QLatin1Char('>') + Escape(Text) +
                QStringLiteral("</") + Name + QLatin1Char('>');
}

void TXmlTextWriter::EmptyElement(const QString& Name,
                                  const QList<QPair<QString, QString>>& Attributes) {
  FLines << Indent() + QLatin1Char('<') + Tag(Name, Attributes) + QStringLiteral(" />");
}

bool TXmlTextWriter::CDataElement(const QString& Name, const QString& Text) {
  // This check runs before anything is written, so a refusal leaves the document unchanged.
  if (Text.contains(QLatin1String("]]>"))) return false;
  QString text = Text;
  // First CR LF and then a lone CR become LF, so the last replace gives exactly one CR LF per
  // break: "a\r\nb\rc" becomes "a\r\nb\r\nc".
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  StartElement(Name);
  FLines << Indent() + QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>");
  EndElement();
  return true;
}

QByteArray TXmlTextWriter::ToBytes() const {
  QByteArray bytes = ByteOrderMark(TTextEncoding::Utf8);
  // Every line, the last one included, ends in CR LF.
  for (const QString& line : FLines) bytes += line.toUtf8() + "\r\n";
  return bytes;
}

QString TXmlTextWriter::Escape(const QString& Text) {
  QString result;
  result.reserve(Text.size());
  for (const QChar c : Text) {
    switch (c.unicode()) {
      case '&':
        result += QLatin1String("&amp;");
        break;
      case '<':
        result += QLatin1String("&lt;");
        break;
      case '>':
        result += QLatin1String("&gt;");
        break;
      // Line breaks stay inside their element's line.
      case '\r':
        result += QLatin1String("&#13;");
        break;
      case '\n':
        result += QLatin1String("&#10;");
        break;
      default:
        result += c;
    }
  }
  return result;
}

qsizetype TXmlTextWriter::FirstNonXmlChar(const QString& Text, qsizetype From) {
  for (qsizetype i = From; i < Text.size(); ++i) {
    const char16_t c = Text.at(i).unicode();
    // A well-formed surrogate pair is a character above U+FFFF, which XML allows, so both halves
    // are passed together.
    if (QChar::isHighSurrogate(c) && i + 1 < Text.size() &&
        QChar::isLowSurrogate(Text.at(i + 1).unicode())) {
      ++i;
      continue;
    }
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                         (c >= 0xE000 && c <= 0xFFFD);
    if (!allowed) return i;
  }
  return -1;
}

QString TXmlTextWriter::WithoutNonXmlChars(const QString& Text) {
  QString result;
  qsizetype from = 0;
  // Copies the run before each refused character and restarts after it; "a\x01b" gives "a" and
  // then "b".
  for (qsizetype at = FirstNonXmlChar(Text); at >= 0; at = FirstNonXmlChar(Text, from)) {
    result += QStringView(Text).mid(from, at - from);
    from = at + 1;
  }
  // When no character was refused, the input is returned as it is.
  if (from == 0) return Text;
  result += QStringView(Text).mid(from);
  return result;
}

QString TXmlTextWriter::EscapeAttribute(const QString& Text) {
  QString result = Escape(Text);
  // This runs after Escape, so the "&" of "&quot;" is not escaped again into "&amp;quot;".
  result.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  // A literal tab in an attribute value would be read back as a space, which XML attribute
  // normalisation does; the reference keeps it.
  result.replace(QLatin1Char('\t'), QLatin1String("&#9;"));
  return result;
}

QString TXmlTextWriter::Indent() const { return QString(FOpen.size() * 2, QLatin1Char(' ')); }

QString TXmlTextWriter::Tag(const QString& Name, const QList<QPair<QString, QString>>& Attributes) {
  QString tag = Name;
  for (const auto& [name, value] : Attributes)
    tag +=
        QLatin1Char(' ') + name + QStringLiteral("=\"") + EscapeAttribute(value) + QLatin1Char('"');
  return tag;
}

}  // namespace Lumetra::Shared
