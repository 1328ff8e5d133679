#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <stdexcept>

#include "runtime/LocalizedMessages.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Runtime;

namespace {

// Restores the application's default locale when a test ends.
class TLocaleScope {
 public:
  explicit TLocaleScope(const QString& Name) : FSaved(QLocale()) { QLocale::setDefault(QLocale(Name)); }
  ~TLocaleScope() { QLocale::setDefault(FSaved); }

 private:
  QLocale FSaved;
};

const TMessageTable& TableOf(const QString& Code) {
  if (Code == QString::fromUtf8(DefaultMessages[0])) return DefaultMessages;
  for (const TMessageTable& table : TranslatedMessages)
    if (Code == QString::fromUtf8(table[0])) return table;
  throw std::logic_error("no table");
}

}  // namespace

// Every text against the reference list (language, index, text; UTF-8), byte for byte.
TEST(LocalizedMessages, TablesHoldTheReferenceTexts) {
  QFile file(Lumetra::Tests::SourceDir() + "runtime/fixtures/start-up-messages.tsv");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  int compared = 0;
  QStringList order;
  for (const QByteArray& line : lines) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> cells = line.split('\t');
    ASSERT_EQ(cells.size(), 3) << line.constData();
    const QString code = QString::fromUtf8(cells[0]);
    if (!order.contains(code)) order << code;
    const int index = cells[1].toInt();
    const TMessageTable& table = TableOf(code);
    EXPECT_EQ(QByteArray(table[index]), cells[2]) << code.toStdString() << " " << index;
    ++compared;
  }
  EXPECT_EQ(compared, 6 * MessageCount);
  // The translated tables in the order es, it, de, fr, zh.
  EXPECT_EQ(order, QStringList({"en", "es", "it", "de", "fr", "zh"}));
  for (int i = 0; i < TranslatedMessageTableCount; ++i)
    EXPECT_EQ(QString::fromUtf8(TranslatedMessages[i][0]), order[i + 1]);
}

TEST(LocalizedMessages, LanguageOfTheUserPicksTheTable) {
  struct TCase {
    const char* Locale;
    const char* Code;
    const char* Caption;  // message 1
    const char* Accept;   // message 3
  };
  const TCase cases[] = {
      {"en_US", "en", "Error", "Accept"},
      {"es_ES", "es", "Error", "Aceptar"},
      {"it_IT", "it", "Errore", "Accettare"},
      {"de_DE", "de", "Error", "Akzeptieren"},
      {"fr_FR", "fr", "Erreur", "J'accepte"},
      {"fr_CA", "fr", "Erreur", "J'accepte"},
      {"zh_CN", "zh", "错误", "接受"},
      {"zh_TW", "zh", "错误", "接受"},
      {"pt_BR", "pt", "Error", "Accept"},  // no table of its own: English
      {"C", "en", "Error", "Accept"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Locale);
    TLocaleScope scope(QString::fromLatin1(c.Locale));
    EXPECT_EQ(GetUserLanguageCode(), QString::fromLatin1(c.Code));
    EXPECT_EQ(GetLocalizedMessage(lmErrorCaption), QString::fromUtf8(c.Caption));
    EXPECT_EQ(GetLocalizedMessage(lmAcceptButton), QString::fromUtf8(c.Accept));
    EXPECT_EQ(GetLocalizedMessage(lmLanguageCode),
              QString::fromLatin1(c.Code) == "pt" ? QString("en") : QString::fromLatin1(c.Code));
  }
}

TEST(LocalizedMessages, ChineseTextsKeepTheirBlank) {
  TLocaleScope scope("zh_CN");
  EXPECT_EQ(GetLocalizedMessage(lmInstallRuntimeQuestion),
            QString::fromUtf8("运行此应用程序需要Microsoft WebView2运行时。 您要立即安装吗？"));
}

TEST(LocalizedMessages, IndexOutsideTheTableThrows) {
  for (int index : {10, 11, -1, -10}) {
    SCOPED_TRACE(index);
    try {
      GetLocalizedMessage(index);
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
      EXPECT_STREQ(error.what(), "MessageIndex is out of range!");
    }
  }
  EXPECT_NO_THROW(GetLocalizedMessage(0));
  EXPECT_NO_THROW(GetLocalizedMessage(9));
}
