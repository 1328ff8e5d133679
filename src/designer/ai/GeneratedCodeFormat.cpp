/*
 * Applies the language word table in two ways: a prompt search in which the last match wins, and a
 * fence strip in which the first match wins.
 */
#include "designer/ai/GeneratedCodeFormat.h"

namespace Lumetra::Designer {

std::optional<THighlighterLanguage> LanguageFromPrompt(const QString& Prompt) {
  const QString lowered = Prompt.toLower();
  std::optional<THighlighterLanguage> language;
  // There is no break, so a later match overwrites an earlier one: "html and css" matches css,
  // then html, and gives HTML.
  for (const TCodeLanguageWord& word : CodeLanguageWords)
    if (lowered.contains(QLatin1String(word.Word))) language = word.Language;
  return language;
}

TFormattedCode FormatGeneratedCode(const QString& Text) {
  TFormattedCode formatted{Text, std::nullopt};
  const QLatin1String plain(PlainCodeFence);
  for (const TCodeLanguageWord& word : CodeLanguageWords) {
    const QString fence = plain + QLatin1String(word.Word);
    if (!formatted.Text.contains(fence)) continue;
    // The worded fence goes before the plain ones; removing "```" first would leave the word
    // behind in the text.
    formatted.Text.remove(fence);
    formatted.Text.remove(plain);
    formatted.Language = word.Language;
    // No backquote triple is left, so no later word can match.
    break;
  }
  return formatted;
}

}  // namespace Lumetra::Designer
