// The widget toolkit's file dialogs, offscreen: what each dialog is set up with, the chosen
// path, cancelling, the folder kept between calls, and an owner freed while a dialog is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/QtFileDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;

namespace {

// Runs `Show`, which shows a modal file dialog, and hands that dialog to `Act` once it is open.
template <typename TShow>
auto ActOnDialog(const std::function<void(QFileDialog&)>& Act, TShow&& Show) {
  // Show() blocks in the modal dialog's own event loop, so the timer must be started before the
  // call; it ticks every 10 ms inside that loop and lives on this frame until Show returns.
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Ticks that come before the dialog is open find no modal file dialog and wait for the next
    // one; the timer stops before Act runs, so Act runs once even if it spins the event loop
    // itself.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer.stop();
    Act(*dialog);
  });
  timer.start();
  // The result is what Show returns after Act has ended the dialog, so Act has to accept it,
  // reject it or have it freed.
  return Show();
}

// Shows the dialog `Kind` and hands it to `Act` once it is open.
std::optional<QString> ShowAndAct(TQtFileDialogs& Dialogs, TFileDialogKind Kind,
                                  const TFileDialogOptions& Options,
                                  const std::function<void(QFileDialog&)>& Act) {
  // The single-path form of ActOnDialog, for the calls that give an optional path.
  return ActOnDialog(Act, [&] { return Dialogs.Show(Kind, Options); });
}

// Options with only a title; every other member keeps its default.
TFileDialogOptions Titled(const QString& Title) {
  TFileDialogOptions options;
  options.Title = Title;
  return options;
}

// Creates or empties the file. ASSERT_TRUE in a void helper returns only from the helper, so the
// calling test keeps running after a failure here.
void Touch(const QString& Path) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Each test gets a fresh folder holding a.txt and the folder sub, and a shown Owner made the
// active window, which the dialogs take as their parent.
class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // NewTempDir's path is joined elsewhere without a separator, so it ends in one; cleanPath
    // drops it, and Folder + "/a.txt" then matches the path the dialog gives back.
    Folder = QDir::cleanPath(Lumetra::Tests::NewTempDir());
    Touch(Folder + "/a.txt");
    ASSERT_TRUE(QDir(Folder).mkdir("sub"));
    Owner.show();
    QApplication::setActiveWindow(&Owner);
  }
  QString Folder;
  QWidget Owner;
  TQtFileDialogs Dialogs;
};

TEST_F(FileDialogsTest, OpenShowsItsOptionsAndGivesTheChosenFile) {
  TFileDialogOptions options = Titled("Pick one");
  options.FileName = Folder + "/a.txt";
  options.FileTypes = {{"Text files", "*.txt"}, {"All", "*"}};
  QString title;
  QStringList filters;
  QWidget* parent = nullptr;
  bool existingOnly = false;
  const auto chosen = ShowAndAct(Dialogs, TFileDialogKind::Open, options, [&](QFileDialog& D) {
    title = D.windowTitle();
    filters = D.nameFilters();
    parent = D.parentWidget();
    existingOnly =
        D.fileMode() == QFileDialog::ExistingFile && D.acceptMode() == QFileDialog::AcceptOpen;
    // QFileDialog declares accept() protected. Calling it through QDialog& reaches the public
    // slot, and virtual dispatch still runs the file dialog's own accept, which reads the
    // preselected file.
    static_cast<QDialog&>(D).accept();
  });
  EXPECT_EQ(chosen.value_or("none"), Folder + "/a.txt");
  EXPECT_EQ(title, "Pick one");
  // Each file type is shown as "Name (pattern)", in the order given.
  EXPECT_EQ(filters, (QStringList{"Text files (*.txt)", "All (*)"}));
  EXPECT_EQ(parent, &Owner);
  EXPECT_TRUE(existingOnly);
}

// The open dialog for several files takes only existing ones and gives every one chosen;
// cancelled, none.
TEST_F(FileDialogsTest, OpenFilesGivesEveryChosenFileAndNoneWhenCancelled) {
  Touch(Folder + "/b.txt");
  struct TCase {
    const char* What;
    bool Accept;
    QStringList Chosen;
  };
  const TCase cases[] = {
      {"two chosen", true, {Folder + "/a.txt", Folder + "/b.txt"}},
      {"cancelled", false, {}},
  };
  for (const TCase& c : cases) {
    // Starts at AnyFile, so the check below fails unless Act really saw ExistingFiles.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    TFileDialogOptions options = Titled("Pick some");
    options.Folder = Folder;
    const QStringList chosen = ActOnDialog(
        [&](QFileDialog& D) {
          mode = D.fileMode();
          // Several names go in as quoted, space-separated entries. Both are selected in both
          // cases, so the cancelled case shows that reject drops a selection.
          D.selectFile("\"a.txt\" \"b.txt\"");
          if (c.Accept)
            static_cast<QDialog&>(D).accept();
          else
            D.reject();
        },
        [&] { return Dialogs.ShowOpenFiles(options); });
    EXPECT_EQ(chosen, c.Chosen) << c.What;
    EXPECT_EQ(mode, QFileDialog::ExistingFiles) << c.What;
  }
}

TEST_F(FileDialogsTest, ShowsTheButtonTextExtensionAndStartFolderItIsGiven) {
  const QString start = Lumetra::Tests::NewTempDir();
  // The values are assigned by position in the member order of TFileDialogOptions, so reordering
  // its members changes this test; the checks below show which value lands where.
  TFileDialogOptions options{
      "Save app", "MyApp", {{"App files", "*.kvo"}}, true, "Save app", "kvo", start, "App's name"};
  QString button;
  QString fileNameLabel;
  QString suffix;
  QString folder;
  const auto chosen = ShowAndAct(Dialogs, TFileDialogKind::Save, options, [&](QFileDialog& D) {
    button = D.labelText(QFileDialog::Accept);
    fileNameLabel = D.labelText(QFileDialog::FileName);
    suffix = D.defaultSuffix();
    folder = D.directory().absolutePath();
    static_cast<QDialog&>(D).accept();
  });
  EXPECT_EQ(button, "Save app");
  EXPECT_EQ(fileNameLabel, "App's name");
  EXPECT_EQ(suffix, "kvo");
  EXPECT_EQ(folder, QDir(start).absolutePath());
  // A typed name without an extension gets the default one.
  EXPECT_EQ(chosen.value_or("none"), QDir(start).absoluteFilePath("MyApp.kvo"));
}

TEST_F(FileDialogsTest, SaveAsksBeforeReplacingOnlyWhenTold) {
  for (const bool prompt : {false, true}) {
    TFileDialogOptions options = Titled("Save file");
    options.FileName = Folder + "/new.txt";
    options.OverwritePrompt = prompt;
    // Starts opposite to the expected value, so the check fails if Act never ran.
    bool confirms = !prompt;
    bool saves = false;
    const auto chosen = ShowAndAct(Dialogs, TFileDialogKind::Save, options, [&](QFileDialog& D) {
      confirms = !D.testOption(QFileDialog::DontConfirmOverwrite);
      saves = D.acceptMode() == QFileDialog::AcceptSave;
      static_cast<QDialog&>(D).accept();
    });
    EXPECT_EQ(confirms, prompt);
    EXPECT_TRUE(saves);
    // new.txt does not exist, so accept returns at once even when asking before replacing is on.
    EXPECT_EQ(chosen.value_or("none"), Folder + "/new.txt");
  }
}

TEST_F(FileDialogsTest, FolderGivesTheChosenFolderAndCancelGivesNone) {
  const auto chosen =
      ShowAndAct(Dialogs, TFileDialogKind::Folder, Titled("Select"), [&](QFileDialog& D) {
        EXPECT_EQ(D.fileMode(), QFileDialog::Directory);
        // These options name no folder, so Act moves there itself before choosing sub.
        D.setDirectory(Folder);
        D.selectFile(Folder + "/sub");
        static_cast<QDialog&>(D).accept();
      });
  EXPECT_EQ(chosen.value_or("none"), Folder + "/sub");
  for (const TFileDialogKind kind :
       {TFileDialogKind::Open, TFileDialogKind::Save, TFileDialogKind::Folder})
    EXPECT_EQ(
        ShowAndAct(Dialogs, kind, Titled("x"), [](QFileDialog& D) { D.reject(); }).value_or("none"),
        "none");
}

// Each dialog starts in the folder it last showed; the others keep their own.
TEST_F(FileDialogsTest, EachDialogKeepsItsFolder) {
  // This dialog is cancelled, so the folder it moved to is kept even without a choice.
  ShowAndAct(Dialogs, TFileDialogKind::Open, Titled("x"), [&](QFileDialog& D) {
    D.setDirectory(Folder + "/sub");
    D.reject();
  });
  QString openFolder, saveFolder;
  ShowAndAct(Dialogs, TFileDialogKind::Open, Titled("x"), [&](QFileDialog& D) {
    openFolder = D.directory().absolutePath();
    D.reject();
  });
  ShowAndAct(Dialogs, TFileDialogKind::Save, Titled("x"), [&](QFileDialog& D) {
    saveFolder = D.directory().absolutePath();
    D.reject();
  });
  EXPECT_EQ(openFolder, QDir(Folder + "/sub").absolutePath());
  // Checks only that the save dialog does not share the open dialog's folder, not where it starts.
  EXPECT_NE(saveFolder, openFolder);
}

// The owner freed while its dialog is open frees the dialog: cancelled, nothing left behind.
TEST_F(FileDialogsTest, OwnerFreedWhileTheDialogIsOpen) {
  // Made with new because Act deletes it while the dialog is open.
  auto* owner = new QWidget;
  owner->show();
  QApplication::setActiveWindow(owner);
  // QPointer turns null once the dialog is destroyed, which is how the test sees it was freed.
  QPointer<QFileDialog> shown;
  const auto chosen = ShowAndAct(Dialogs, TFileDialogKind::Open, Titled("x"), [&](QFileDialog& D) {
    shown = &D;
    // Deleting the parent deletes its child dialog and ends the modal loop. Act neither accepts
    // nor rejects, so Show gives none.
    delete owner;
  });
  EXPECT_EQ(chosen.value_or("none"), "none");
  EXPECT_TRUE(shown.isNull());
}

}  // namespace
