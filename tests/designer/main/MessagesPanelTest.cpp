// The designer's messages panel: its lines and roots, the scrolling of compiler lines, and the
// export to the clipboard and to a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLocale>
#include <QTreeWidgetItemIterator>

#include "designer/DesignerTestServices.h"
#include "designer/main/ProgramMessagesDockForm.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "platform/shell/RecordingShell.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::TScriptedFileDialogs;
using Lumetra::Tests::TRecordingMessageDialogs;
using Lumetra::Tests::TRecordingShell;

namespace {

// The single moment that every stamp and export in these tests reads. Expected lines can therefore
// hold a fixed stamp such as 09:05:03:007 instead of the run's real time.
const QDateTime FixedNow(QDate(2026, 12, 16), QTime(9, 5, 3, 7));

// Each test gets a panel of its own, with the C locale and the fixed clock set in SetUp before the
// test body adds any line.
class MessagesPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The C locale fixes the stamp's separator to ':' and the export's date format. TearDown puts
    // the system locale back so that later tests read their own.
    QLocale::setDefault(QLocale::c());
    // Every stamp the panel makes comes from this callable, so it is always FixedNow.
    Form.SetClock([] { return FixedNow; });
    Form.resize(400, 300);
  }
  void TearDown() override { QLocale::setDefault(QLocale::system()); }

  // Each node's text in tree order, a tab per level below the roots.
  QStringList Nodes() const {
    QStringList nodes;
    // The iterator visits every item depth first, each parent before its children, so the list
    // follows tree order and includes the roots' titles.
    for (QTreeWidgetItemIterator it(Form.MessagesTreeView); *it; ++it) {
      int depth = 0;
      // Depth counts ancestors. A root gets no tab, a line under a root gets one, and a compiler
      // line under an information line reading Compilation gets two.
      for (QTreeWidgetItem* parent = (*it)->parent(); parent; parent = parent->parent()) ++depth;
      nodes << QString(depth, u'\t') + (*it)->text(0);
    }
    return nodes;
  }

  TProgramMessagesDockForm Form;
};

// This is a plain test rather than the fixture, because TimeStamp is static and is given its time
// directly. It sets the default locale per case and puts the system one back itself.
TEST(MessagesPanelTimeStamp, HoursMinutesSecondsAndMillisecondsWithTheUsersSeparator) {
  struct TCase {
    QLocale Locale;
    QTime Time;
    QString Expected;
  };
  const TCase cases[] = {
      {QLocale::c(), QTime(9, 5, 3, 7), "09:05:03:007"},
      {QLocale::c(), QTime(0, 0, 0, 0), "00:00:00:000"},
      {QLocale::c(), QTime(23, 59, 59, 999), "23:59:59:999"},
      // Hours 00-23 even where the locale writes a 12-hour clock.
      {QLocale(QLocale::English, QLocale::UnitedStates), QTime(21, 5, 3, 7), "21:05:03:007"},
      // A locale writing "9.05": its separator between every field, the milliseconds too.
      {QLocale(QLocale::Finnish, QLocale::Finland), QTime(9, 5, 3, 7), "09.05.03.007"},
  };
  // TimeStamp reads the default locale. Hours are always two digits and milliseconds three, so
  // 9:5:3 and 7 ms become 09:05:03:007 under C.
  for (const TCase& c : cases) {
    QLocale::setDefault(c.Locale);
    EXPECT_EQ(TProgramMessagesDockForm::TimeStamp(c.Time), c.Expected)
        << c.Locale.name().toStdString();
  }
  // The test restores the locale by hand because it has no TearDown. A failing EXPECT does not end
  // the loop, so this line is still reached.
  QLocale::setDefault(QLocale::system());
}

// Information lines carry no stamp. Compiler and error lines share the Compilation root, each
// prefixed with the stamp and " :: ". Roots appear in the order they were first used.
TEST_F(MessagesPanelTest, LinesOfEachKindUnderTheirRoots) {
  Form.Info("Program starts at %s", {"09:00"});
  Form.Compiler("Compiling");
  Form.Error("Error: %s", {"no index page"});
  Form.Info("Greetings");
  EXPECT_EQ(Nodes(),
            (QStringList{"Information", "\tProgram starts at 09:00", "\tGreetings", "Compilation",
                         "\t09:05:03:007 :: Compiling", "\t09:05:03:007 :: Error: no index page"}));
  // Both roots are expanded as lines arrive, without the form being shown.
  EXPECT_TRUE(Form.MessagesTreeView->topLevelItem(0)->isExpanded());
  EXPECT_TRUE(Form.MessagesTreeView->topLevelItem(1)->isExpanded());
}

TEST_F(MessagesPanelTest, FormattedArgumentsAreNotSearchedForPlaceholders) {
  // The first argument itself holds "%s". Only the format's own placeholders are replaced, in
  // order, so that text stays literal instead of taking the next argument.
  Form.Compiler("Adding \"%s\" to %s", {"100%s.js", "the archive"});
  // Arguments are strings, and %d is replaced by one just as %s is.
  Form.Info("%d files", {"3"});
  // A format given no arguments is shown unchanged, placeholder included.
  Form.Info("Left as it is: %s");
  EXPECT_EQ(Nodes(),
            (QStringList{"Compilation", "\t09:05:03:007 :: Adding \"100%s.js\" to the archive",
                         "Information", "\t3 files", "\tLeft as it is: %s"}));
}

TEST_F(MessagesPanelTest, ResetCompilationRemovesTheCompilationRootWhichTheNextLineRecreatesLast) {
  Form.Compiler("First compile");
  Form.Info("Greetings");
  // ResetCompilation drops the Compilation root with all its lines and collapses what remains.
  Form.ResetCompilation();
  EXPECT_EQ(Nodes(), (QStringList{"Information", "\tGreetings"}));
  EXPECT_FALSE(Form.MessagesTreeView->topLevelItem(0)->isExpanded());

  // An error line rebuilds the root after Information, not at the first place it held before the
  // reset.
  Form.Error("Error: %s", {"second"});
  EXPECT_EQ(Nodes(), (QStringList{"Information", "\tGreetings", "Compilation",
                                  "\t09:05:03:007 :: Error: second"}));
}

TEST_F(MessagesPanelTest, ResetCompilationWithoutACompilationOnlyCollapses) {
  Form.Info("Greetings");
  Form.ResetCompilation();
  EXPECT_EQ(Nodes(), (QStringList{"Information", "\tGreetings"}));
  EXPECT_FALSE(Form.MessagesTreeView->topLevelItem(0)->isExpanded());
  // The next information line expands its root again.
  Form.Info("Again");
  EXPECT_TRUE(Form.MessagesTreeView->topLevelItem(0)->isExpanded());
}

TEST_F(MessagesPanelTest, AnInformationLineReadingCompilationIsTakenAsTheCompilationRoot) {
  // The Compilation root is found by its text. The information line reading Compilation is taken
  // as that root, so the compiler line goes beneath it and no new root is made.
  Form.Info("Compilation");
  Form.Compiler("Compiling");
  EXPECT_EQ(Nodes(),
            (QStringList{"Information", "\tCompilation", "\t\t09:05:03:007 :: Compiling"}));
}

TEST_F(MessagesPanelTest, ACompilerLineBecomesTheTopmostRowEvenInATallPanel) {
  // Here the panel is taller than all its rows, so the test shows that the newest compiler line is
  // scrolled to the top row, at point (1,1) of the viewport, not merely into view.
  Form.resize(400, 2000);
  Form.show();
  for (int i = 0; i < 3; ++i) Form.Info("Line %d", {QString::number(i)});
  for (int i = 0; i < 3; ++i) {
    Form.Compiler("Status %d", {QString::number(i)});
    // Lets the scroll take effect before itemAt reads the top row.
    QApplication::processEvents();
    QTreeWidgetItem* top = Form.MessagesTreeView->itemAt(QPoint(1, 1));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(0), "09:05:03:007 :: Status " + QString::number(i));
  }
}

TEST_F(MessagesPanelTest, ACompilerLineExpandsItsRootOnlyWhenCollapsed) {
  Form.show();
  Form.Compiler("One");
  QTreeWidgetItem* root = Form.MessagesTreeView->topLevelItem(0);
  EXPECT_TRUE(root->isExpanded());
  // The root is collapsed by hand. The next compiler line must expand it again and still end up as
  // the top row.
  root->setExpanded(false);
  Form.Compiler("Two");
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(Form.MessagesTreeView->itemAt(QPoint(1, 1))->text(0), "09:05:03:007 :: Two");
}

TEST_F(MessagesPanelTest, ShowingTheFormExpandsEveryNode) {
  Form.Info("Greetings");
  Form.Compiler("Compiling");
  // Showing the form must expand again each node collapsed here.
  Form.MessagesTreeView->collapseAll();
  Form.show();
  EXPECT_TRUE(Form.MessagesTreeView->topLevelItem(0)->isExpanded());
  EXPECT_TRUE(Form.MessagesTreeView->topLevelItem(1)->isExpanded());
}

// The export's lines around the tree's.
void ExpectExport(const QString& Text, const QStringList& TreeLines) {
  // The expected frame: an 80-dash rule and the title with its Generated line, a second rule, the
  // tree's lines, then a closing rule. Every line ends in CRLF, so the last pair is chopped before
  // splitting.
  const QString rule(80, u'-');
  ASSERT_TRUE(Text.endsWith("\r\n"));
  const QStringList lines = Text.chopped(2).split("\r\n");
  QStringList expected{
      "",   rule, "", "Ostrand Lumetra compilation messages", "Generated: 16 Dec 2026 09:05:03", "",
      rule, "",   ""};
  expected << TreeLines << ""
           << "" << rule << "";
  EXPECT_EQ(lines, expected);
}

TEST_F(MessagesPanelTest, TheExportFramesTheTreeWithATabPerLevel) {
  // An empty panel still gives the whole frame, with no tree lines inside it.
  ExpectExport(Form.MessagesAsText(), {});
  Form.Info("Greetings");
  Form.Compiler("Compiling");
  ExpectExport(Form.MessagesAsText(),
               {"Information", "\tGreetings", "Compilation", "\t09:05:03:007 :: Compiling"});
}

// The moment of the export in the user's short date, its year in full, and long time, without
// a time zone.
TEST_F(MessagesPanelTest, TheGeneratedLineHasTheShortDateAndTheLongTime) {
  struct TCase {
    QLocale Locale;
    QString Generated;
  };
  const TCase cases[] = {
      {QLocale::c(), "16 Dec 2026 09:05:03"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "12/16/2026 9:05:03 AM"},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), "16/12/2026 09:05:03"},
      {QLocale(QLocale::German, QLocale::Germany), "16.12.2026 09:05:03"},
      // A zone in brackets, and one before the time.
      {QLocale(QLocale::Spanish, QLocale::Spain), "16/12/2026 9:05:03"},
      {QLocale(QLocale::Chinese, QLocale::China), "2026/12/16 09:05:03"},
      // Words of the locale around the fields stay.
      {QLocale(QLocale::Bulgarian, QLocale::Bulgaria), "16.12.2026 \u0433. 9:05:03 \u0447."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Locale.name().toStdString());
    QLocale::setDefault(c.Locale);
    // Index 4 is the Generated line, since an empty line, a rule, an empty line and the title come
    // before it.
    const QStringList lines = Form.MessagesAsText().split("\r\n");
    ASSERT_GT(lines.size(), 4);
    EXPECT_EQ(lines[4], "Generated: " + c.Generated);
  }
}

TEST_F(MessagesPanelTest, CopyPutsTheExportOnTheClipboard) {
  Form.Info("Greetings");
  // The clipboard is preset so the test shows the copy replacing its text.
  QApplication::clipboard()->setText("before");
  Form.CopyMessagesAction->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), Form.MessagesAsText());
  ExpectExport(QApplication::clipboard()->text(), {"Information", "\tGreetings"});
}

TEST_F(MessagesPanelTest, SaveAsksForTheFileWritesUtf16WithAMarkAndOpensIt) {
  TScriptedFileDialogs dialogs;
  TRecordingShell shell;
  const QString path = QDir(Lumetra::Tests::NewTempDir()).filePath("Messages.txt");
  // An older, longer file already sits at the path. Comparing every byte below shows that the save
  // replaces it whole rather than writing over its start.
  Lumetra::Tests::WriteFileBytes(path, "an older file that is longer than nothing");
  dialogs.Answer = path;
  Form.Info("Grüße €");
  Form.SaveMessagesAction->trigger();

  ASSERT_EQ(dialogs.Asked.size(), 1u);
  const Lumetra::Platform::TFileDialogOptions& asked = dialogs.Asked[0];
  EXPECT_EQ(asked.Title, "Choose the location to the messages file");
  EXPECT_EQ(asked.FileName, "Messages");
  EXPECT_EQ(asked.FileTypes, (QList<Lumetra::Platform::TFileType>{{"Text files", "*.txt"}}));
  // Saving over an existing file asks first.
  EXPECT_TRUE(asked.OverwritePrompt);
  EXPECT_EQ(asked.OkButtonText, "Save messages");
  EXPECT_EQ(asked.DefaultExtension, "txt");

  const QByteArray bytes = Lumetra::Tests::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 2);
  // FF FE is the UTF-16 little-endian byte order mark.
  EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
  // "\r\n" as two 16-bit little-endian units ends the file.
  EXPECT_EQ(bytes.right(4), QByteArray("\r\0\n\0", 4));
  const QString text = Form.MessagesAsText();
  QByteArray expected("\xFF\xFE", 2);
  // Each UTF-16 unit is written low byte first. The non-ASCII letters in the line make the high
  // bytes nonzero.
  for (QChar c : text) expected.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  EXPECT_EQ(bytes, expected);
  // After a successful save the shell opens the written file, once.
  EXPECT_EQ(shell.Opened, QStringList{path});
}

TEST_F(MessagesPanelTest, SaveAddsTheTextExtensionToANameWithoutOneAskingBeforeReplacing) {
  using Lumetra::Platform::TMessageButton;
  struct TCase {
    QString Chosen;         // as the dialog answers, in a fresh folder
    bool WrittenExists;     // a file is at the name written before the save
    TMessageButton Answer;  // to the question about replacing it
    QString Written;        // the file written, none when the save stops
    size_t Questions;
  };
  const TCase cases[] = {
      {"Messages", false, TMessageButton::Yes, "Messages.txt", 0},
      {"Messages", true, TMessageButton::Yes, "Messages.txt", 1},
      {"Messages", true, TMessageButton::No, "", 1},
      {"Messages", true, TMessageButton::None, "", 1},
      // A name with an extension of its own is written as it is; the dialog asked about it.
      {"notes.log", true, TMessageButton::No, "notes.log", 0},
  };
  Form.Info("Greetings");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chosen.toStdString() + (c.WrittenExists ? " over a file" : ""));
    TScriptedFileDialogs dialogs;
    TRecordingShell shell;
    TRecordingMessageDialogs messages;
    messages.Answer = c.Answer;
    const QDir folder(Lumetra::Tests::NewTempDir());
    // The file the save would write is the chosen name with ".txt" added, unless the name already
    // contains a dot.
    const QString existing = folder.filePath(c.Chosen.contains('.') ? c.Chosen : c.Chosen + ".txt");
    if (c.WrittenExists) Lumetra::Tests::WriteFileBytes(existing, "old");
    // The dialog answers with the bare name. The form adds the extension itself and must then ask
    // about that file, which the dialog never checked.
    dialogs.Answer = folder.filePath(c.Chosen);
    Form.SaveMessagesAction->trigger();

    // A question is shown only when an extension was added and that file exists. None, a box
    // closed without a choice, stops the save just as No does.
    EXPECT_EQ(messages.Shown.size(), c.Questions);
    if (c.Written.isEmpty()) {
      EXPECT_EQ(Lumetra::Tests::ReadFileBytes(existing), "old");
      EXPECT_TRUE(shell.Opened.isEmpty());
    } else {
      const QString written = folder.filePath(c.Written);
      EXPECT_EQ(Lumetra::Tests::ReadFileBytes(written).left(2), QByteArray("\xFF\xFE", 2));
      EXPECT_EQ(shell.Opened, QStringList{written});
    }
    // No file is left at an extensionless name.
    EXPECT_FALSE(QFile::exists(folder.filePath(c.Chosen)) && !c.Chosen.contains('.'));
  }
}

TEST_F(MessagesPanelTest, SaveCancelledOrFailedOpensNothing) {
  TScriptedFileDialogs dialogs;
  TRecordingShell shell;
  TRecordingMessageDialogs messages;
  Form.Info("Greetings");

  // With no Answer set the dialog counts as cancelled, so nothing is written and no box shows.
  Form.SaveMessagesAction->trigger();
  EXPECT_TRUE(messages.Shown.empty());

  const QString missing =
      QDir(Lumetra::Tests::NewTempDir()).filePath("no such folder/Messages.txt");
  dialogs.Answer = missing;
  Form.SaveMessagesAction->trigger();
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_TRUE(messages.Shown[0].Text.contains(missing)) << messages.Shown[0].Text.toStdString();
  EXPECT_FALSE(QFile::exists(missing));
  EXPECT_TRUE(shell.Opened.isEmpty());
}

}  // namespace
