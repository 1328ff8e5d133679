// The dialog of the "New" command: its texts, when OK can be pressed, the file dialog behind the
// edit's button, "Open a sample", the modal run that gives the chosen start page, and the place
// it keeps.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "designer/DesignerTestServices.h"
#include "designer/forms/NewAppIndexFileForm.h"
#include "platform/shell/RecordingShell.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Platform::TFileDialogKind;
using Lumetra::Platform::TFileType;
using Lumetra::Shared::TModalResult;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::TRecordingShell;
using Lumetra::Tests::WriteFileBytes;

namespace {

// Runs `Form` modally; `During` acts on it once the run has started. A run that does not end
// within a minute is a failure and is ended, so that a fault does not hold the test forever.
TModalResult RunModal(TNewAppIndexFileForm& Form, const std::function<void()>& During) {
  QTimer::singleShot(0, &Form, During);
  QTimer::singleShot(60000, &Form, [&Form] {
    ADD_FAILURE() << "the dialog is still open";
    Form.hide();
  });
  return Form.ShowModal();
}

// Runs Execute; `During` acts on the dialog it shows, once that is open.
std::optional<QString> RunExecute(const std::function<void(TNewAppIndexFileForm&)>& During) {
  QTimer::singleShot(0, [During] {
    auto* form = qobject_cast<TNewAppIndexFileForm*>(QApplication::activeModalWidget());
    if (!form) {
      ADD_FAILURE() << "no dialog is open";
      return;
    }
    QTimer::singleShot(60000, form, [form] {
      ADD_FAILURE() << "the dialog is still open";
      form->hide();
    });
    During(*form);
  });
  return TNewAppIndexFileForm::Execute();
}

// The configuration whose saved place the dialog uses, scripted file dialogs, a recording
// shell, and a folder with a start page, for the test's lifetime.
class NewAppIndexFileFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = std::make_unique<Lumetra::Shared::TProgramConfig>();
    Lumetra::Shared::ProgramConfig = FConfig.get();
    Dir = QDir::cleanPath(NewTempDir(QStringLiteral("app"))) + QLatin1Char('/');
    Index = Dir + QStringLiteral("index.html");
    WriteFileBytes(Index, "<html></html>");
  }
  void TearDown() override { Lumetra::Shared::ProgramConfig = nullptr; }

  Lumetra::Shared::TFormPosition& Position() { return *FConfig->NewAppIndexFileForm->Position; }

  Tests::TScriptedFileDialogs FileDialogs;
  TRecordingShell Shell;
  std::unique_ptr<Lumetra::Shared::TProgramConfig> FConfig;
  QString Dir;
  QString Index;
};

}  // namespace

TEST_F(NewAppIndexFileFormTest, TheDesignedForm) {
  TNewAppIndexFileForm form;
  EXPECT_EQ(form.windowTitle(), "New app's index.html file");
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::Dialog));
  EXPECT_EQ(form.UserLabel->text(), "App's index.html path");
  EXPECT_EQ(form.UserLabel->toolTip(), "Type here the path of your app's index.html file");
  EXPECT_TRUE(form.UserLabel->font().bold());
  EXPECT_EQ(form.UserLabel->buddy(), form.AppIndexFileEdit);
  EXPECT_EQ(form.AppIndexFileEdit->placeholderText(), "Here your app's index.html file path");
  EXPECT_EQ(form.AppIndexFileEditRightButton->toolTip(), "Press here to choose an index.html file");
  EXPECT_TRUE(form.AppIndexFileEdit->actions().contains(form.AppIndexFileEditRightButton));
  EXPECT_EQ(form.ActionTipText->text(),
            "The directory in which your index.html is placed will be considered the root "
            "directory of your app. See the program's help file for more information and "
            "details.");
  EXPECT_EQ(form.ActionTipText->parentWidget(), form.TipPanel);
  EXPECT_EQ(form.OpenSampleButton->text(), "Open a sample");
  EXPECT_EQ(form.OkButton->text(), "OK");
  EXPECT_EQ(form.PickFileAction->text(), "OK");
  EXPECT_TRUE(form.OkButton->isDefault());
  EXPECT_EQ(form.CancelButton->text(), "Cancel");
  for (QPushButton* button : {form.OpenSampleButton, form.OkButton, form.CancelButton})
    EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();

  form.show();
  form.activateWindow();
  EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return form.AppIndexFileEdit->hasFocus(); }));
}

// OK follows the typed text at once: enabled exactly while it names an existing file.
TEST_F(NewAppIndexFileFormTest, OkIsEnabledExactlyWhileThePathNamesAnExistingFile) {
  ASSERT_TRUE(QDir().mkpath(Dir + "folder.html"));
  WriteFileBytes(Dir + "notes.txt", "notes");
  const struct {
    const char* Case;
    QString Text;
    bool Enabled;
  } cases[] = {
      {"nothing typed", "", false},
      {"an existing file", Index, true},
      {"a file that is not there", Dir + "missing.html", false},
      {"a folder", Dir + "folder.html", false},
      {"the file's folder", Dir, false},
      {"an existing file of another kind", Dir + "notes.txt", true},
  };
  TNewAppIndexFileForm form;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    form.AppIndexFileEdit->setText(c.Text);
    EXPECT_EQ(form.PickFileAction->isEnabled(), c.Enabled);
    EXPECT_EQ(form.OkButton->isEnabled(), c.Enabled);
  }
}

// A file made or removed elsewhere counts once the user is back at the dialog.
TEST_F(NewAppIndexFileFormTest, OkFollowsTheFileWhenTheDialogIsActiveAgain) {
  TNewAppIndexFileForm form;
  form.show();
  const QString later = Dir + "later.html";
  form.AppIndexFileEdit->setText(later);
  EXPECT_FALSE(form.OkButton->isEnabled());
  const auto activate = [&form] {
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(&form);
    return Lumetra::Tests::WaitUntil([&form] { return form.isActiveWindow(); });
  };
  WriteFileBytes(later, "<html></html>");
  ASSERT_TRUE(activate());
  EXPECT_TRUE(form.OkButton->isEnabled());
  ASSERT_TRUE(QFile::remove(later));
  ASSERT_TRUE(activate());
  EXPECT_FALSE(form.OkButton->isEnabled());
}

TEST_F(NewAppIndexFileFormTest, TheEditsButtonChoosesTheStartPageInTheFileDialog) {
  TNewAppIndexFileForm form;
  form.AppIndexFileEdit->setText("typed");
  FileDialogs.Answers = {std::nullopt, Index};
  form.AppIndexFileEditRightButton->trigger();
  EXPECT_EQ(form.AppIndexFileEdit->text(), "typed");  // cancelled
  form.AppIndexFileEditRightButton->trigger();
  EXPECT_EQ(form.AppIndexFileEdit->text(), Index);
  EXPECT_TRUE(form.OkButton->isEnabled());

  ASSERT_EQ(FileDialogs.Asked.size(), 2u);
  EXPECT_EQ(FileDialogs.AskedKinds[0], TFileDialogKind::Open);
  const auto& asked = FileDialogs.Asked[0];
  EXPECT_EQ(asked.FileTypes, (QList<TFileType>{{"App's index.html files", "*.html"}}));
  EXPECT_EQ(asked.DefaultExtension, "html");
  EXPECT_EQ(asked.FileNameLabel, "App's index.html");
  EXPECT_EQ(asked.OkButtonText, "Choose index.html");
}

// OK gives the path as it stands in the edit; Cancel, Escape and "Open a sample" give none, and
// only the sample button opens the samples folder.
TEST_F(NewAppIndexFileFormTest, ExecuteGivesThePathWhenTheDialogEndsWithOk) {
  const struct {
    const char* Case;
    std::function<void(TNewAppIndexFileForm&)> Act;
    std::optional<QString> Result;
    QStringList Opened;
  } cases[] = {
      {"OK",
       [this](TNewAppIndexFileForm& Form) {
         QTest::keyClicks(Form.AppIndexFileEdit, Index);
         Form.OkButton->click();
       },
       Index,
       {}},
      {"Enter in the edit",
       [this](TNewAppIndexFileForm& Form) {
         Form.AppIndexFileEdit->setText(Index);
         QTest::keyClick(Form.AppIndexFileEdit, Qt::Key_Return);
       },
       Index,
       {}},
      {"Cancel",
       [this](TNewAppIndexFileForm& Form) {
         Form.AppIndexFileEdit->setText(Index);
         Form.CancelButton->click();
       },
       std::nullopt,
       {}},
      {"Escape",
       [this](TNewAppIndexFileForm& Form) {
         Form.AppIndexFileEdit->setText(Index);
         QTest::keyClick(Form.AppIndexFileEdit, Qt::Key_Escape);
       },
       std::nullopt,
       {}},
      {"Open a sample",
       [this](TNewAppIndexFileForm& Form) {
         Form.AppIndexFileEdit->setText(Index);
         Form.OpenSampleButton->click();
       },
       std::nullopt,
       {Lumetra::Shared::TProgramPaths::GetUserSamplesDirPath()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    Shell.Opened.clear();
    EXPECT_EQ(RunExecute(c.Act), c.Result);
    EXPECT_EQ(Shell.Opened, c.Opened);
  }
}

// OK cannot end the dialog while the path names no file, also when the file went away after
// the path was typed.
TEST_F(NewAppIndexFileFormTest, OkDoesNotEndTheDialogWithoutTheFile) {
  TNewAppIndexFileForm form;
  EXPECT_EQ(RunModal(form,
                     [&] {
                       form.AppIndexFileEdit->setText(Dir + "missing.html");
                       QTest::keyClick(form.AppIndexFileEdit, Qt::Key_Return);
                       EXPECT_TRUE(form.isVisible());
                       form.AppIndexFileEdit->setText(Index);
                       ASSERT_TRUE(QFile::remove(Index));
                       form.PickFileAction->trigger();
                       EXPECT_TRUE(form.isVisible());
                       EXPECT_FALSE(form.OkButton->isEnabled());
                       form.CancelButton->click();
                     }),
            TModalResult::Cancel);
}

// The dialog keeps its place in its own section of the configuration.
TEST_F(NewAppIndexFileFormTest, TheSavedPlaceIsPutBackAndKept) {
  Position().Left = 345;
  Position().Top = 234;
  Position().Width = 400;
  Position().Height = 150;
  EXPECT_EQ(RunExecute([](TNewAppIndexFileForm& Form) {
              EXPECT_EQ(Form.pos(), QPoint(345, 234));
              Form.move(100, 120);
              Form.CancelButton->click();
            }),
            std::nullopt);
  EXPECT_EQ(Position().Left, 100);
  EXPECT_EQ(Position().Top, 120);
  EXPECT_EQ(Position().State, 0);
  EXPECT_EQ(FConfig->AddSigningToolForm->Position->Width, 0);
}
