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
  EXPECT_EQ(w.ToBytes(), QByteArray("\xEF\xBB\xBF"));
}
