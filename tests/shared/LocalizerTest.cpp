#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include "shared/Localizer.h"
#include "shared/TranslationCatalog.h"
#include "shared/Translator.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Shared;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::SourceDir;
using Lumetra::Tests::WriteFileBytes;

namespace {

TEST(TranslationCatalog, ReadsEntriesEscapesAndSkipsMalformedLines) {
  const QByteArray text =
      "\xEF\xBB\xBF# comment\r\n"
      "orphan = entry before any section\n"  // line 2
      "[es-ES]\r\n"
      "  Yes   =   S\xC3\xAD  \n"
      "Adding \"%s\" = A\xC3\xB1"
      "adiendo \"%s\"\n"
      "a \\= b = a \\= b (es)\n"
      "\\sLead\\s = \\sinicio\\tfin\\nl\\\\\n"
      "\\# not a comment = no es un comentario\n"
      "\\[bracket = corchete\n"
      "no separator here\n"   // line 10
      "Bad \\q escape = x\n"  // line 11
      " = empty English\n"    // line 12
      "Dropped = \n"
      "Later = first\n"
      "Later = second\n"
      "Bad \xC3 byte = x\n"  // line 16
      "  # indented comment\n"
      "[broken\n"         // line 18
      "Lost = perdido\n"  // line 19
      "[DE-de]\n"
      "Yes = Ja\n"
      "[ES-es]\n"
      "No = No (es)\n"
      "[]\n";  // line 24
  TTranslationCatalog catalog;
  catalog.LoadFromText(text);

  struct TCase {
    const char* Culture;
    QString English;
    QString Expected;  // null: no entry
  };
  const TCase cases[] = {
      {"es-ES", QStringLiteral("Yes"), QStringLiteral("Sí")},
      {"es-es", QStringLiteral("Yes"), QStringLiteral("Sí")},
      {"es-ES", QStringLiteral("Adding \"%s\""), QStringLiteral("Añadiendo \"%s\"")},
      {"es-ES", QStringLiteral("a = b"), QStringLiteral("a = b (es)")},
      {"es-ES", QStringLiteral(" Lead "), QStringLiteral(" inicio\tfin\nl\\")},
      {"es-ES", QStringLiteral("# not a comment"), QStringLiteral("no es un comentario")},
      {"es-ES", QStringLiteral("[bracket"), QStringLiteral("corchete")},
      {"es-ES", QStringLiteral("Dropped"), QString()},
      {"es-ES", QStringLiteral("Later"), QStringLiteral("second")},
      {"es-ES", QStringLiteral("No"), QStringLiteral("No (es)")},
      {"es-ES", QStringLiteral("Lost"), QString()},
      {"es-ES", QStringLiteral("yes"), QString()},  // English texts keep their case
      {"de-DE", QStringLiteral("Yes"), QStringLiteral("Ja")},
      {"fr-FR", QStringLiteral("Yes"), QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.English.toStdString());
    const QString translation = catalog.Translation(QString::fromLatin1(c.Culture), c.English);
    EXPECT_EQ(translation.isNull(), c.Expected.isNull());
    if (!c.Expected.isNull()) {
      EXPECT_EQ(translation, c.Expected);
    }
  }
  EXPECT_EQ(catalog.Cultures(), QStringList({"DE-de", "es-ES"}));

  QStringList lines;
  for (const QString& error : catalog.Errors()) lines << error.section(QLatin1Char(':'), 0, 0);
  EXPECT_EQ(lines, QStringList({"line 2", "line 10", "line 11", "line 12", "line 16", "line 18",
                                "line 19", "line 24"}))
      << catalog.Errors().join(QLatin1Char('\n')).toStdString();
}

TEST(TranslationCatalog, UnreadableFileLeavesAnEmptyCatalog) {
  const QString dir = NewTempDir();
  WriteFileBytes(dir + QStringLiteral("a.i18n"), "[es-ES]\nYes = Sí\n");
  TTranslationCatalog catalog;
  ASSERT_TRUE(catalog.LoadFromFile(dir + QStringLiteral("a.i18n")));
  EXPECT_FALSE(catalog.IsEmpty());
  EXPECT_FALSE(catalog.LoadFromFile(dir + QStringLiteral("missing.i18n")));
  EXPECT_TRUE(catalog.IsEmpty());
  EXPECT_FALSE(catalog.LoadFromFile(dir));  // a folder
  EXPECT_TRUE(catalog.IsEmpty());
}

class LocalizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FCatalog = NewTempDir() + QStringLiteral("Lumetra.i18n");
    WriteFileBytes(FCatalog,
                   "[es-ES]\nYes = Sí\nOutput at: %s = Salida en: %s\n[de-DE]\nYes = Ja\n");
  }
  QString FCatalog;
};

TEST_F(LocalizerTest, TranslatesForTheCurrentCultureOnly) {
  TLocalizer localizer;
  EXPECT_EQ(localizer.GetText(QStringLiteral("Yes")), QStringLiteral("Yes"));  // nothing set yet
  localizer.SetURI(FCatalog);
  EXPECT_EQ(localizer.URI(), FCatalog);
  EXPECT_EQ(localizer.GetText(QStringLiteral("Yes")), QStringLiteral("Yes"));  // no culture yet

  struct TCase {
    const char* Culture;
    bool Known;
    const char* Current;
    const char* Yes;
    const char* Untranslated;
  };
  const TCase cases[] = {
      {"es-ES", true, "es-ES", "Sí", "Compiling app files"},
      {"ES-es", true, "es-ES", "Sí", "Compiling app files"},
      {"de-DE", true, "de-DE", "Ja", "Compiling app files"},
      {"fr-FR", true, "fr-FR", "Yes", "Compiling app files"},  // known, not in the catalog
      {"es-MX", true, "es-MX", "Yes", "Compiling app files"},  // another culture's section
      {"xx-YY", false, "", "Yes", "Compiling app files"},
      {"Klingon", false, "", "Yes", "Compiling app files"},
      {"", false, "", "Yes", "Compiling app files"},
      {"C", false, "", "Yes", "Compiling app files"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Culture);
    localizer.SetCurrentCulture(QStringLiteral("es-ES"));
    EXPECT_EQ(localizer.SetCurrentCulture(QString::fromLatin1(c.Culture)), c.Known);
    EXPECT_EQ(localizer.CurrentCulture(), QString::fromLatin1(c.Current));
    EXPECT_EQ(localizer.GetText(QStringLiteral("Yes")), QString::fromUtf8(c.Yes));
    EXPECT_EQ(localizer.GetText(QString::fromLatin1(c.Untranslated)),
              QString::fromLatin1(c.Untranslated));
  }
}

TEST_F(LocalizerTest, MissingCatalogLeavesEveryTextEnglish) {
  TLocalizer localizer;
  localizer.SetURI(FCatalog);
  localizer.SetURI(NewTempDir() + QStringLiteral("Lumetra.i18n"));  // replaced by a missing file
  ASSERT_TRUE(localizer.SetCurrentCulture(QStringLiteral("es-ES")));
  EXPECT_TRUE(localizer.Catalog().IsEmpty());
  EXPECT_EQ(localizer.GetText(QStringLiteral("Yes")), QStringLiteral("Yes"));
}

TEST_F(LocalizerTest, QtTranslatorAnswersTheQtLookupsOnceInstalled) {
  TLocalizer localizer;
  localizer.SetURI(FCatalog);
  localizer.SetCurrentCulture(QStringLiteral("es-ES"));
  ASSERT_TRUE(QCoreApplication::installTranslator(&localizer.QtTranslator()));
  EXPECT_EQ(QCoreApplication::translate("AnyContext", "Yes"), QStringLiteral("Sí"));
  EXPECT_EQ(QCoreApplication::translate("AnyContext", "Output at: %s"),
            QStringLiteral("Salida en: %s"));
  EXPECT_EQ(QCoreApplication::translate("AnyContext", "No"), QStringLiteral("No"));
  localizer.SetCurrentCulture(QStringLiteral("xx"));
  EXPECT_EQ(QCoreApplication::translate("AnyContext", "Yes"), QStringLiteral("Yes"));
  QCoreApplication::removeTranslator(&localizer.QtTranslator());
}

TEST_F(LocalizerTest, TranslatorUsesItsLocalizerOrStaysEnglish) {
  TLocalizer localizer;
  localizer.SetURI(FCatalog);
  localizer.SetCurrentCulture(QStringLiteral("de-DE"));
  EXPECT_EQ(TTranslator(&localizer).GetText(QStringLiteral("Yes")), QStringLiteral("Ja"));
  EXPECT_EQ(TTranslator(&localizer).GetText(QStringLiteral("No")), QStringLiteral("No"));
  // No localisation module in this process: English.
  EXPECT_EQ(TTranslator().GetText(QStringLiteral("Yes")), QStringLiteral("Yes"));
}

// The texts with placeholders are looked up as the English text, then filled.
TEST_F(LocalizerTest, TranslatorFillsTheTranslatedText) {
  TLocalizer localizer;
  localizer.SetURI(FCatalog);
  localizer.SetCurrentCulture(QStringLiteral("es-ES"));
  EXPECT_EQ(TTranslator(&localizer).T("Output at: %s", {QStringLiteral("/a/b.exe")}),
            QStringLiteral("Salida en: /a/b.exe"));
  EXPECT_EQ(TTranslator(&localizer).T("Yes"), QStringLiteral("S\u00ed"));
  EXPECT_EQ(TTranslator().T("Output at: %s", {QStringLiteral("/a/b.exe")}),
            QStringLiteral("Output at: /a/b.exe"));
}

// Each "%s" or "%d" takes the next argument; nothing else is a placeholder, and no argument is
// searched again.
TEST(TranslatorFormat, PlaceholdersTakeTheArgumentsInTurn) {
  const struct {
    const char* Format;
    QStringList Args;
    const char* Filled;
  } cases[] = {
      {"Adding \"%s\"", {"index.html"}, "Adding \"index.html\""},
      {"Current size: %d x %d", {"640", "480"}, "Current size: 640 x 480"},
      {"%s then %d", {"a", "1"}, "a then 1"},
      {"%d before %s", {"1", "a"}, "1 before a"},
      {"%s and %s", {"100%s", "b"}, "100%s and b"},  // an argument's own "%s" stays
      {"%s and %s", {"a"}, "a and %s"},              // more placeholders than arguments
      {"no placeholder", {"a"}, "no placeholder"},   // more arguments than placeholders
      {"Left as it is: %s", {}, "Left as it is: %s"},
      {"100% %x %S %", {"a"}, "100% %x %S %"},
      {"%%s", {"a"}, "%a"},
      {"", {"a"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    EXPECT_EQ(TTranslator::FormatText(QString::fromUtf8(c.Format), c.Args),
              QString::fromUtf8(c.Filled));
  }
}

TEST(LocalizerCultures, KnowsTheCommonCulturesByTheirNames) {
  const QStringList known = TLocalizer::KnownCultures();
  for (const char* name :
       {"en-US", "es-ES", "de-DE", "fr-FR", "pt-BR", "it-IT", "ja-JP", "es", "de"})
    EXPECT_TRUE(known.contains(QString::fromLatin1(name))) << name;
  EXPECT_EQ(TLocalizer::FindCulture(QStringLiteral("PT-br")), QStringLiteral("pt-BR"));
  EXPECT_TRUE(TLocalizer::FindCulture(QStringLiteral("es_ES")).isEmpty());
  EXPECT_TRUE(TLocalizer::FindCulture(QStringLiteral(" es-ES")).isEmpty());
}

// The installation's catalog: well-formed, and each of its cultures translates every text of
// the others, placeholders kept.
TEST(ShippedCatalog, IsCompleteAndKeepsThePlaceholders) {
  TTranslationCatalog catalog;
  ASSERT_TRUE(catalog.LoadFromFile(SourceDir() + QStringLiteral("../resources/i18n/Lumetra.i18n")));
  EXPECT_TRUE(catalog.Errors().isEmpty()) << catalog.Errors().join(QLatin1Char('\n')).toStdString();
  const QStringList cultures = catalog.Cultures();
  for (const char* culture : {"es-ES", "de-DE", "fr-FR"})
    EXPECT_TRUE(cultures.contains(QString::fromLatin1(culture))) << culture;

  const QStringList texts = {
      "Abort",
      "All",
      "Cancel",
      "Close",
      "Help",
      "Ignore",
      "No",
      "No to All",
      "OK",
      "Retry",
      "Yes",
      "Yes to All",
      "Confirmation",
      "Error",
      "Information",
      "Warning",
      "Preparing the app for Windows 64 bits",
      "Adding author information for Windows 64 bits",
      "Adding the icon for the Windows 64 bits app",
      "Error adding the icon for the Windows 64 bits app",
      "Preparing the app for Windows 32 bits",
      "Adding author information for Windows 32 bits",
      "Adding the icon for the Windows 32 bits app",
      "Error adding the icon for the Windows 32 bits app",
      "Compiling the Edge WebView2 loader",
      "Compiling the optional Edge WebView2 installer",
      "Skipping the optional Edge WebView2 installer",
      "Compiling app files",
      "Adding \"%s\"",
      "Compiling the app for Windows 64 bits",
      "Compiling the app for Windows 32 bits",
      "Output at: %s",
      "Signing the app executable for Windows 64 bits",
      "Signing the app executable for Windows 32 bits",
      "Usage:",
      "%s \"Path\"",
      "Path: Mandatory. The app's project file path.",
      "/debug: Optional. Use to allow the developer tools.",
      "Abstract:",
      "The Ostrand Lumetra's CLI version can compile your apps in a batch way.",
      "The compile configuration as well other options are directly taken from",
      "the provided app's project file, which is the only one required argument.",
      "Success.",
      "Failed.",
      "Elapsed time: %s"};
  const QRegularExpression placeholder(QStringLiteral("%[sd]"));
  for (const QString& culture : cultures) {
    for (const QString& text : texts) {
      SCOPED_TRACE((culture + QStringLiteral(": ") + text).toStdString());
      const QString translation = catalog.Translation(culture, text);
      ASSERT_FALSE(translation.isNull());
      EXPECT_EQ(translation.count(placeholder), text.count(placeholder));
    }
  }
}

}  // namespace
