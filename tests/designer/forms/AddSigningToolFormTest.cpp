// The dialog that adds or edits a signing tool: its texts, when OK is enabled, the checks OK
// runs against the list as the options page holds it, Help, and the place it keeps.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "designer/DesignerTestServices.h"
#include "designer/RunModal.h"
#include "designer/forms/AddSigningToolForm.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "shared/ProgramConfig.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::RunModal;
using Lumetra::Platform::TMessageButton;
using Lumetra::Platform::TMessageKind;
using Lumetra::Shared::TModalResult;
using Lumetra::Tests::TRecordingMessageDialogs;

namespace {

// These are the exact refusal texts the recorded message dialogs must hold. The tests compare them
// whole, so any change in wording or punctuation of the dialog's messages has to be made here too.
const QString Duplicate = "The signing tool name you type already exists.";
const QString NoPlaceholder =
    "You did not use the %EXE% variable in the signing tool command line.";
const QString NameSeparator = "The signing tool name cannot contain the character \"\u00B6\".";
const QString CommandSeparator =
    "The signing tool command line cannot contain the character \"\u00B6\".";

// The configuration whose saved place the dialog uses, for the test's lifetime.
class AddSigningToolFormTest : public ::testing::Test {
 protected:
  // Each test gets a new configuration that is installed as the global ProgramConfig, so the saved
  // place starts from its defaults.
  void SetUp() override {
    FConfig = std::make_unique<Lumetra::Shared::TProgramConfig>();
    Lumetra::Shared::ProgramConfig = FConfig.get();
  }
  // TearDown runs before the fixture's members are destroyed, so clearing the global pointer here
  // keeps it from pointing at a freed FConfig.
  void TearDown() override { Lumetra::Shared::ProgramConfig = nullptr; }

  // This returns a reference into the installed configuration. Values written before a form is
  // built are what the form reads, and values read after it hides are what it stored.
  Lumetra::Shared::TFormPosition& Position() { return *FConfig->AddSigningToolForm->Position; }

  // The refusals are read from Shown. It builds up across the cases of one test, so each loop
  // clears it before a case runs.
  TRecordingMessageDialogs FDialogs;
  std::unique_ptr<Lumetra::Shared::TProgramConfig> FConfig;
};

}  // namespace

// By default the form is in add mode, since ActLikeEditForm is false.
TEST_F(AddSigningToolFormTest, TheDesignedForm) {
  TAddSigningToolForm form;
  EXPECT_EQ(form.windowTitle(), "Add signing tool");
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::Dialog));
  EXPECT_FALSE(form.ActLikeEditForm());
  EXPECT_EQ(form.SigningToolNameLabel->text(), "Signing tool name");
  EXPECT_EQ(form.SigningToolNameEdit->placeholderText(), "Type here the signing tool name");
  EXPECT_EQ(form.SigningToolCmdLabel->text(), "Signing tool command line");
  EXPECT_EQ(form.SigningToolCmdEdit->placeholderText(), "Type here the signing tool command line");
  EXPECT_EQ(form.FormTipText->text(),
            "Place at the command line string the %EXE% variable / token, which will replaced at "
            "runtime with the quoted app executable path that you want to sign. See the program "
            "help for more information and details.");
  EXPECT_EQ(form.HelpButton->text(), "Help");
  EXPECT_EQ(form.OkButton->text(), "OK");
  EXPECT_EQ(form.OkButtonAction->text(), "OK");
  EXPECT_TRUE(form.OkButton->isDefault());
  EXPECT_EQ(form.CancelButton->text(), "Cancel");
  // findChild looks widgets up by object name, so this checks that each widget's object name
  // matches the member that holds it.
  for (const char* name :
       {"SigningToolNameLabel", "SigningToolNameEdit", "SigningToolCmdLabel", "SigningToolCmdEdit",
        "FormTipText", "HelpButton", "OkButton", "CancelButton"})
    EXPECT_NE(form.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;

  form.show();
  form.activateWindow();
  // Activation and focus arrive through queued events, so the test polls for up to qWaitFor's
  // timeout and does not check once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.SigningToolNameEdit->hasFocus(); }));
}

// One form serves every case, so each pair of setText calls must re-evaluate OK in both
// directions. Blank means empty or whitespace only. A missing %EXE% does not disable OK, as the
// "Sign"/"tool" case shows, because that check runs only when OK is pressed.
TEST_F(AddSigningToolFormTest, OkIsEnabledOnlyWhileNeitherEditIsBlank) {
  TAddSigningToolForm form;
  const struct {
    QString Name, CommandLine;
    bool Enabled;
  } cases[] = {
      {"", "", false},
      {"Sign", "", false},
      {"", "tool %EXE%", false},
      {"  ", "tool %EXE%", false},
      {"Sign", " \t ", false},
      {"Sign", "tool", true},
      {" Sign ", "tool %EXE%", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.Name + "|" + c.CommandLine).toStdString());
    form.SigningToolNameEdit->setText(c.Name);
    form.SigningToolCmdEdit->setText(c.CommandLine);
    // Both the action and the button are checked, because the button has to follow the action's
    // enabled state.
    EXPECT_EQ(form.OkButtonAction->isEnabled(), c.Enabled);
    EXPECT_EQ(form.OkButton->isEnabled(), c.Enabled);
  }
}

// The list as currently edited holds "Sign" and "Other"; in edit mode the selected entry is
// the one being edited.
TEST_F(AddSigningToolFormTest, OkChecksTheNameAgainstTheListAndThePlaceholder) {
  // In the edit-mode cases, Selected is the index of the entry being edited in this list: 0 is
  // "Sign" and 1 is "Other".
  const QStringList list = {"Sign", "Other"};
  // The cases show the name check is case-sensitive and does not trim: "sign" and "Sign " are both
  // accepted next to "Sign". In edit mode, the selected entry is left out of the duplicate check,
  // so keeping the name "Sign" at index 0 passes, but renaming it to "Other" does not. The %EXE%
  // check ignores case. The separator checks run in edit mode as well.
  const struct {
    const char* Case;
    bool Edit;
    int Selected;
    QString Name, CommandLine;
    QString Refusal;  // empty: accepted
  } cases[] = {
      {"exact duplicate", false, -1, "Sign", "tool %EXE%", Duplicate},
      {"differs in case", false, -1, "sign", "tool %EXE%", ""},
      {"trailing blank", false, -1, "Sign ", "tool %EXE%", ""},
      {"edit without rename", true, 0, "Sign", "other tool %EXE%", ""},
      {"rename onto another", true, 0, "Other", "tool %EXE%", Duplicate},
      {"rename to a new name", true, 1, "Third", "tool %EXE%", ""},
      {"placeholder in lower case", false, -1, "New", "tool --in %exe%", ""},
      {"no placeholder", false, -1, "New", "tool --in file", NoPlaceholder},
      {"separator in the name", false, -1, "Ne\u00B6w", "tool %EXE%", NameSeparator},
      {"separator in the command", false, -1, "New", "tool \u00B6 %EXE%", CommandSeparator},
      {"separator in an edited name", true, 0, "Sign\u00B6", "tool %EXE%", NameSeparator},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    FDialogs.Shown.clear();
    // A new form per case keeps the result of one trigger from leaking into the next.
    TAddSigningToolForm form;
    form.SetActLikeEditForm(c.Edit);
    form.SetSigningToolNames(list, c.Selected);
    form.SigningToolNameEdit->setText(c.Name);
    form.SigningToolCmdEdit->setText(c.CommandLine);
    // Triggering the action takes the same path as pressing OK, without running the dialog
    // modally.
    form.OkButtonAction->trigger();
    if (c.Refusal.isEmpty()) {
      // When accepted, the modal result becomes Ok even outside a modal run, and no message is
      // shown.
      EXPECT_EQ(form.ModalResult(), TModalResult::Ok);
      EXPECT_TRUE(FDialogs.Shown.empty()) << FDialogs.Texts().join('|').toStdString();
    } else {
      // When refused, the result stays None and exactly one message is shown. It is of the Custom
      // kind and has only an OK button.
      EXPECT_EQ(form.ModalResult(), TModalResult::None);
      EXPECT_EQ(FDialogs.Texts(), QStringList{c.Refusal});
      ASSERT_EQ(FDialogs.Shown.size(), 1u);
      EXPECT_EQ(FDialogs.Shown[0].Kind, TMessageKind::Custom);
      EXPECT_EQ(FDialogs.Shown[0].Buttons, TMessageButton::Ok);
    }
  }
}

// The two checks are told in English whatever the language; the dialog is translated.
TEST_F(AddSigningToolFormTest, TheChecksAreToldInEnglishInEveryLanguage) {
  const Lumetra::Designer::Tests::TTranslatedTexts spanish(
      "[es-ES]\nAdd signing tool = A\u00F1adir herramienta de firma\n"
      "The signing tool name you type already exists. = Ese nombre ya existe.\n"
      "You did not use the %EXE% variable in the signing tool command line. = "
      "Falta la variable %EXE%.\n",
      "es-ES");
  const struct {
    QString Name, CommandLine, Refusal;
  } cases[] = {{"Sign", "tool %EXE%", Duplicate}, {"New", "tool --in file", NoPlaceholder}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Refusal.toStdString());
    FDialogs.Shown.clear();
    TAddSigningToolForm form;
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("A\u00F1adir herramienta de firma"));
    // With only "Sign" in the list and nothing selected, the first case hits the duplicate check
    // and the second hits the missing placeholder.
    form.SetSigningToolNames({"Sign"}, -1);
    form.SigningToolNameEdit->setText(c.Name);
    form.SigningToolCmdEdit->setText(c.CommandLine);
    form.OkButtonAction->trigger();
    EXPECT_EQ(FDialogs.Texts(), QStringList{c.Refusal});
  }
}

TEST_F(AddSigningToolFormTest, TheButtonsEndTheModalRun) {
  {
    TAddSigningToolForm form;
    form.SigningToolNameEdit->setText("Sign");
    form.SigningToolCmdEdit->setText("tool %EXE%");
    EXPECT_EQ(RunModal(form, [&] { form.OkButton->click(); }), TModalResult::Ok);
    EXPECT_FALSE(form.isVisible());
  }
  {
    TAddSigningToolForm form;
    form.SigningToolNameEdit->setText("Sign");
    // "tool" leaves OK enabled, since neither edit is blank, but OK is refused on the click
    // because %EXE% is missing.
    form.SigningToolCmdEdit->setText("tool");
    // A refused OK keeps the dialog open; Cancel then ends it.
    EXPECT_EQ(RunModal(form,
                       [&] {
                         form.OkButton->click();
                         EXPECT_TRUE(form.isVisible());
                         form.CancelButton->click();
                       }),
              TModalResult::Cancel);
    // FDialogs is new for this test, so this single entry is the refusal from this run's OK click.
    EXPECT_EQ(FDialogs.Texts(), QStringList{NoPlaceholder});
  }
  // Enter in an edit is OK's, Escape is Cancel's.
  {
    TAddSigningToolForm form;
    form.SigningToolNameEdit->setText("Sign");
    form.SigningToolCmdEdit->setText("tool %EXE%");
    // Return in an edit reaches OK because OK is the default button.
    EXPECT_EQ(RunModal(form, [&] { QTest::keyClick(form.SigningToolCmdEdit, Qt::Key_Return); }),
              TModalResult::Ok);
  }
  {
    TAddSigningToolForm form;
    // Both edits are empty here, so OK is disabled. Return therefore leaves the dialog open, and
    // only Escape ends the run.
    EXPECT_EQ(RunModal(form,
                       [&] {
                         QTest::keyClick(form.SigningToolNameEdit, Qt::Key_Return);  // disabled
                         EXPECT_TRUE(form.isVisible());
                         QTest::keyClick(form.SigningToolNameEdit, Qt::Key_Escape);
                       }),
              TModalResult::Cancel);
  }
}

TEST_F(AddSigningToolFormTest, HelpShowsTheSigningOptionsTopic) {
  TAddSigningToolForm form;
  // With OnHelp unset, the click must neither fail nor record anything.
  form.HelpButton->click();  // without a handler: nothing
  QStringList shown;
  // The topic and the anchor arrive separately. The anchor carries its own '#', so joining them
  // gives the full address.
  form.OnHelp = [&](const QString& Topic, const QString& Anchor) { shown << Topic + Anchor; };
  form.HelpButton->click();
  EXPECT_EQ(shown, QStringList{"program-options.html#signing-options"});
}

// The place is put back only when one was saved (Width 0: never), and kept at every close.
TEST_F(AddSigningToolFormTest, TheSavedPlaceIsRestoredOnlyWhenAWidthWasStored) {
  {
    // With Width 0, the stored Left and Top must be ignored, so on show the dialog sits somewhere
    // other than (345, 234).
    Position().Left = 345;
    Position().Top = 234;
    Position().Width = 0;
    TAddSigningToolForm form;
    form.show();
    EXPECT_NE(form.pos(), QPoint(345, 234));
    form.move(12, 21);
    // Hiding the dialog stores its current position and size, with State 0.
    form.hide();
    EXPECT_EQ(Position().Left, 12);
    EXPECT_EQ(Position().Top, 21);
    EXPECT_EQ(Position().Width, form.width());
    EXPECT_EQ(Position().Height, form.height());
    EXPECT_EQ(Position().State, 0);
  }
  {
    // A place where the dialog lies within the tests' small screen.
    Position().Left = 45;
    // Width still holds the nonzero value stored by the first block's hide. That is why the saved
    // place is restored this time.
    Position().Top = 34;
    TAddSigningToolForm form;
    // The place is stored on Cancel as well. Moving the dialog during the run and then cancelling
    // leaves (100, 120) in the configuration.
    RunModal(form, [&] {
      EXPECT_EQ(form.pos(), QPoint(45, 34));
      form.move(100, 120);
      form.CancelButton->click();
    });
    EXPECT_EQ(Position().Left, 100);
    EXPECT_EQ(Position().Top, 120);
    EXPECT_NE(Position().Width, 0);
  }
}
