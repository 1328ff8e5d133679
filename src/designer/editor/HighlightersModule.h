// The designer's highlighters: one per language in a light scheme and in its dark twin (on black
// paper), so that a code viewer can take the scheme of the designer's look (GUI.DarkTheme). The
// main window makes one, the global HighlightersModule; the AI code generation dock colours the
// code it shows with them.
//
// Highlighters of other editors choose one by a file's name or its first line, and list the
// highlighters they know; these take part in neither: they are set by their users only.
#pragma once

#include <QList>
#include <QObject>
#include <optional>

#include "designer/editor/TokenStyles.h"
#include "platform/dialogs/FileDialogs.h"
#include "shared/Translator.h"

class QsciLexer;
class QsciLexerBash;
class QsciLexerBatch;
class QsciLexerCSS;
class QsciLexerHTML;
class QsciLexerJSON;
class QsciLexerXML;

namespace Lumetra::Designer {

class TJavaScriptLexer;
class TPhpLexer;

class THighlightersModule : public QObject {
  Q_OBJECT

 public:
  explicit THighlightersModule(QObject* Parent = nullptr);
  ~THighlightersModule() override;

  TJavaScriptLexer* const SynJScriptSyn;
  TJavaScriptLexer* const DarkSynJScriptSyn;
  QsciLexerHTML* const SynHTMLSyn;
  QsciLexerHTML* const DarkSynHTMLSyn;
  QsciLexerCSS* const SynCssSyn;
  QsciLexerCSS* const DarkSynCssSyn;
  QsciLexerJSON* const SynJSONSyn;
  QsciLexerJSON* const DarkSynJSONSyn;
  QsciLexerXML* const SynXMLSyn;
  QsciLexerXML* const DarkSynXMLSyn;
  QsciLexerBash* const SynUNIXShellScriptSyn;
  QsciLexerBash* const DarkSynUNIXShellScriptSyn;
  QsciLexerBatch* const SynBatSyn;
  QsciLexerBatch* const DarkSynBatSyn;
  TPhpLexer* const SynPHPSyn;
  TPhpLexer* const DarkSynPHPSyn;

  // The highlighter of `Language` in the light or the dark scheme.
  QsciLexer* Highlighter(THighlighterLanguage Language, bool Dark) const;
  // The language of `Highlighter` when it is one of the module's (either scheme); none for
  // null or any other.
  std::optional<THighlighterLanguage> LanguageOf(const QsciLexer* Highlighter) const;

  // True when the extension of the file `FilePath`, lower-cased and with its dot, occurs
  // anywhere in ".xjv .txt .js .css .htm .html .json .xml .php .xsd .xsl .xslt .dtd .bat .cmd
  // .sh": a text search, so ".j" counts too. A name without extension (or ending in its dot)
  // gives false.
  static bool IsAcceptedFileExt(const QString& FilePath);
  // Empties `FileTypes` and adds the one file type of `Highlighter` (its language's files; the
  // text files for none). Any highlighter not of the module adds a file type with an empty
  // name and mask.
  void FillDialogFileTypesFromHighlighter(const QsciLexer* Highlighter,
                                          QList<Platform::TFileType>& FileTypes) const;

 private:
  Shared::TTranslator FTranslator;
};

// The highlighters of the running designer; made by the main window, null before it has made
// them and after they are freed.
extern THighlightersModule* HighlightersModule;

}  // namespace Lumetra::Designer
