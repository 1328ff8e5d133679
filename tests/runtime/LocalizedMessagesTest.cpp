/*
 * Checks the start-up message tables and the dialog that shows them. The tables are compared byte
 * for byte with a fixture file, the table is chosen from the default QLocale, and indexes are
 * range-checked. LocalizedMessageDlg is tested for captions, icons and results. TLocaleScope
 * switches the default locale for one scope. TBoxAnswerer replaces the dialog's runner so a box is
 * answered without a modal loop. The last test instead drives a real modal run from a timer.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "runtime/LocalizedMessages.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Runtime;

namespace {

// Restores the application's default locale when a test ends.
class TLocaleScope {
 public:
  // The current default is saved before it is replaced, and the destructor puts it back. Later
  // cases and tests then see the earlier locale even when an expectation in a loop fails.
  explicit TLocaleScope(const QString& Name) : FSaved(QLocale()) {
    QLocale::setDefault(QLocale(Name));
  }
  ~TLocaleScope() { QLocale::setDefault(FSaved); }

 private:
  QLocale FSaved;
};

// Entry 0 of each table holds its language code, and the default table is checked first. An
// unknown code throws instead of falling back, so a fixture row in a new language fails the test
// rather than being compared with the wrong table.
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
  // A trailing newline leaves an empty last element, which the empty-line check skips.
  const QList<QByteArray> lines = file.readAll().split('\n');
  int compared = 0;
  QStringList order;
  for (const QByteArray& line : lines) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> cells = line.split('\t');
    ASSERT_EQ(cells.size(), 3) << line.constData();
    const QString code = QString::fromUtf8(cells[0]);
    if (!order.contains(code)) order << code;
    // toInt gives 0 for a cell that is not a number, so such a row is compared with the language
    // code entry.
    const int index = cells[1].toInt();
    const TMessageTable& table = TableOf(code);
    // Compared as raw bytes, so a different Unicode form of the same text still fails.
    EXPECT_EQ(QByteArray(table[index]), cells[2]) << code.toStdString() << " " << index;
    ++compared;
  }
  // Six tables (en plus the five translated ones), each with MessageCount rows. A missing or extra
  // row changes this count.
  EXPECT_EQ(compared, 6 * MessageCount);
  // The translated tables in the order es, it, de, fr, zh.
  EXPECT_EQ(order, QStringList({"en", "es", "it", "de", "fr", "zh"}));
  // order[0] is the default "en" table, so translated table i must match order[i + 1].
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
  // fr_CA and zh_TW show that only the language decides, not the country. pt_BR has no table and
  // falls back to English, as does the "C" locale.
  const TCase cases[] = {
      {"en_US", "en", "Error", "Accept"},     {"es_ES", "es", "Error", "Aceptar"},
      {"it_IT", "it", "Errore", "Accettare"}, {"de_DE", "de", "Error", "Akzeptieren"},
      {"fr_FR", "fr", "Erreur", "J'accepte"}, {"fr_CA", "fr", "Erreur", "J'accepte"},
      {"zh_CN", "zh", "错误", "接受"},        {"zh_TW", "zh", "错误", "接受"},
      {"pt_BR", "pt", "Error", "Accept"},  // no table of its own: English
      {"C", "en", "Error", "Accept"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Locale);
    TLocaleScope scope(QString::fromLatin1(c.Locale));
    EXPECT_EQ(GetUserLanguageCode(), QString::fromLatin1(c.Code));
    EXPECT_EQ(GetLocalizedMessage(TLocalizedMessageIndex::ErrorCaption),
              QString::fromUtf8(c.Caption));
    EXPECT_EQ(GetLocalizedMessage(TLocalizedMessageIndex::AcceptButton),
              QString::fromUtf8(c.Accept));
    // The LanguageCode message is the chosen table's own code, so pt_BR reads "en".
    EXPECT_EQ(GetLocalizedMessage(TLocalizedMessageIndex::LanguageCode),
              QString::fromLatin1(c.Code) == "pt" ? QString("en") : QString::fromLatin1(c.Code));
  }
}

// The blank after the full-width full stop between the two sentences must stay.
TEST(LocalizedMessages, ChineseTextsKeepTheirBlank) {
  TLocaleScope scope("zh_CN");
  EXPECT_EQ(GetLocalizedMessage(TLocalizedMessageIndex::InstallRuntimeQuestion),
            QString::fromUtf8("运行此应用程序需要Microsoft WebView2运行时。 您要立即安装吗？"));
}

// Valid indexes run from 0 to 9. The two EXPECT_NO_THROW lines check both ends, and the loop
// checks values just past each end and further off.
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

namespace {

using Lumetra::Shared::TLocalizedDialog;
using Lumetra::Shared::TModalResult;
using Lumetra::Shared::TMsgDlgBtn;
using Lumetra::Shared::TMsgDlgButtons;
using Lumetra::Shared::TMsgDlgType;

// The ways a box can end: clicking the leftmost button, clicking the rightmost button, pressing
// Esc, or closing the window.
enum class TAnswer { FirstButton, LastButton, Escape, CloseBox };

struct TShownBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  // Captions are sorted by their x position on screen, not by the order QMessageBox keeps them in.
  QStringList Captions;  // from left to right
};

// Answers every box that LocalizedMessageDlg shows with `Answer`, noting what it showed.
class TBoxAnswerer {
 public:
  // The runner lambda captures this, so the answerer must outlive every box shown while it is
  // installed. The destructor clears the runner so later dialogs, such as the real modal run
  // below, are not answered by it.
  explicit TBoxAnswerer(TAnswer Answer) {
    TLocalizedDialog::SetRunner([this, Answer](QDialog& Window) {
      auto& box = dynamic_cast<QMessageBox&>(Window);
      // The box is shown first so its buttons have screen positions to sort by.
      box.show();
      QList<QAbstractButton*> buttons = box.buttons();
      std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* A, QAbstractButton* B) {
        return A->mapToGlobal(QPoint()).x() < B->mapToGlobal(QPoint()).x();
      });
      // Each box shown overwrites Shown, and Shows counts the boxes, so a test can check that
      // exactly one box appeared.
      Shown = {box.windowTitle(), box.text(), box.icon(), {}};
      for (QAbstractButton* button : buttons) Shown.Captions << button->text();
      switch (Answer) {
        case TAnswer::FirstButton:
          buttons.first()->click();
          break;
        case TAnswer::LastButton:
          buttons.last()->click();
          break;
        case TAnswer::Escape:
          QTest::keyClick(&box, Qt::Key_Escape);
          break;
        case TAnswer::CloseBox:
          box.close();
          break;
      }
      ++Shows;
    });
  }
  ~TBoxAnswerer() { TLocalizedDialog::SetRunner({}); }

  TShownBox Shown;
  int Shows = 0;
};

}  // namespace

// The given captions replace the button texts from left to right. Clicking the first button gives
// Yes, or Ok for an OK box. Esc and the close box give Cancel, even on a one-button box that has
// no Cancel button. Buttons without a text keep their standard caption, such as Yes/No in the
// no-texts case.
TEST(LocalizedMessageDlg, ButtonsTakeTheCaptionsInKindOrder) {
  struct TCase {
    const char* Name;
    TMsgDlgType Kind;
    TMsgDlgButtons Buttons;
    QStringList Captions;
    TAnswer Answer;
    QStringList Shown;
    TModalResult Result;
  };
  const TMsgDlgButtons yesCancel = TMsgDlgBtn::Yes | TMsgDlgBtn::Cancel;
  const TCase cases[] = {
      {"confirm-accept",
       TMsgDlgType::Confirmation,
       yesCancel,
       {"Accept", "Cancel"},
       TAnswer::FirstButton,
       {"Accept", "Cancel"},
       Lumetra::Shared::TModalResult::Yes},
      {"confirm-cancel",
       TMsgDlgType::Confirmation,
       yesCancel,
       {"Accept", "Cancel"},
       TAnswer::LastButton,
       {"Accept", "Cancel"},
       Lumetra::Shared::TModalResult::Cancel},
      {"confirm-escape",
       TMsgDlgType::Confirmation,
       yesCancel,
       {"Accept", "Cancel"},
       TAnswer::Escape,
       {"Accept", "Cancel"},
       Lumetra::Shared::TModalResult::Cancel},
      {"confirm-close",
       TMsgDlgType::Confirmation,
       yesCancel,
       {"Accept", "Cancel"},
       TAnswer::CloseBox,
       {"Accept", "Cancel"},
       Lumetra::Shared::TModalResult::Cancel},
      {"error-accept",
       TMsgDlgType::Error,
       TMsgDlgBtn::Yes,
       {"J'accepte"},
       TAnswer::FirstButton,
       {"J'accepte"},
       Lumetra::Shared::TModalResult::Yes},
      // A box with one button: Esc and the close box are still no answer.
      {"error-escape",
       TMsgDlgType::Error,
       TMsgDlgBtn::Yes,
       {"Accept"},
       TAnswer::Escape,
       {"Accept"},
       Lumetra::Shared::TModalResult::Cancel},
      {"error-close",
       TMsgDlgType::Error,
       TMsgDlgBtn::Yes,
       {"Accept"},
       TAnswer::CloseBox,
       {"Accept"},
       Lumetra::Shared::TModalResult::Cancel},
      // Fewer texts than buttons: the rest keep their standard captions; extra texts are unused.
      {"fewer-texts",
       TMsgDlgType::Confirmation,
       yesCancel,
       {"Accept"},
       TAnswer::LastButton,
       {"Accept", "Cancel"},
       Lumetra::Shared::TModalResult::Cancel},
      {"no-texts",
       TMsgDlgType::Warning,
       TMsgDlgBtn::Yes | TMsgDlgBtn::No,
       {},
       TAnswer::LastButton,
       {"Yes", "No"},
       Lumetra::Shared::TModalResult::No},
      {"more-texts",
       TMsgDlgType::Information,
       TMsgDlgBtn::OK,
       {"Fine", "Unused"},
       TAnswer::FirstButton,
       {"Fine"},
       Lumetra::Shared::TModalResult::Ok},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBoxAnswerer answerer(c.Answer);
    // Each text includes the case name, so a mismatch shows which case it came from.
    const TModalResult result =
        LocalizedMessageDlg(QStringLiteral("Text of %1").arg(c.Name), c.Kind, c.Buttons, c.Captions,
                            QStringLiteral("Caption"));
    EXPECT_EQ(answerer.Shows, 1);
    EXPECT_EQ(answerer.Shown.Title, QStringLiteral("Caption"));
    EXPECT_EQ(answerer.Shown.Text, QStringLiteral("Text of %1").arg(c.Name));
    EXPECT_EQ(answerer.Shown.Captions, c.Shown);
    EXPECT_EQ(result, c.Result);
  }
}

// Each message kind must set its matching QMessageBox icon.
TEST(LocalizedMessageDlg, IconOfTheKind) {
  const std::pair<TMsgDlgType, QMessageBox::Icon> cases[] = {
      {TMsgDlgType::Error, QMessageBox::Critical},
      {TMsgDlgType::Confirmation, QMessageBox::Question},
      {TMsgDlgType::Warning, QMessageBox::Warning},
      {TMsgDlgType::Information, QMessageBox::Information},
  };
  for (const auto& [kind, icon] : cases) {
    TBoxAnswerer answerer(TAnswer::FirstButton);
    LocalizedMessageDlg("Text", kind, TMsgDlgBtn::Yes, {"Accept"}, "Caption");
    EXPECT_EQ(answerer.Shown.Icon, icon);
  }
}

// The confirmation of the start-up in French, through the real modal run.
TEST(LocalizedMessageDlg, FrenchConfirmationInARealModalRun) {
  // No answerer is installed here, so LocalizedMessageDlg blocks in its own modal loop. The 10 ms
  // timer runs inside that loop and polls until the box appears.
  TLocaleScope scope("fr_FR");
  QString title;
  QStringList captions;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Before the box opens there is no visible modal widget, so the timer simply waits for its
    // next tick.
    if (!box || !box->isVisible()) return;
    // The timer stops before pressing Esc so it never acts on the box twice or on a later window.
    timer.stop();
    title = box->windowTitle();
    QList<QAbstractButton*> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* A, QAbstractButton* B) {
      return A->mapToGlobal(QPoint()).x() < B->mapToGlobal(QPoint()).x();
    });
    for (QAbstractButton* button : buttons) captions << button->text();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  timer.start();
  // Texts, title and captions all come from the French table, so the expectations below check the
  // table and the dialog together.
  const TModalResult result =
      LocalizedMessageDlg(GetLocalizedMessage(TLocalizedMessageIndex::InstallRuntimeQuestion),
                          TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::Cancel,
                          {GetLocalizedMessage(TLocalizedMessageIndex::AcceptButton),
                           GetLocalizedMessage(TLocalizedMessageIndex::CancelButton)},
                          GetLocalizedMessage(TLocalizedMessageIndex::ConfirmCaption));
  EXPECT_EQ(result, Lumetra::Shared::TModalResult::Cancel);
  EXPECT_EQ(title, QStringLiteral("Confirmer"));
  EXPECT_EQ(captions, QStringList({"J'accepte", "Annuler"}));
}
