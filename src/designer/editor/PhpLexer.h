// The PHP highlighter's lexer. The HTML lexer colours PHP only inside "<?php ... ?>" and leaves
// a bare piece of PHP code (what a code generator usually answers) as plain text; this one is
// the same lexer started in PHP mode, so code without the opening tag gets the PHP styles too
// (the PHP styles of the HTML lexer: PHPDefault ... PHPOperator).
#pragma once

#include <Qsci/qscilexerhtml.h>

namespace Lumetra::Designer {

class TPhpLexer : public QsciLexerHTML {
  Q_OBJECT

 public:
  explicit TPhpLexer(QObject* Parent = nullptr);

  const char* language() const override;
  const char* lexer() const override;
};

}  // namespace Lumetra::Designer
