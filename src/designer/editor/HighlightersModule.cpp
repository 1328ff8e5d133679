/*
 * Keeps sixteen QScintilla lexers, a light one and a dark one for each of eight languages. The
 * constructor builds them all through NewHighlighter, which names each lexer, parents it to the
 * module and applies the language's token styles. Highlighter maps a language and scheme to one
 * lexer, and LanguageOf maps back by pointer identity. FillDialogFileTypesFromHighlighter uses
 * that language to pick a file-dialog entry from LanguageFiles. The first module built becomes the
 * global HighlightersModule and clears it again when destroyed.
 */
#include "designer/editor/HighlightersModule.h"

#include <Qsci/qscilexerbash.h>
#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerxml.h>

#include <QFileInfo>

#include "designer/editor/JavaScriptLexer.h"
#include "designer/editor/PhpLexer.h"

namespace Lumetra::Designer {

// Set only by the first module constructed and reset only by that same module's destructor.
THighlightersModule* HighlightersModule = nullptr;

namespace {

// The files of each language, as a file dialog offers them.
struct TLanguageFiles {
  THighlighterLanguage Language;
  const char* DisplayName;
  // Semicolon-separated wildcard patterns, copied unchanged into the dialog's mask.
  const char* Mask;
};
// Each language occurs once. LanguageOf and FillDialogFileTypesFromHighlighter both walk this
// table, so a language missing here would never be reported or offered.
constexpr TLanguageFiles LanguageFiles[] = {
    {THighlighterLanguage::JavaScript, "Javascript files", "*.js"},
    {THighlighterLanguage::CSS, "CSS files", "*.css"},
    {THighlighterLanguage::HTML, "HTML files", "*.htm;*.html"},
    {THighlighterLanguage::JSON, "JSON files", "*.json"},
    {THighlighterLanguage::PHP, "PHP files", "*.php"},
    {THighlighterLanguage::XML, "XML files", "*.xml;*.xsd;*.xsl;*.xslt;*.dtd"},
    {THighlighterLanguage::Batch, "Batch files", "*.bat;*.cmd"},
    {THighlighterLanguage::UnixShellScript, "Shell files", "*.sh"},
};

// Names the lexer and gives it the colours of its language and scheme.
template <typename TLexer>
TLexer* NewHighlighter(QObject* Module, const char* Name, THighlighterLanguage Language,
                       bool Dark) {
  // The module is the Qt parent, so every lexer is deleted with the module; its colours are fixed
  // here for the one scheme given.
  auto* lexer = new TLexer(Module);
  lexer->setObjectName(QString::fromLatin1(Name));
  ApplyTokenStyles(*lexer, Language, Dark);
  return lexer;
}

}  // namespace

THighlightersModule::THighlightersModule(QObject* Parent)
    : QObject(Parent),
      SynJScriptSyn(NewHighlighter<TJavaScriptLexer>(this, "SynJScriptSyn",
                                                     THighlighterLanguage::JavaScript, false)),
      DarkSynJScriptSyn(NewHighlighter<TJavaScriptLexer>(this, "DarkSynJScriptSyn",
                                                         THighlighterLanguage::JavaScript, true)),
      SynHTMLSyn(NewHighlighter<QsciLexerHTML>(this, "SynHTMLSyn", THighlighterLanguage::HTML,
                                               false)),
      DarkSynHTMLSyn(NewHighlighter<QsciLexerHTML>(this, "DarkSynHTMLSyn",
                                                   THighlighterLanguage::HTML, true)),
      SynCssSyn(NewHighlighter<QsciLexerCSS>(this, "SynCssSyn", THighlighterLanguage::CSS, false)),
      DarkSynCssSyn(NewHighlighter<QsciLexerCSS>(this, "DarkSynCssSyn", THighlighterLanguage::CSS,
                                                 true)),
      SynJSONSyn(NewHighlighter<QsciLexerJSON>(this, "SynJSONSyn", THighlighterLanguage::JSON,
                                               false)),
      DarkSynJSONSyn(NewHighlighter<QsciLexerJSON>(this, "DarkSynJSONSyn",
                                                   THighlighterLanguage::JSON, true)),
      SynXMLSyn(NewHighlighter<QsciLexerXML>(this, "SynXMLSyn", THighlighterLanguage::XML, false)),
      DarkSynXMLSyn(NewHighlighter<QsciLexerXML>(this, "DarkSynXMLSyn", THighlighterLanguage::XML,
                                                 true)),
      SynUNIXShellScriptSyn(NewHighlighter<QsciLexerBash>(
          this, "SynUNIXShellScriptSyn", THighlighterLanguage::UnixShellScript, false)),
      DarkSynUNIXShellScriptSyn(NewHighlighter<QsciLexerBash>(
          this, "DarkSynUNIXShellScriptSyn", THighlighterLanguage::UnixShellScript, true)),
      SynBatSyn(NewHighlighter<QsciLexerBatch>(this, "SynBatSyn", THighlighterLanguage::Batch,
                                               false)),
      DarkSynBatSyn(NewHighlighter<QsciLexerBatch>(this, "DarkSynBatSyn",
                                                   THighlighterLanguage::Batch, true)),
      SynPHPSyn(NewHighlighter<TPhpLexer>(this, "SynPHPSyn", THighlighterLanguage::PHP, false)),
      DarkSynPHPSyn(NewHighlighter<TPhpLexer>(this, "DarkSynPHPSyn", THighlighterLanguage::PHP,
                                              true)) {
  setObjectName(QStringLiteral("HighlightersModule"));
  // A second module leaves the global pointing at the first.
  if (!HighlightersModule) HighlightersModule = this;
}

THighlightersModule::~THighlightersModule() {
  // Only the module that the global names clears it; its lexers are then freed as Qt children.
  if (HighlightersModule == this) HighlightersModule = nullptr;
}

QsciLexer* THighlightersModule::Highlighter(THighlighterLanguage Language, bool Dark) const {
  switch (Language) {
    case THighlighterLanguage::JavaScript:
      return Dark ? static_cast<QsciLexer*>(DarkSynJScriptSyn) : SynJScriptSyn;
    case THighlighterLanguage::HTML: return Dark ? DarkSynHTMLSyn : SynHTMLSyn;
    case THighlighterLanguage::CSS: return Dark ? DarkSynCssSyn : SynCssSyn;
    case THighlighterLanguage::JSON: return Dark ? DarkSynJSONSyn : SynJSONSyn;
    case THighlighterLanguage::XML: return Dark ? DarkSynXMLSyn : SynXMLSyn;
    case THighlighterLanguage::UnixShellScript:
      return Dark ? DarkSynUNIXShellScriptSyn : SynUNIXShellScriptSyn;
    case THighlighterLanguage::Batch: return Dark ? DarkSynBatSyn : SynBatSyn;
    case THighlighterLanguage::PHP:
      return Dark ? static_cast<QsciLexer*>(DarkSynPHPSyn) : SynPHPSyn;
  }
  // Reached only for a value outside the enumerators, and gives null.
  return nullptr;
}

std::optional<THighlighterLanguage> THighlightersModule::LanguageOf(
    const QsciLexer* Highlighter) const {
  if (!Highlighter) return std::nullopt;
  // Compares pointers, not classes: DarkSynCssSyn gives CSS, but a QsciLexerCSS made elsewhere is
  // not recognised.
  for (const TLanguageFiles& files : LanguageFiles)
    if (Highlighter == this->Highlighter(files.Language, false) ||
        Highlighter == this->Highlighter(files.Language, true))
      return files.Language;
  return std::nullopt;
}

bool THighlightersModule::IsAcceptedFileExt(const QString& FilePath) {
  static const QString Accepted = QStringLiteral(
      ".xjv .txt .js .css .htm .html .json .xml .php .xsd .xsl .xslt .dtd .bat .cmd .sh");
  // Taking the file name first keeps dots in folder names out of the search.
  const QString name = QFileInfo(FilePath).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Examples: "Makefile" has no dot and "notes." ends in one, so both give false;
  // "C:/a.b/Page.HTML" gives ".html", which is found, so true; a file named just ".sh" gives
  // ".sh", also true.
  if (dot < 0 || dot == name.size() - 1) return false;
  return Accepted.contains(name.mid(dot).toLower());
}

void THighlightersModule::FillDialogFileTypesFromHighlighter(
    const QsciLexer* Highlighter, QList<Platform::TFileType>& FileTypes) const {
  FileTypes.clear();
  Platform::TFileType type;
  // Null means plain text, the one case with a fixed entry.
  if (!Highlighter) {
    type = {FTranslator.T("TXT files"), QStringLiteral("*.txt")};
  } else if (const auto language = LanguageOf(Highlighter)) {
    for (const TLanguageFiles& files : LanguageFiles)
      if (files.Language == *language)
        type = {FTranslator.T(files.DisplayName), QString::fromLatin1(files.Mask)};
  }
  // Exactly one entry is appended every time; for a lexer the module does not own, it is a
  // default-constructed TFileType.
  FileTypes.append(type);
}

}  // namespace Lumetra::Designer
