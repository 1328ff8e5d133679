/*
 * Holds, for each language, a table that maps token kinds to QScintilla style numbers with a light
 * colour, a dark colour and optionally a font shape, and applies one table to a lexer.
 * ApplyTokenStyles first lists the styles the lexer describes. It gives them all the system fixed
 * font at 10 points while keeping their bold and italic. Then it paints every style white on black
 * for the dark scheme, or sets white default paper for the light one. Only after that does it let
 * each table row override colour, paper and shape. FixedFont, also used by the code editor form,
 * builds the fixed-width font.
 */
#include "designer/editor/TokenStyles.h"

#include <Qsci/qscilexerbash.h>
#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjson.h>

#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPalette>

namespace Lumetra::Designer {

namespace {

using TFont = TTokenFont;
using Cpp = QsciLexerCPP;
using Html = QsciLexerHTML;
using Css = QsciLexerCSS;
using Json = QsciLexerJSON;
using Bash = QsciLexerBash;
using Batch = QsciLexerBatch;

// Scintilla's highest style number below its predefined styles (line numbers and so on).
constexpr int LastLexerStyle = 127;

// JavaScript (the C-family lexer in its JavaScript mode).
const std::vector<TTokenStyle> JavaScriptStyles = {
    {"comment",
     {Cpp::Comment, Cpp::CommentLine, Cpp::CommentDoc, Cpp::CommentLineDoc, Cpp::CommentDocKeyword,
      Cpp::CommentDocKeywordError},
     0x808080,
     0xE0E0E0},
    {"identifier", {Cpp::Identifier}, 0x000080, 0xFFFBF0},
    {"keyword", {Cpp::Keyword}, 0x0000FF, 0x9797FF, TFont::Plain},
    {"non-reserved keyword", {Cpp::KeywordSet2, Cpp::GlobalClass}, 0x0000FF, 0xB66CFF},
    // Event handler names are plain identifiers to the lexer.
    {"event", {}, 0x0000FF, 0xB0FFB0},
    {"number", {Cpp::Number}, 0x800080, 0xB3B300},
    {"string",
     {Cpp::DoubleQuotedString, Cpp::SingleQuotedString, Cpp::UnclosedString, Cpp::RawString,
      Cpp::EscapeSequence},
     0x008000,
     0xFFFF93},
    {"symbol", {Cpp::Operator}, 0x9B4E00, 0xE3F0E3},
};

// GrayTextColour is not an RGB value: ColourOf turns it into the palette's disabled text colour at
// the moment the styles are applied.
const std::vector<TTokenStyle> HtmlStyles = {
    {"ampersand entity", {Html::Entity}, 0x008000, 0xD9FFD9, TFont::Plain},
    {"comment", {Html::HTMLComment, Html::SGMLComment}, GrayTextColour, 0xE6E6E6, TFont::Italic},
    {"identifier", {Html::Attribute, Html::UnknownAttribute}, 0x000080, 0xD2D2FF, TFont::Plain},
    {"keyword", {Html::Tag, Html::Script}, 0x0000FF, 0x9797FF, TFont::Plain},
    // White space is part of the text around it.
    {"space", {}, 0x808000, 0xFFFFE8},
    {"symbol",
     {Html::XMLTagEnd, Html::OtherInTag, Html::XMLStart, Html::XMLEnd},
     0x008000,
     0xD5FFD5,
     TFont::Plain},
    {"text", {Html::Default}, 0x000000, 0xF5F5F5},
    {"undefined keyword", {Html::UnknownTag}, 0x000080, 0xF0F0FF, TFont::Plain},
    {"value",
     {Html::HTMLDoubleQuotedString, Html::HTMLSingleQuotedString, Html::HTMLValue,
      Html::HTMLNumber},
     0x800000,
     0xFFE8E8},
};

const std::vector<TTokenStyle> CssStyles = {
    {"comment", {Css::Comment}, 0x808080, 0xEBEBEB, TFont::Italic},
    {"property",
     {Css::CSS1Property, Css::CSS2Property, Css::CSS3Property, Css::ExtendedCSSProperty},
     0x800080,
     0xFFA8FF,
     TFont::Plain},
    // Colours and numbers are part of the value to the lexer.
    {"colour", {}, 0x008000, 0xCAFFCA},
    {"number", {}, 0x008000, 0x80FF80},
    {"selector",
     {Css::Tag, Css::ClassSelector, Css::IDSelector, Css::PseudoClass, Css::UnknownPseudoClass,
      Css::PseudoElement, Css::ExtendedPseudoClass, Css::ExtendedPseudoElement},
     0x000080,
     0xD2D2FF,
     TFont::Plain},
    {"attribute", {Css::Attribute}, 0x800000, 0xFFA6A6},
    {"space", {}, 0x800000, 0xFFCCCC},
    {"string", {Css::DoubleQuotedString, Css::SingleQuotedString}, 0xFF00FF, 0xFFCCFF},
    {"symbol", {Css::Operator}, 0x008000, 0xD5FFD5},
    {"text", {Css::Default}, 0x0000FF, 0xE1E1FF},
    {"value", {Css::Value}, 0x000080, 0xCECEFF},
    {"undefined property", {Css::UnknownProperty}, 0xFF0000, 0xFFD2D2, TFont::Plain},
    {"important property", {Css::Important}, 0x800080, 0xFFAEFF, TFont::Plain},
};

// OwnColour in the light column keeps the lexer's own colour and paper for that style; only the
// dark scheme sets them.
const std::vector<TTokenStyle> JsonStyles = {
    {"reserved word", {Json::Keyword}, 0x000080, 0xF0F0FF, TFont::Plain},
    {"attribute", {Json::Property}, OwnColour, 0xE6E6FF},
    {"number", {Json::Number}, OwnColour, 0xFFD7D7},
    {"symbol", {Json::Operator}, OwnColour, 0xD2FFD2},
    {"value", {Json::String, Json::EscapeSequence}, OwnColour, 0xD9D9FF},
};

// XML (the HTML lexer in its XML mode).
const std::vector<TTokenStyle> XmlStyles = {
    {"element", {Html::Tag, Html::UnknownTag}, 0x000080, 0xC6C6FF, TFont::Plain},
    {"attribute value",
     {Html::HTMLDoubleQuotedString, Html::HTMLSingleQuotedString, Html::HTMLValue},
     0x008000,
     0xD2FFD2,
     TFont::Plain},
    // The lexer does not tell namespace attributes from other attributes.
    {"namespace attribute value", {}, 0x008080, 0xD2FFFF, TFont::Plain},
    {"text", {Html::Default}, 0x000080, 0xF0F0FF, TFont::Plain},
    {"entity reference", {Html::Entity}, 0x800080, 0xFFC1FF, TFont::Plain},
    {"comment", {Html::HTMLComment, Html::SGMLComment}, OwnColour, 0xE1E1E1, TFont::Italic, true},
    {"document type",
     {Html::SGMLDefault, Html::SGMLCommand, Html::SGMLParameter, Html::SGMLDoubleQuotedString,
      Html::SGMLSingleQuotedString, Html::SGMLBlockDefault},
     0xFF00FF,
     0xFFDDFF,
     TFont::Plain},
    {"space", {}, 0x800000, 0xFFD5D5},
    {"symbol", {Html::XMLTagEnd, Html::OtherInTag}, 0x000080, 0xD5D5FF},
    {"attribute", {Html::Attribute, Html::UnknownAttribute}, OwnColour, 0xFFB3B3},
    {"namespace attribute", {}, OwnColour, 0xFFBBBB},
    {"CDATA", {Html::CDATA}, OwnColour, 0xFFFFCE},
    {"processing instruction", {Html::XMLStart, Html::XMLEnd}, OwnColour, 0xC4C4FF},
};

const std::vector<TTokenStyle> UnixShellScriptStyles = {
    {"comment", {Bash::Comment}, 0x808080, 0xF3F3F3, TFont::Italic},
    {"identifier", {Bash::Identifier}, 0x000080, 0xE6E6FF},
    {"keyword", {Bash::Keyword}, 0x0000FF, 0xB3B3FF, TFont::Plain},
    // The lexer has one set of keywords.
    {"second keyword", {}, 0x800000, 0xFFD9D9},
    {"number", {Bash::Number}, 0x008000, 0xBBFFBB},
    {"space", {}, 0xFF00FF, 0xFFDDFF},
    {"string",
     {Bash::DoubleQuotedString, Bash::SingleQuotedString, Bash::SingleQuotedHereDocument},
     0x008080,
     0xD5FFFF},
    {"symbol", {Bash::Operator}, 0x000000, 0xF4F4F4},
    {"variable", {Bash::Scalar, Bash::ParameterExpansion}, OwnColour, 0xFFE1FF},
};

const std::vector<TTokenStyle> BatchStyles = {
    {"comment", {Batch::Comment}, 0x808080, 0xE5E5E5},
    {"identifier", {Batch::Default, Batch::ExternalCommand}, 0x000080, 0xD5D5FF},
    {"keyword", {Batch::Keyword}, 0x0000FF, 0xF2F2FF, TFont::Plain},
    // Numbers are part of the text around them.
    {"number", {}, 0x008000, 0xD7FFD7},
    {"space", {}, 0x800080, 0xFFD9FF},
    {"variable", {Batch::Variable}, 0xFF00FF, 0xFFDDFF},
};

// PHP (the PHP styles of the HTML lexer).
const std::vector<TTokenStyle> PhpStyles = {
    {"comment", {Html::PHPComment, Html::PHPCommentLine}, 0x808080, 0x808080},
    {"identifier", {Html::PHPDefault}, 0x000080, 0x808000},
    {"keyword", {Html::PHPKeyword}, 0x800080, 0x008080},
    {"number", {Html::PHPNumber}, 0x800080, 0xFF0000},
    {"string", {Html::PHPDoubleQuotedString, Html::PHPSingleQuotedString}, 0x008000, 0xC0DCC0},
    {"symbol", {Html::PHPOperator}, 0x800080, 0x808000},
    {"variable", {Html::PHPVariable, Html::PHPDoubleQuotedVariable}, 0x800000, 0xA6CAF0},
};

QColor ColourOf(TTokenColour Colour) {
  if (Colour == GrayTextColour)
    return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
  // Other values are 0xRRGGBB, and fromRgb makes them fully opaque, so 0x000080 becomes (0, 0,
  // 128).
  return QColor::fromRgb(static_cast<QRgb>(Colour));
}

// The lexer's styles (those it describes).
std::vector<int> LexerStyles(const QsciLexer& Lexer) {
  // Styles 0 to 127 are probed. QsciLexer::description gives an empty string for a number the
  // lexer does not use, so only its real styles are kept, and only those are later refonted and
  // recoloured.
  std::vector<int> styles;
  for (int style = 0; style <= LastLexerStyle; ++style)
    if (!Lexer.description(style).isEmpty()) styles.push_back(style);
  return styles;
}

void ApplyFonts(QsciLexer& Lexer, const std::vector<int>& Styles) {
  // Only the family and size come from the fixed font. Bold and italic are read from the lexer's
  // own font for each style, so a bold style stays bold unless a table row with a font shape says
  // otherwise.
  const QFont base = FixedFont(10);
  Lexer.setDefaultFont(base);
  for (const int style : Styles) {
    QFont font = base;
    font.setBold(Lexer.font(style).bold());
    font.setItalic(Lexer.font(style).italic());
    Lexer.setFont(font, style);
  }
}

void ApplyKind(QsciLexer& Lexer, const TTokenStyle& Kind, bool Dark) {
  // Each row uses its dark or its light colour, depending on the scheme.
  const TTokenColour colour = Dark ? Kind.Dark : Kind.Light;
  for (const int style : Kind.Styles) {
    if (colour != OwnColour) Lexer.setColor(ColourOf(colour), style);
    // Paper is reset to the default paper (black or white, as ApplyTokenStyles just set it) when
    // the row gives a colour or has NoBackground. An OwnColour row without NoBackground keeps
    // whatever paper the style already has.
    if (colour != OwnColour || Kind.NoBackground) Lexer.setPaper(Lexer.defaultPaper(), style);
    // Own keeps the shape left by ApplyFonts; Plain clears both bold and italic; Italic clears
    // bold and sets italic.
    if (Kind.Font != TTokenFont::Own) {
      QFont font = Lexer.font(style);
      font.setBold(false);
      font.setItalic(Kind.Font == TTokenFont::Italic);
      Lexer.setFont(font, style);
    }
  }
}

}  // namespace

QFont FixedFont(int PointSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(PointSize);
  return font;
}

QFont FixedFontOfPixels(const QStringList& Families, int Pixels, const QPaintDevice& Device) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The listed families are tried in order, with the system fixed family last as a fallback; an
  // empty list gives just that family.
  font.setFamilies(Families + QStringList{font.family()});
  // Converts pixels to points at the device's vertical logical DPI: 13 pixels at 96 DPI is 13 × 72
  // / 96 = 9.75 points.
  font.setPointSizeF(Pixels * 72.0 / Device.logicalDpiY());
  return font;
}

const std::vector<TTokenStyle>& TokenStyles(THighlighterLanguage Language) {
  switch (Language) {
    case THighlighterLanguage::JavaScript:
      return JavaScriptStyles;
    case THighlighterLanguage::HTML:
      return HtmlStyles;
    case THighlighterLanguage::CSS:
      return CssStyles;
    case THighlighterLanguage::JSON:
      return JsonStyles;
    case THighlighterLanguage::XML:
      return XmlStyles;
    case THighlighterLanguage::UnixShellScript:
      return UnixShellScriptStyles;
    case THighlighterLanguage::Batch:
      return BatchStyles;
    case THighlighterLanguage::PHP:
      return PhpStyles;
  }
  // Reached only for a value outside the enumerators.
  return JavaScriptStyles;
}

void ApplyTokenStyles(QsciLexer& Lexer, THighlighterLanguage Language, bool Dark) {
  const std::vector<int> styles = LexerStyles(Lexer);
  ApplyFonts(Lexer, styles);
  // In the dark scheme every described style, not just the default, is first forced to white on
  // black, so styles that no row covers still read on black paper.
  if (Dark) {
    Lexer.setDefaultPaper(Qt::black);
    Lexer.setDefaultColor(Qt::white);
    for (const int style : styles) {
      Lexer.setPaper(Qt::black, style);
      Lexer.setColor(Qt::white, style);
    }
  } else {
    // The light scheme sets only the default paper; style colours and papers that no row covers
    // stay as the lexer defines them.
    Lexer.setDefaultPaper(Qt::white);
  }
  // Rows are applied after the scheme base and the fonts because ApplyKind reads the default paper
  // and each style's current font. Where two rows list the same style, the later row wins.
  for (const TTokenStyle& kind : TokenStyles(Language)) ApplyKind(Lexer, kind, Dark);
}

}  // namespace Lumetra::Designer
