// Writes XML documents line by line with the exact layout of the files this system keeps:
// one UTF-8 byte-order mark, two spaces of indentation per level, CR LF after every line.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Lumetra::Shared {

class TXmlTextWriter {
 public:
  // `<?xml version="1.0" encoding="utf-8"?>` as the first line.
  void Declaration();
  // `<Name attr="value">` on its own line; the following lines are one level deeper.
  void StartElement(const QString& Name, const QList<QPair<QString, QString>>& Attributes = {});
  void EndElement();
  // `<Name>text</Name>` on one line.
  void TextElement(const QString& Name, const QString& Text,
                   const QList<QPair<QString, QString>>& Attributes = {});
  // `<Name />` on one line.
  void EmptyElement(const QString& Name, const QList<QPair<QString, QString>>& Attributes = {});
  // The start tag, the CDATA section one level deeper and the end tag, on three lines; the
  // text's own line breaks become CR LF. False (and nothing written) when the text holds "]]>",
  // which a CDATA section cannot carry.
  bool CDataElement(const QString& Name, const QString& Text);

  // The document as UTF-8 bytes with one byte-order mark and CR LF after every line.
  QByteArray ToBytes() const;

  static QString Escape(const QString& Text);
  // Position of the first character at or after `From` that XML 1.0 cannot hold at all, not
  // even as a character reference (most control characters, unpaired surrogates, U+FFFE and
  // U+FFFF), or -1.
  static qsizetype FirstNonXmlChar(const QString& Text, qsizetype From = 0);
  // `Text` without those characters.
  static QString WithoutNonXmlChars(const QString& Text);
  static QString EscapeAttribute(const QString& Text);

 private:
  QString Indent() const;
  static QString Tag(const QString& Name, const QList<QPair<QString, QString>>& Attributes);

  QStringList FLines;
  QStringList FOpen;
};

}  // namespace Lumetra::Shared
