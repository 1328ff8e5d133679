// The highlighters: the file type of each (light and dark twin alike, none, a foreign one), the
// accepted file extensions, the global instance, and what each language's highlighter paints on
// a sample in each scheme: a token's colour, paper and font, PHP without its opening tag.
#include <gtest/gtest.h>

#include <Qsci/qscilexerpython.h>
#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <vector>

#include "designer/editor/CodeEditorForm.h"
#include "designer/editor/HighlightersModule.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Designer;
using Lumetra::Platform::TFileType;

namespace {

// Highlighters are looked up by object name among the module's children. findChild returns null
// when no child has that name, which the callers then assert against.
QsciLexer* Named(const THighlightersModule& Module, const char* Name) {
  return Module.findChild<QsciLexer*>(QString::fromLatin1(Name));
}

TEST(HighlightersModule, EachHighlighterGivesItsFileType) {
  struct TCase {
    const char* Light;
    const char* Dark;
    const char* DisplayName;
    const char* Mask;
  };
  // Each row pairs a light highlighter with its dark twin. Masks list several extensions separated
  // by semicolons.
  const TCase cases[] = {
      {"SynJScriptSyn", "DarkSynJScriptSyn", "Javascript files", "*.js"},
      {"SynCssSyn", "DarkSynCssSyn", "CSS files", "*.css"},
      {"SynHTMLSyn", "DarkSynHTMLSyn", "HTML files", "*.htm;*.html"},
      {"SynJSONSyn", "DarkSynJSONSyn", "JSON files", "*.json"},
      {"SynPHPSyn", "DarkSynPHPSyn", "PHP files", "*.php"},
      {"SynXMLSyn", "DarkSynXMLSyn", "XML files", "*.xml;*.xsd;*.xsl;*.xslt;*.dtd"},
      {"SynBatSyn", "DarkSynBatSyn", "Batch files", "*.bat;*.cmd"},
      {"SynUNIXShellScriptSyn", "DarkSynUNIXShellScriptSyn", "Shell files", "*.sh"},
  };
  THighlightersModule module;
  for (const TCase& c : cases) {
    // Both twins are checked against the same row, so the light and dark highlighters must report
    // identical file types.
    for (const char* name : {c.Light, c.Dark}) {
      SCOPED_TRACE(name);
      QsciLexer* highlighter = Named(module, name);
      ASSERT_NE(highlighter, nullptr);
      // Whatever the list held before, it ends with exactly this one.
      QList<TFileType> types = {{"Old", "*.old"}, {"Older", "*.older"}};
      // The call replaces the list's contents rather than appending to them.
      module.FillDialogFileTypesFromHighlighter(highlighter, types);
      EXPECT_EQ(types, QList<TFileType>({{c.DisplayName, c.Mask}}));
    }
  }
}

TEST(HighlightersModule, NoHighlighterGivesTextFilesAndAForeignOneAnEmptyType) {
  THighlightersModule module;
  QList<TFileType> types = {{"Old", "*.old"}};
  // With no highlighter, the list becomes the single text-file entry.
  module.FillDialogFileTypesFromHighlighter(nullptr, types);
  EXPECT_EQ(types, QList<TFileType>({{"TXT files", "*.txt"}}));

  // This lexer is not one of the module's own, and the list is still replaced by one entry, with
  // an empty name and an empty mask.
  QsciLexerPython foreign;
  module.FillDialogFileTypesFromHighlighter(&foreign, types);
  EXPECT_EQ(types, QList<TFileType>({{"", ""}}));
}

// The test cases show that matching ignores case ("a.JS", "page.Html") and only looks at the
// extension of the last path component, so "site.js/readme" fails. An empty extension ("notes.")
// is rejected, and "x.j" passes because "j" appears within a listed extension.
TEST(HighlightersModule, IsAcceptedFileExtSearchesTheListsText) {
  const struct {
    const char* Path;
    bool Accepted;
  } cases[] = {
      {"readme", false},
      {"a.JS", true},
      {"a.jsx", false},
      // A part of a listed extension counts.
      {"x.j", true},
      {"/home/me/site/page.Html", true},
      {"/home/me/site.js/readme", false},
      {"notes.", false},
      {"archive.zip", false},
      {"run.sh", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(THighlightersModule::IsAcceptedFileExt(c.Path), c.Accepted);
  }
}

// The global pointer is set by the first module constructed and cleared only when that module is
// destroyed. A second module neither takes the pointer over nor clears it when it goes.
TEST(HighlightersModule, TheGlobalInstanceIsTheFirstModuleWhileItLives) {
  EXPECT_EQ(HighlightersModule, nullptr);
  {
    THighlightersModule module;
    EXPECT_EQ(HighlightersModule, &module);
    {
      THighlightersModule other;
      EXPECT_EQ(HighlightersModule, &module);
    }
    EXPECT_EQ(HighlightersModule, &module);
  }
  EXPECT_EQ(HighlightersModule, nullptr);
}

// The colour of a table: an RGB value, or the system's grey-text colour.
constexpr qint64 GrayText = -1;
// Any skips the font check. Plain requires neither bold nor italic. Italic requires italic without
// bold.
enum class TFontStyle { Any, Plain, Italic };

struct TToken {
  const char* Text;
  qint64 Colour;  // GrayText, or 0xRRGGBB; -2: not checked
  TFontStyle Font = TFontStyle::Any;
};
// Unchecked lets a sample check a token's font while skipping its colour, as with the light XML
// comment.
constexpr qint64 Unchecked = -2;

struct TSample {
  const char* Highlighter;
  bool Dark;
  const char* Code;
  std::vector<TToken> Tokens;
};

// Scintilla returns colours as 0xBBGGRR, so the bytes are unpacked in reverse. For example,
// 0x800000 gives red 0, green 0 and blue 0x80.
QColor StyleColour(QsciScintilla& Editor, unsigned int Message, int Style) {
  const long bgr = Editor.SendScintilla(Message, static_cast<unsigned long>(Style));
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

TEST(HighlightersModule, EachLanguagePaintsItsTokensInBothSchemes) {
  // Each token is located at its first occurrence in Code, and only the style of its first byte is
  // read. For example, "r a" reads the style of "r", and "=" in the PHP sample is the assignment,
  // not a later one. The last sample reuses the PHP answer under the HTML highlighter, where it
  // stays plain text.
  const TSample samples[] = {
      {"SynJScriptSyn", false, "var n = 42; // note",
       {{"var", 0x0000FF, TFontStyle::Plain}, {"42", 0x800080}, {"// note", 0x808080}}},
      // A kind the table does not name (a regular expression) is white on the black paper.
      {"DarkSynJScriptSyn", true, "let s = \"x\"; if (s) f(s); r = /ab+c/;",
       {{"let", 0xB66CFF}, {"\"x\"", 0xFFFF93}, {"if", 0x9797FF, TFontStyle::Plain},
        {";", 0xE3F0E3}, {"f(s)", 0xFFFBF0}, {"/ab+c/", 0xFFFFFF}}},
      {"SynHTMLSyn", false, "<p class=\"a\">Fish &amp; chips</p><!-- note -->",
       {{"p", 0x0000FF, TFontStyle::Plain}, {"class", 0x000080, TFontStyle::Plain},
        {"\"a\"", 0x800000}, {"&amp;", 0x008000, TFontStyle::Plain},
        {"<!--", GrayText, TFontStyle::Italic}}},
      {"DarkSynHTMLSyn", true, "<p class=\"a\">Fish</p><!-- note -->",
       {{"\"a\"", 0xFFE8E8}, {"Fish", 0xF5F5F5}, {"<!--", 0xE6E6E6, TFontStyle::Italic}}},
      {"SynCssSyn", false, "body { color: red; }",
       {{"body", 0x000080, TFontStyle::Plain}, {"color", 0x800080, TFontStyle::Plain},
        {"red", 0x000080}, {"{", 0x008000}}},
      {"DarkSynCssSyn", true, "/* c */ a { colr: 1px !important; }",
       {{"/* c */", 0xEBEBEB, TFontStyle::Italic}, {"colr", 0xFFD2D2, TFontStyle::Plain},
        {"important", 0xFFAEFF, TFontStyle::Plain}}},
      {"SynJSONSyn", false, "{\"on\": true}", {{"true", 0x000080, TFontStyle::Plain}}},
      {"DarkSynJSONSyn", true, "{\"on\": null, \"n\": 12, \"s\": \"v\"}",
       {{"\"on\"", 0xE6E6FF}, {"null", 0xF0F0FF, TFontStyle::Plain}, {"12", 0xFFD7D7},
        {":", 0xD2FFD2}, {"\"v\"", 0xD9D9FF}}},
      {"SynXMLSyn", false, "<root a=\"v\">text &lt; more</root><!-- c -->",
       {{"root", 0x000080, TFontStyle::Plain}, {"\"v\"", 0x008000, TFontStyle::Plain},
        {"text", 0x000080, TFontStyle::Plain}, {"&lt;", 0x800080, TFontStyle::Plain},
        {"<!--", Unchecked, TFontStyle::Italic}}},
      {"DarkSynXMLSyn", true, "<?xml version=\"1.0\"?><r a=\"v\"><![CDATA[x]]><!-- c --></r>",
       {{"<?", 0xC4C4FF}, {"r a", 0xC6C6FF, TFontStyle::Plain}, {"a=", 0xFFB3B3},
        {"<![CDATA[", 0xFFFFCE}, {"<!--", 0xE1E1E1, TFontStyle::Italic}}},
      {"SynUNIXShellScriptSyn", false, "# note\nif [ -n 'x' ]; then echo 12; fi",
       {{"# note", 0x808080, TFontStyle::Italic}, {"if", 0x0000FF, TFontStyle::Plain},
        {"'x'", 0x008080}, {"12", 0x008000}, {";", 0x000000}}},
      {"DarkSynUNIXShellScriptSyn", true, "echo $HOME \"x\" 42",
       {{"$HOME", 0xFFE1FF}, {"\"x\"", 0xD5FFFF}, {"42", 0xBBFFBB},
        {"echo", 0xB3B3FF, TFontStyle::Plain}}},
      {"SynBatSyn", false, "rem note\necho %PATH%",
       {{"rem", 0x808080}, {"echo", 0x0000FF, TFontStyle::Plain}, {"%PATH%", 0xFF00FF}}},
      {"DarkSynBatSyn", true, "rem note\necho %PATH%",
       {{"rem", 0xE5E5E5}, {"echo", 0xF2F2FF, TFontStyle::Plain}, {"%PATH%", 0xFFDDFF}}},
      // A bare answer, without "<?php".
      {"SynPHPSyn", false, "$total = 42; echo \"sum\"; // c",
       {{"$total", 0x800000}, {"42", 0x800080}, {"echo", 0x800080}, {"\"sum\"", 0x008000},
        {"=", 0x800080}, {"// c", 0x808080}}},
      {"DarkSynPHPSyn", true, "$total = 42; echo \"sum\"; // c",
       {{"$total", 0xA6CAF0}, {"echo", 0x008080}, {"42", 0xFF0000}, {"\"sum\"", 0xC0DCC0}}},
      // The HTML highlighter leaves the same answer as text.
      {"SynHTMLSyn", false, "$total = 42;", {{"$total", 0x000000}, {"42", 0x000000}}},
  };
  // The grey-text colour comes from the application palette, so GrayText is resolved at run time
  // rather than fixed in the table.
  const QColor grayText = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
  const QString fixedFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  THighlightersModule module;
  for (const TSample& sample : samples) {
    SCOPED_TRACE(sample.Highlighter);
    TCodeEditorForm form;
    QsciScintilla& editor = *form.Editor;
    // A misspelt name yields a null lexer, and the ASSERT stops that sample before styles are
    // read.
    editor.setLexer(Named(module, sample.Highlighter));
    ASSERT_NE(editor.lexer(), nullptr);
    editor.setText(QString::fromUtf8(sample.Code));
    // Colourising from 0 to -1 styles the whole text immediately, so styles can be read without
    // the editor being shown or painted.
    editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
    // Scintilla positions count bytes, so tokens are searched in the UTF-8 bytes rather than in
    // the QString.
    const QByteArray code(sample.Code);
    for (const TToken& token : sample.Tokens) {
      SCOPED_TRACE(token.Text);
      const qsizetype at = code.indexOf(token.Text);
      ASSERT_GE(at, 0);
      const int style =
          static_cast<int>(editor.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(at)));
      if (token.Colour != Unchecked) {
        // Only #rrggbb names are compared, so any alpha in the table's values plays no part.
        const QColor expected =
            token.Colour == GrayText ? grayText : QColor::fromRgb(QRgb(token.Colour));
        EXPECT_EQ(StyleColour(editor, QsciScintilla::SCI_STYLEGETFORE, style).name(),
                  expected.name());
      }
      // Every token's style must sit on the scheme's paper, black for dark and white for light,
      // including kinds the lexer's table does not name.
      EXPECT_EQ(StyleColour(editor, QsciScintilla::SCI_STYLEGETBACK, style).name(),
                sample.Dark ? "#000000" : "#ffffff");
      const bool bold = editor.SendScintilla(QsciScintilla::SCI_STYLEGETBOLD, style) != 0;
      const bool italic = editor.SendScintilla(QsciScintilla::SCI_STYLEGETITALIC, style) != 0;
      if (token.Font == TFontStyle::Plain) {
        EXPECT_FALSE(bold || italic);
      } else if (token.Font == TFontStyle::Italic) {
        EXPECT_TRUE(italic && !bold);
      }
      // The font is read from the lexer's style rather than from Scintilla. Every style must be 10
      // points in the system's fixed-width family.
      const QFont font = editor.lexer()->font(style);
      EXPECT_EQ(font.pointSize(), 10);
      EXPECT_EQ(font.family(), fixedFamily);
    }
  }
}

}  // namespace
