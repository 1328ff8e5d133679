#include "designer/editor/PhpLexer.h"

namespace Lumetra::Designer {

TPhpLexer::TPhpLexer(QObject* Parent) : QsciLexerHTML(Parent) {}

const char* TPhpLexer::language() const { return "PHP"; }

// Scintilla's HTML lexer in its PHP-only mode.
const char* TPhpLexer::lexer() const { return "phpscript"; }

}  // namespace Lumetra::Designer
