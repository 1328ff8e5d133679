// The "Batch compiler" dialog: its texts, the options it preselects from the configuration and
// stores at OK (also across a restart), Cancel, a target that cannot be written, Help and the
// place it keeps.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "designer/RunModal.h"
#include "designer/batch/AppBatFileForm.h"
#include "designer/batch/BatFileModule.h"
#include "designer/project/AppsTestSupport.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "platform/files/WithoutAccessOverride.h"
#include "platform/shell/RecordingShell.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::RunModal;
using Lumetra::Platform::TMessageKind;
using Lumetra::Shared::TModalResult;

namespace {

// Writes a project named Demo at apps/demo.kvo, opens it and makes it the current app, so the
// dialog has a path to build a script for. AppFilePath keeps that path for the later checks.
class AppBatFileFormTest : public Tests::TAppsTest {
 protected:
  void SetUp() override {
    TAppsTest::SetUp();
    const QString path = WriteNamedProject("apps/demo.kvo", "Demo");
    Apps->SetCurrentApp(Apps->OpenApp(path));
    AppFilePath = path;
  }

  // Gives the BatFile section of the global program configuration, from which the check boxes are
  // preselected and into which OK stores them.
  Lumetra::Shared::TBatFileConfig& Options() { return *Lumetra::Shared::ProgramConfig->BatFile; }

  QString AppFilePath;
  Lumetra::Tests::TRecordingMessageDialogs Messages;
  // Shell records every path handed to the file manager in Explored, so tests can tell whether a
  // written file was shown.
  Lumetra::Tests::TRecordingShell Shell;
};

}  // namespace

TEST_F(AppBatFileFormTest, TheDesignedForm) {
  TAppBatFileForm form;
  EXPECT_EQ(form.windowTitle(), "Batch compiler");
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::Dialog));
  EXPECT_EQ(form.OptionsGroupBox->title(), "Options");
  EXPECT_EQ(form.IncludeDebugCheckbox->text(), "Allow debug");
  EXPECT_EQ(form.IncludePauseCheckbox->text(), "Pause process after compile");
  EXPECT_EQ(form.FormTipText->text(),
            "Click the OK button to create a BAT file ready to be used to compile the current app "
            "using the Ostrand Lumetra command line compiler.");
  EXPECT_EQ(form.HelpButton->text(), "Help");
  EXPECT_EQ(form.OkButton->text(), "OK");
  EXPECT_TRUE(form.OkButton->isDefault());
  EXPECT_EQ(form.CancelButton->text(), "Cancel");
  // Each control can also be found by its object name, not only through its member.
  for (const char* name : {"OptionsGroupBox", "IncludeDebugCheckbox", "IncludePauseCheckbox",
                           "FormTipText", "HelpButton", "OkButton", "CancelButton"})
    EXPECT_NE(form.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;

  form.show();
  form.activateWindow();
  // qWaitFor polls because window activation is asynchronous. Focus must settle on the default OK
  // button.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.OkButton->hasFocus(); }));
}

// The check boxes show the stored options; OK stores what they show before the file is asked
// for, so a cancelled save dialog keeps them too, and the dialog closes with OK. The dialog's
// Cancel stores nothing.
TEST_F(AppBatFileFormTest, TheOptionsArePreselectedAndStoredAtOk) {
  const struct {
    bool Debug, Pause;
  } cases[] = {{false, true}, {true, false}, {true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Debug << c.Pause);
    // The stored options start as the opposite of what the case will check. A dialog that ignored
    // the configuration, or an OK that stored nothing, would then fail the checks.
    Options().IncludeDebug = !c.Debug;
    Options().IncludePause = !c.Pause;
    TAppBatFileForm form;
    const TModalResult result = RunModal(form, [&] {
      EXPECT_EQ(form.IncludeDebugCheckbox->isChecked(), !c.Debug);
      EXPECT_EQ(form.IncludePauseCheckbox->isChecked(), !c.Pause);
      form.IncludeDebugCheckbox->setChecked(c.Debug);
      form.IncludePauseCheckbox->setChecked(c.Pause);
      form.OkButton->click();
    });
    EXPECT_EQ(result, TModalResult::Ok);
    EXPECT_EQ(Options().IncludeDebug, c.Debug);
    EXPECT_EQ(Options().IncludePause, c.Pause);
  }
  // Four save dialogs were asked, one per OK. None had an answer, so each save was cancelled, yet
  // the options were stored; nothing was written next to the project and nothing was shown.
  EXPECT_EQ(FileDialogs.Asked.size(), 4u);
  EXPECT_EQ(QDir(QFileInfo(AppFilePath).path()).entryList(QDir::Files), QStringList{"demo.kvo"});
  EXPECT_TRUE(Shell.Explored.isEmpty());

  // The last case left both options false. Checking both and pressing Cancel must store neither
  // and ask for no file.
  TAppBatFileForm form;
  EXPECT_EQ(RunModal(form,
                     [&] {
                       form.IncludeDebugCheckbox->setChecked(true);
                       form.IncludePauseCheckbox->setChecked(true);
                       form.CancelButton->click();
                     }),
            TModalResult::Cancel);
  EXPECT_FALSE(Options().IncludeDebug);
  EXPECT_FALSE(Options().IncludePause);
  EXPECT_EQ(FileDialogs.Asked.size(), 4u);
}

TEST_F(AppBatFileFormTest, TheOptionsAreKeptAcrossARestart) {
  {
    TAppBatFileForm form;
    RunModal(form, [&] {
      form.IncludeDebugCheckbox->setChecked(true);
      form.IncludePauseCheckbox->setChecked(false);
      form.OkButton->click();
    });
  }
  // The configuration is written at the end of the run and read at the next start.
  delete Lumetra::Shared::ProgramConfig;
  Lumetra::Shared::ProgramConfig = new Lumetra::Shared::TProgramConfig();
  // A dialog built on the fresh configuration must show the values stored before the restart.
  TAppBatFileForm form;
  RunModal(form, [&] {
    EXPECT_TRUE(form.IncludeDebugCheckbox->isChecked());
    EXPECT_FALSE(form.IncludePauseCheckbox->isChecked());
    form.CancelButton->click();
  });
}

TEST_F(AppBatFileFormTest, OkWritesTheChosenFileWithTheOptions) {
  const QString target = Lumetra::Tests::NewTempDir(QStringLiteral("out")) + "/demo.bat";
  // The fake save dialog answers with this path, so OK writes there.
  FileDialogs.Answer = target;
  TAppBatFileForm form;
  EXPECT_EQ(RunModal(form,
                     [&] {
                       form.IncludeDebugCheckbox->setChecked(true);
                       form.IncludePauseCheckbox->setChecked(false);
                       form.OkButton->click();
                     }),
            TModalResult::Ok);
  // A separate module with the same options gives the reference bytes, so the dialog must write
  // exactly what TBatFileModule produces for the current app.
  TBatFileModule expected;
  expected.SetDebug(true);
  expected.SetPause(false);
  EXPECT_EQ(Lumetra::Tests::ReadFileBytes(target), expected.BatFileBytes(AppFilePath));
  // The written file is shown once in the file manager, and no busy cursor is left behind.
  EXPECT_EQ(Shell.Explored, QStringList{target});
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The error is shown once the normal cursor is back; the dialog stays open, nothing is shown in
// the file manager and the file is as it was.
TEST_F(AppBatFileFormTest, AFileThatCannotBeWrittenIsReported) {
  const QString target = Lumetra::Tests::NewTempDir(QStringLiteral("out")) + "/demo.bat";
  Lumetra::Tests::WriteFileBytes(target, "kept");
  // The existing file is made readable only by its owner. The guard below, alive for the whole
  // test, keeps that permission from being bypassed, so the write really fails.
  QFile::setPermissions(target, QFile::ReadOwner);
  const Lumetra::Tests::TWithoutAccessOverride readOnlyMeansReadOnly;
  FileDialogs.Answer = target;
  bool cursorWhileShown = true;
  // OnShow samples the override cursor at the moment the error appears. The flag starts true, so a
  // busy cursor still present at that moment fails the check.
  Messages.OnShow = [&] { cursorWhileShown = QGuiApplication::overrideCursor() != nullptr; };
  TAppBatFileForm form;
  EXPECT_EQ(RunModal(form,
                     [&] {
                       form.OkButton->click();
                       // After the failed OK the dialog is still open; only Cancel ends it, so the
                       // result is Cancel.
                       EXPECT_TRUE(form.isVisible());
                       form.CancelButton->click();
                     }),
            TModalResult::Cancel);
  ASSERT_EQ(Messages.Shown.size(), 1u);
  EXPECT_TRUE(Messages.Shown[0].Text.startsWith("The file \"" + target + "\" could not be written: "))
      << Messages.Shown[0].Text.toStdString();
  EXPECT_EQ(Messages.Shown[0].Kind, TMessageKind::Error);
  EXPECT_FALSE(cursorWhileShown);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Shell.Explored.isEmpty());
  EXPECT_EQ(Lumetra::Tests::ReadFileBytes(target), "kept");
}

TEST_F(AppBatFileFormTest, HelpShowsTheCompilerTopic) {
  TAppBatFileForm form;
  form.HelpButton->click();  // without a handler: nothing
  QStringList shown;
  // The handler receives a topic and an anchor. The compiler topic comes with an empty anchor.
  form.OnHelp = [&](const QString& Topic, const QString& Anchor) { shown << Topic << Anchor; };
  form.HelpButton->click();
  EXPECT_EQ(shown, (QStringList{"cli-compiler.html", ""}));
}

// Its own place in the configuration, put back the next time.
TEST_F(AppBatFileFormTest, ThePlaceIsKeptInItsOwnEntry) {
  // This is a reference into the dialog's own position entry, read after each dialog closes.
  Lumetra::Shared::TFormPosition& position =
      *Lumetra::Shared::ProgramConfig->AppBatFileForm->Position;
  {
    TAppBatFileForm form;
    RunModal(form, [&] {
      // The dialog is moved and then cancelled, so the position is stored even without OK.
      form.move(100, 120);
      form.CancelButton->click();
    });
  }
  EXPECT_EQ(position.Left, 100);
  EXPECT_EQ(position.Top, 120);
  // The size is stored too.
  EXPECT_NE(position.Width, 0);
  // The add-signing-tool form's entry keeps width 0, showing that this dialog wrote only its own
  // entry.
  EXPECT_EQ(Lumetra::Shared::ProgramConfig->AddSigningToolForm->Position->Width, 0);
  TAppBatFileForm form;
  RunModal(form, [&] {
    // The next dialog opens at the stored place.
    EXPECT_EQ(form.pos(), QPoint(100, 120));
    form.CancelButton->click();
  });
}
