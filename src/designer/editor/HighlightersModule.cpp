#include "designer/editor/HighlightersModule.h"

#include <Qsci/qscilexerbash.h>
#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerxml.h>

#include <QFileInfo>
#include <array>

#include "designer/editor/JavaScriptLexer.h"
#include "designer/editor/PhpLexer.h"

namespace Lumetra::Designer {

THighlightersModule* HighlightersModule = nullptr;

namespace {

constexpr THighlighterLanguage Languages[] = {
    THighlighterLanguage::JavaScript, THighlighterLanguage::HTML,
    THighlighterLanguage::CSS,        THighlighterLanguage::JSON,
    THighlighterLanguage::XML,        THighlighterLanguage::UnixShellScript,
    THighlighterLanguage::Batch,      THighlighterLanguage::PHP};

// Names the lexer and gives it the colours of its language and scheme.
template <typename TLexer>
TLexer* NewHighlighter(QObject* Module, const char* Name, THighlighterLanguage Language,
                       bool Dark) {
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
  if (!HighlightersModule) HighlightersModule = this;
}

THighlightersModule::~THighlightersModule() {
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
  return nullptr;
}

std::optional<THighlighterLanguage> THighlightersModule::LanguageOf(
    const QsciLexer* Highlighter) const {
  if (!Highlighter) return std::nullopt;
  for (const THighlighterLanguage language : Languages)
    if (Highlighter == this->Highlighter(language, false) ||
        Highlighter == this->Highlighter(language, true))
      return language;
  return std::nullopt;
}

bool THighlightersModule::IsAcceptedFileExt(const QString& FilePath) {
  static const QString Accepted = QStringLiteral(
      ".xjv .txt .js .css .htm .html .json .xml .php .xsd .xsl .xslt .dtd .bat .cmd .sh");
  const QString name = QFileInfo(FilePath).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot == name.size() - 1) return false;
  return Accepted.contains(name.mid(dot).toLower());
}

void THighlightersModule::FillDialogFileTypesFromHighlighter(
    const QsciLexer* Highlighter, QList<Platform::TFileType>& FileTypes) const {
  FileTypes.clear();
  Platform::TFileType type;
  if (!Highlighter) {
    type = {FTranslator.T("TXT files"), QStringLiteral("*.txt")};
  } else if (const auto language = LanguageOf(Highlighter)) {
    switch (*language) {
      case THighlighterLanguage::JavaScript:
        type = {FTranslator.T("Javascript files"), QStringLiteral("*.js")};
        break;
      case THighlighterLanguage::CSS:
        type = {FTranslator.T("CSS files"), QStringLiteral("*.css")};
        break;
      case THighlighterLanguage::HTML:
        type = {FTranslator.T("HTML files"), QStringLiteral("*.htm;*.html")};
        break;
      case THighlighterLanguage::JSON:
        type = {FTranslator.T("JSON files"), QStringLiteral("*.json")};
        break;
      case THighlighterLanguage::PHP:
        type = {FTranslator.T("PHP files"), QStringLiteral("*.php")};
        break;
      case THighlighterLanguage::XML:
        type = {FTranslator.T("XML files"), QStringLiteral("*.xml;*.xsd;*.xsl;*.xslt;*.dtd")};
        break;
      case THighlighterLanguage::Batch:
        type = {FTranslator.T("Batch files"), QStringLiteral("*.bat;*.cmd")};
        break;
      case THighlighterLanguage::UnixShellScript:
        type = {FTranslator.T("Shell files"), QStringLiteral("*.sh")};
        break;
    }
  }
  FileTypes.append(type);
}

}  // namespace Lumetra::Designer
