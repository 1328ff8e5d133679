// The colours of the highlighters: for each language, its token kinds, the lexer styles that
// show each kind and the kind's colour in the light and in the dark scheme, with its font style.
// A kind the lexer does not tell apart from others has no style (it is listed, and not shown);
// a lexer style no kind names keeps the lexer's own look, on the dark scheme's black paper in
// white.
//
// Every style of a highlighter is in the system's fixed font, 10 points, keeping the style's
// own bold and italic unless its kind is "plain" (neither) or "italic".
#pragma once

#include <QFont>
#include <QStringList>
#include <QtGlobal>
#include <vector>

class QPaintDevice;
class QsciLexer;

namespace Lumetra::Designer {

enum class THighlighterLanguage { JavaScript, HTML, CSS, JSON, XML, UnixShellScript, Batch, PHP };

enum class TTokenFont {
  Own,     // the style's own bold and italic
  Plain,   // neither bold nor italic
  Italic,  // italic, not bold
};

// A colour of the table: 0xRRGGBB, or one of these.
using TTokenColour = qint64;
// The lexer's own colour for the style.
constexpr TTokenColour OwnColour = -1;
// The system's colour of grey (disabled) text.
constexpr TTokenColour GrayTextColour = -2;

struct TTokenStyle {
  const char* Kind;
  // The lexer's styles of the kind; none: the lexer has no such token (not shown).
  std::vector<int> Styles;
  TTokenColour Light;
  TTokenColour Dark;
  TTokenFont Font = TTokenFont::Own;
  // The kind paints on the scheme's paper even where it keeps its own colour.
  bool NoBackground = false;
};

// The token kinds of `Language`, in the order of the table of colours.
const std::vector<TTokenStyle>& TokenStyles(THighlighterLanguage Language);

// Gives `Lexer` the fonts and the colours of `Language` in the light or the dark scheme.
void ApplyTokenStyles(QsciLexer& Lexer, THighlighterLanguage Language, bool Dark);

// The system's fixed font at `PointSize`.
QFont FixedFont(int PointSize);

// The first of `Families` that the system has (else its fixed font), sized so that an editor
// on `Device` draws it `Pixels` pixels high. An editor's styles take their sizes in points: a
// font sized in pixels has no point size, and the editor draws it a few pixels high.
QFont FixedFontOfPixels(const QStringList& Families, int Pixels, const QPaintDevice& Device);

}  // namespace Lumetra::Designer
