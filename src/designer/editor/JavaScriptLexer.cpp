/*
 * Subclasses QScintilla's JavaScript lexer only to supply keyword set 2; every other set comes
 * from the base class.
 */
#include "designer/editor/JavaScriptLexer.h"

namespace Lumetra::Designer {

TJavaScriptLexer::TJavaScriptLexer(QObject* Parent) : QsciLexerJavaScript(Parent) {}

const char* TJavaScriptLexer::keywords(int Set) const {
  if (Set == 2) return "as async await from get let of set yield";
  return QsciLexerJavaScript::keywords(Set);
}

}  // namespace Lumetra::Designer
