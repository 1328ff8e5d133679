// The "Signing tools" group of the program options: the list loaded from and stored into the
// configuration, Add / Edit / Remove through the dialog (run by a stand-in for its modal loop)
// and the confirmation, and when Edit and Remove are enabled.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

#include "designer/DesignerTestServices.h"
#include "designer/forms/AddSigningToolForm.h"
#include "designer/main/SigningToolsPage.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "shared/ProgramConfig.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Designer;
using Lumetra::Platform::TMessageButton;
using Lumetra::Shared::TForm;
using Lumetra::Shared::TModalResult;
using Lumetra::Shared::TSigningToolsConfig;
using Lumetra::Tests::TRecordingMessageDialogs;

namespace {

// Joins a tool's name and its command line into one configuration entry; the page splits each
// entry on it when loading and joins the two columns with it when storing.
const QString Sep(QChar(0x00B6));

// What the stand-in of the dialog's modal run saw of the dialog when it was shown.
struct TShownDialog {
  QString Caption;
  bool ActLikeEditForm = false;
  QString Name, CommandLine;
};

class SigningToolsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runner is static on TForm, so every modal run in a test goes through this lambda. It
    // records the dialog as first shown, before Answer changes any field.
    TForm::SetModalRunner([this](TForm& Form) {
      auto& dialog = dynamic_cast<TAddSigningToolForm&>(Form);
      Shown.push_back({dialog.windowTitle(), dialog.ActLikeEditForm(),
                       dialog.SigningToolNameEdit->text(), dialog.SigningToolCmdEdit->text()});
      // With no Answer set, the run returns Cancel, as if the user closed the dialog, and the page
      // must leave its list unchanged.
      if (!Answer) return TModalResult::Cancel;
      Answer(dialog);
      // The result is whatever the dialog holds after Answer pressed OK. A refused name can
      // therefore still reach the page as a result other than OK.
      return dialog.ModalResult();
    });
  }
  // Clears the runner, because the lambda captures this fixture and must not outlive it.
  void TearDown() override { TForm::SetModalRunner({}); }

  // Answers the dialog by typing a name and a command line and pressing OK.
  void AnswerWith(const QString& Name, const QString& CommandLine) {
    // The captured values stay in Answer until it is replaced, so every later dialog in the same
    // test gets the same answer.
    Answer = [Name, CommandLine](TAddSigningToolForm& Dialog) {
      Dialog.SigningToolNameEdit->setText(Name);
      Dialog.SigningToolCmdEdit->setText(CommandLine);
      Dialog.OkButton->click();
    };
  }

  void Load(const QStringList& Entries) {
    TSigningToolsConfig config;
    config.SigningTools = Entries;
    Page.LoadSigningToolsList(config);
  }
  QStringList Stored() const {
    TSigningToolsConfig config;
    // The pre-filled entry shows whether the store replaces the list rather than appending to it:
    // any trace of "left over" in a result would be a failure.
    config.SigningTools = {"left over"};
    Page.StoreSigningToolsList(config);
    return config.SigningTools;
  }
  QTreeWidget& List() { return *Page.SigningToolsListView(); }
  void Select(int Row) { List().setCurrentItem(List().topLevelItem(Row)); }
  // Checks that the two buttons and the two actions agree, so callers can test all four through
  // one returned flag.
  bool EditAndRemoveEnabled() const {
    EXPECT_EQ(Page.EditToolAction->isEnabled(), Page.RemoveToolAction->isEnabled());
    EXPECT_EQ(Page.EditSigningToolButton->isEnabled(), Page.EditToolAction->isEnabled());
    EXPECT_EQ(Page.RemoveSigningToolButton->isEnabled(), Page.RemoveToolAction->isEnabled());
    return Page.EditToolAction->isEnabled();
  }

  TRecordingMessageDialogs Dialogs;
  TSigningToolsPage Page;
  std::vector<TShownDialog> Shown;
  std::function<void(TAddSigningToolForm&)> Answer;
};

}  // namespace

TEST_F(SigningToolsPageTest, TheDesignedPage) {
  EXPECT_EQ(Page.SigningToolsLabel->text(), "Signing tools list");
  EXPECT_EQ(List().objectName(), "SigningToolsListView");
  EXPECT_EQ(List().columnCount(), 2);
  EXPECT_EQ(List().headerItem()->text(0), "Name");
  EXPECT_EQ(List().headerItem()->text(1), "Command line");
  EXPECT_EQ(List().selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(List().editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(List().isSortingEnabled());
  // With sorting disabled and the header not clickable, the row order always matches the stored
  // order.
  EXPECT_FALSE(List().header()->sectionsClickable());
  EXPECT_EQ(List().header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
  EXPECT_EQ(List().header()->sectionResizeMode(1), QHeaderView::ResizeToContents);
  const struct {
    QPushButton* Button;
    QAction* Action;
    const char* ButtonName;
    const char* ActionName;
    QString Caption, Hint;
  } buttons[] = {
      {Page.AddSigningToolButton, Page.AddToolAction, "AddSigningToolButton", "AddToolAction",
       "Add tool", "Press here to add a new signing tool"},
      {Page.EditSigningToolButton, Page.EditToolAction, "EditSigningToolButton", "EditToolAction",
       "Edit tool", "Press here to edit the selected signing tool"},
      {Page.RemoveSigningToolButton, Page.RemoveToolAction, "RemoveSigningToolButton",
       "RemoveToolAction", "Remove", "Press here to remove the selected signing tool"},
  };
  // SCOPED_TRACE labels each failure with the button's name, so a failure shows which of the three
  // rows of the table broke.
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.ButtonName);
    EXPECT_EQ(b.Button->objectName(), b.ButtonName);
    EXPECT_EQ(b.Action->objectName(), b.ActionName);
    EXPECT_EQ(b.Button->text(), b.Caption);
    EXPECT_EQ(b.Action->text(), b.Caption);
    EXPECT_EQ(b.Button->toolTip(), b.Hint);
    EXPECT_EQ(b.Action->statusTip(), b.Hint);
  }
  EXPECT_EQ(Page.SingningToolsTipText->objectName(), "SingningToolsTipText");
  EXPECT_EQ(Page.SingningToolsTipText->text(),
            "You can establish here one or more signing tools in order to be selected later from "
            "your apps options to properly sign digitally your apps executables.  Press F1 for "
            "more information and details.");
  // Add is always enabled; Edit and Remove need a selected tool.
  EXPECT_TRUE(Page.AddToolAction->isEnabled());
  EXPECT_FALSE(EditAndRemoveEnabled());
}

// Malformed entries are not listed, and the next store drops them.
TEST_F(SigningToolsPageTest, LoadListsTheWellFormedEntriesAndStoreRebuildsTheConfiguration) {
  // Only entries with exactly one separator are listed. "no separator" and "x¶y¶z" are dropped,
  // while " A " keeps its spaces and "Empty" keeps an empty command line.
  Load({"B" + Sep + "b %EXE%", "no separator", "x" + Sep + "y" + Sep + "z", " A " + Sep + "a %exe%",
        "Empty" + Sep});
  ASSERT_EQ(List().topLevelItemCount(), 3);
  const QStringList expected[] = {{"B", "b %EXE%"}, {" A ", "a %exe%"}, {"Empty", ""}};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ((QStringList{List().topLevelItem(i)->text(0), List().topLevelItem(i)->text(1)}),
              expected[i]);
  // The three rows come back in list order, each joined again with Sep. Nothing of "left over" and
  // neither malformed entry remains.
  EXPECT_EQ(Stored(), (QStringList{"B" + Sep + "b %EXE%", " A " + Sep + "a %exe%", "Empty" + Sep}));

  // Loading again starts afresh.
  Select(0);
  Load({"C" + Sep + "c %EXE%"});
  EXPECT_EQ(Stored(), QStringList{"C" + Sep + "c %EXE%"});
  // The selection made before the reload is gone, so Edit and Remove are disabled again.
  EXPECT_FALSE(EditAndRemoveEnabled());
  Load({});
  EXPECT_TRUE(Stored().isEmpty());
}

TEST_F(SigningToolsPageTest, AddAppendsWhatTheDialogGaveOnOkOnly) {
  Load({"A" + Sep + "a %EXE%"});
  // No Answer is set, so this run is cancelled; the list keeps only "A".
  Page.AddToolAction->trigger();  // cancelled
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Caption, "Add signing tool");
  EXPECT_FALSE(Shown[0].ActLikeEditForm);
  EXPECT_EQ(Shown[0].Name, "");
  EXPECT_EQ(Stored(), QStringList{"A" + Sep + "a %EXE%"});

  AnswerWith("B", "b --in %EXE%");
  // The button and the action lead to the same handler, so clicking the button adds the tool just
  // as triggering the action would.
  Page.AddSigningToolButton->click();
  EXPECT_EQ(Stored(), (QStringList{"A" + Sep + "a %EXE%", "B" + Sep + "b --in %EXE%"}));

  // The name check sees the list as it is now, "B" included: a second "B" is refused.
  AnswerWith("B", "other %EXE%");
  // The dialog refuses the duplicate and shows the message recorded below; the stored list keeps
  // two entries.
  Page.AddToolAction->trigger();
  EXPECT_EQ(Dialogs.Texts(), QStringList{"The signing tool name you type already exists."});
  EXPECT_EQ(Stored().size(), 2);
}

TEST_F(SigningToolsPageTest, EditReplacesTheSelectedToolOnOk) {
  Load({"A" + Sep + "a %EXE%", "B" + Sep + "b %EXE%"});
  // The handler is called directly, bypassing the disabled action, to show that it checks for a
  // selection itself.
  Page.EditToolActionExecute();  // nothing selected: no dialog
  EXPECT_TRUE(Shown.empty());

  Select(1);
  // Selecting row 1 enables Edit and Remove; the dialog then opens filled with that row's "B" and
  // "b %EXE%".
  ASSERT_TRUE(EditAndRemoveEnabled());
  Page.EditToolAction->trigger();  // cancelled: unchanged
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Caption, "Edit signing tool");
  EXPECT_TRUE(Shown[0].ActLikeEditForm);
  EXPECT_EQ(Shown[0].Name, "B");
  EXPECT_EQ(Shown[0].CommandLine, "b %EXE%");
  EXPECT_EQ(Stored(), (QStringList{"A" + Sep + "a %EXE%", "B" + Sep + "b %EXE%"}));

  // Its own name may stay; another tool's is refused.
  AnswerWith("B", "b2 %EXE%");
  // The edited tool keeps its own name "B", and the name check accepts it; only the command line
  // changes to "b2 %EXE%".
  Page.EditSigningToolButton->click();
  AnswerWith("A", "b3 %EXE%");
  // "A" belongs to the other row, so the edit is refused and row 1 keeps "B" with "b2 %EXE%".
  Page.EditToolAction->trigger();
  EXPECT_EQ(Dialogs.Texts(), QStringList{"The signing tool name you type already exists."});
  EXPECT_EQ(Stored(), (QStringList{"A" + Sep + "a %EXE%", "B" + Sep + "b2 %EXE%"}));

  // A double click edits as well.
  AnswerWith("C", "c %EXE%");
  // The signal is emitted directly, with no real mouse input, on row 1, which is still selected;
  // its entry becomes "C".
  emit List().itemDoubleClicked(List().topLevelItem(1), 0);
  EXPECT_EQ(Stored(), (QStringList{"A" + Sep + "a %EXE%", "C" + Sep + "c %EXE%"}));
}

TEST_F(SigningToolsPageTest, RemoveAsksFirst) {
  Load({"A" + Sep + "a %EXE%", "B" + Sep + "b %EXE%", "C" + Sep + "c %EXE%"});
  Select(1);
  Dialogs.Answer = TMessageButton::No;
  Page.RemoveToolAction->trigger();
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text, "Confirm you want to delete the selected signing tool?");
  // No appears in the buttons mask, so the No answer set above is a button the box offers.
  EXPECT_EQ(Dialogs.Shown[0].Buttons, TMessageButton::Yes | TMessageButton::No);
  EXPECT_EQ(Stored().size(), 3);

  // Yes removes it, and the first tool that remains is selected.
  Dialogs.Answer = TMessageButton::Yes;
  Page.RemoveSigningToolButton->click();
  EXPECT_EQ(Stored(), (QStringList{"A" + Sep + "a %EXE%", "C" + Sep + "c %EXE%"}));
  // After removing the middle row "B", the selection goes to row 0 ("A"), not to the row that
  // followed it ("C").
  ASSERT_EQ(List().selectedItems().size(), 1);
  EXPECT_EQ(List().selectedItems()[0]->text(0), "A");

  // A box closed without a button keeps the tool.
  Dialogs.Answer = TMessageButton::None;
  // None stands for a box closed without a button; it is treated like No.
  Page.RemoveToolAction->trigger();
  EXPECT_EQ(Stored().size(), 2);
}

// The question is asked in English whatever the language; its box is translated.
TEST_F(SigningToolsPageTest, TheRemovalIsAskedInEnglishInEveryLanguage) {
  // The translation stays active while this object is in scope; it supplies Spanish texts for both
  // the caption and the question.
  const Lumetra::Designer::Tests::TTranslatedTexts spanish(
      "[es-ES]\nConfirmation = Confirmaci\u00F3n\n"
      "Confirm you want to delete the selected signing tool? = \u00BFBorrar la herramienta?\n",
      "es-ES");
  Load({"A" + Sep + "a %EXE%"});
  Select(0);
  Dialogs.Answer = TMessageButton::No;
  Page.RemoveToolAction->trigger();
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text, "Confirm you want to delete the selected signing tool?");
  // Only the caption takes the translation; the Text checked above stays in English.
  EXPECT_EQ(Dialogs.Shown[0].Caption, QString::fromUtf8("Confirmaci\u00F3n"));
}

TEST_F(SigningToolsPageTest, RemovingTheOnlyToolDisablesEditAndRemove) {
  Load({"A" + Sep + "a %EXE%"});
  EXPECT_FALSE(EditAndRemoveEnabled());
  Select(0);
  EXPECT_TRUE(EditAndRemoveEnabled());
  Dialogs.Answer = TMessageButton::Yes;
  // The only row is removed, so nothing is left to select, and Edit and Remove turn off.
  Page.RemoveToolAction->trigger();
  EXPECT_EQ(List().topLevelItemCount(), 0);
  EXPECT_FALSE(EditAndRemoveEnabled());
  EXPECT_TRUE(Page.AddToolAction->isEnabled());
  // The disabled actions do nothing.
  Page.RemoveToolAction->trigger();
  // Triggering a disabled QAction does nothing, so neither the confirmation nor the dialog opens:
  // the counts stay at one and zero.
  Page.EditToolAction->trigger();
  EXPECT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_TRUE(Shown.empty());
  // Clearing the selection disables them as well.
  Load({"A" + Sep + "a %EXE%"});
  Select(0);
  // The current item may remain, but with no row selected Edit and Remove are disabled; the state
  // follows the selection.
  List().clearSelection();
  EXPECT_FALSE(EditAndRemoveEnabled());
}
