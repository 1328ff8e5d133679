// How the code generation dock chooses the colours of the code it shows and tidies a complete
// answer: the languages it knows by a word (the word a prompt may name, and the word that
// follows the three backquotes of a markdown code fence), and the two rules that use them.
#pragma once

#include <QString>
#include <optional>

#include "designer/editor/TokenStyles.h"

namespace Lumetra::Designer {

// The plain fence: three backquotes without a word.
inline constexpr const char* PlainCodeFence = "```";

// The languages in the order the rules try them.
struct TCodeLanguageWord {
  const char* Word;
  THighlighterLanguage Language;
};
inline constexpr TCodeLanguageWord CodeLanguageWords[] = {
    {"javascript", THighlighterLanguage::JavaScript}, {"php", THighlighterLanguage::PHP},
    {"css", THighlighterLanguage::CSS},               {"html", THighlighterLanguage::HTML},
    {"json", THighlighterLanguage::JSON},             {"xml", THighlighterLanguage::XML},
};

// The language of the last word of the table that occurs anywhere in `Prompt`, letter case
// ignored (a prompt naming both HTML and CSS gives HTML); none when no word occurs.
std::optional<THighlighterLanguage> LanguageFromPrompt(const QString& Prompt);

struct TFormattedCode {
  QString Text;
  // The language of the fence that was removed; none when the text had no known fence (it is
  // then unchanged).
  std::optional<THighlighterLanguage> Language;
};

// A complete answer without its fences: the first word of the table whose fence (three
// backquotes followed directly by the word, letter case counting) occurs decides; every such
// fence goes, then every plain fence. What is outside the fences stays, the line breaks that
// followed them too. Fences of any other word ("```js") stay with the rest of the text.
TFormattedCode FormatGeneratedCode(const QString& Text);

}  // namespace Lumetra::Designer
