// The JavaScript highlighter's lexer: QScintilla's JavaScript lexer, which knows the reserved
// words only, with the words that are keywords in some places and names in others ("let",
// "async", "of", ...) as its second keyword set, so that they get the style of their own
// (KeywordSet2).
#pragma once

#include <Qsci/qscilexerjavascript.h>

namespace Lumetra::Designer {

class TJavaScriptLexer : public QsciLexerJavaScript {
  Q_OBJECT

 public:
  explicit TJavaScriptLexer(QObject* Parent = nullptr);

  const char* keywords(int Set) const override;
};

}  // namespace Lumetra::Designer
