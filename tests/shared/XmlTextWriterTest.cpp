/*
 * Tests of TXmlTextWriter: one builds a small document and compares every byte it writes, one
 * checks that a CDATA body holding the CDATA end is refused, and one checks finding and dropping
 * characters XML cannot hold, case by case.
 */
#include <gtest/gtest.h>

#include "shared/XmlTextWriter.h"

using Lumetra::Shared::TXmlTextWriter;

TEST(XmlTextWriter, WritesBomIndentationAndCrLf) {
  TXmlTextWriter w;
  w.Declaration();
  w.StartElement(QStringLiteral("Root"), {{QStringLiteral("a"), QStringLiteral("x\"y")}});
  w.TextElement(QStringLiteral("Text"), QStringLiteral("a<b & c>\nd"));
  EXPECT_TRUE(w.CDataElement(QStringLiteral("Script"), QStringLiteral("one\ntwo\r\nthree")));
  w.EmptyElement(QStringLiteral("Empty"));
  w.EndElement();
  // The expected bytes fix the format: a UTF-8 BOM first, CRLF after every line, two spaces of
  // indent per level, a newline in text escaped as &#10;, and bare LF inside CDATA turned into
  // CRLF.
  EXPECT_EQ(w.ToBytes(), QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                    "<Root a=\"x&quot;y\">\r\n"
                                    "  <Text>a&lt;b &amp; c&gt;&#10;d</Text>\r\n"
                                    "  <Script>\r\n"
                                    "    <![CDATA[one\r\ntwo\r\nthree]]>\r\n"
                                    "  </Script>\r\n"
                                    "  <Empty />\r\n"
                                    "</Root>\r\n"));
}

TEST(XmlTextWriter, RefusesCDataEndInsideCData) {
  TXmlTextWriter w;
  EXPECT_FALSE(w.CDataElement(QStringLiteral("Script"), QStringLiteral("a ]]> b")));
  // Only the BOM remains, so a refused element leaves no partial output.
  EXPECT_EQ(w.ToBytes(), QByteArray("\xEF\xBB\xBF"));
}

TEST(XmlTextWriter, FindsAndDropsCharactersXmlCannotHold) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  struct TCase {
    QString Text;
    // The UTF-16 index of the first character refused, -1 when none is; the emoji is a surrogate
    // pair, so the form feed after it sits at index 2.
    qsizetype First;
    QString Kept;
  } cases[] = {
      {QStringLiteral("plain\ttab\nline\r"), -1, QStringLiteral("plain\ttab\nline\r")},
      {QStringLiteral("a") + QChar(0x01) + QStringLiteral("b"), 1, QStringLiteral("ab")},
      {QString(QChar(0xD800)) + QStringLiteral("x"), 0, QStringLiteral("x")},
      {QStringLiteral("x") + QChar(0xDC00), 1, QStringLiteral("x")},
      {QStringLiteral("y") + QChar(0xFFFE) + QChar(0xFFFF), 1, QStringLiteral("y")},
      {emoji + QChar(0x0C), 2, emoji},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    EXPECT_EQ(TXmlTextWriter::FirstNonXmlChar(c.Text), c.First);
    EXPECT_EQ(TXmlTextWriter::WithoutNonXmlChars(c.Text), c.Kept);
  }
}
