// The open apps: the names of new apps, one project open only once whatever path leads to it,
// a missing file, the open dialog, saving all and closing all.
#include <QApplication>
#include <QLineEdit>
#include <functional>

#include "designer/docking/DockPanel.h"
#include "designer/preview/AppIndexDockForm.h"
#include "designer/project/AppMainDockForm.h"
#include "designer/project/AppsTestSupport.h"
#include "support/EventLoopWait.h"

using namespace Lumetra::Designer;
namespace Platform = Lumetra::Platform;
using Lumetra::Designer::Tests::TAppsTest;
using Lumetra::Shared::TMsgDlgBtn;
using Lumetra::Shared::TMsgDlgButtons;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::WriteFileBytes;

namespace {

class AppsModuleTest : public TAppsTest {
 protected:
  // Only the site folder is made; the index file itself is never written. Every call returns the
  // same path, so several apps can share one index.
  QString NewIndex() const {
    QDir().mkpath(Dir + QStringLiteral("/site"));
    return Dir + QStringLiteral("/site/index.html");
  }

  // The names come in the order of AppsList, which is creation order in these tests.
  QStringList Names() const {
    QStringList names;
    for (TAppModule* app : Apps->AppsList()) names << app->AppName();
    return names;
  }
};

TEST_F(AppsModuleTest, NewAppsAreNumberedFromOneWhileAnyAppIsOpen) {
  TAppModule* first = Apps->CreateApp(NewIndex());
  Apps->CreateApp(NewIndex());
  EXPECT_EQ(Names(), (QStringList{"New App 1", "New App 2"}));
  EXPECT_TRUE(Apps->IsAppDockPanel(first->DockPanel()));
  // Site is the main window and not the panel of any app.
  EXPECT_FALSE(Apps->IsAppDockPanel(Site.get()));

  // No app here is modified, so CloseAll asks nothing and returns true. It also resets the
  // creation counter to 0, so the next new app is New App 1 again.
  ASSERT_TRUE(Apps->CloseAll());
  EXPECT_EQ(Apps->AppsCount(), 0);
  EXPECT_EQ(Apps->AppCreationCount(), 0);
  EXPECT_EQ(Apps->CreateApp(NewIndex())->AppName(), QStringLiteral("New App 1"));

  // An opened project bearing the next name (in other letter case) makes the counter skip it;
  // the counter keeps the last number used.
  TAppModule* opened = Apps->OpenApp(WriteNamedProject("x/x.kvo", QStringLiteral("new APP 2")));
  EXPECT_EQ(Apps->CreateApp(NewIndex())->AppName(), QStringLiteral("New App 3"));
  // Closing the app that took a name does not lower the counter: the next app is New App 4, not 2
  // or 3.
  opened->Close();
  EXPECT_EQ(Apps->CreateApp(NewIndex())->AppName(), QStringLiteral("New App 4"));
  EXPECT_EQ(Names(), (QStringList{"New App 1", "New App 3", "New App 4"}));
}

TEST_F(AppsModuleTest, AProjectIsOpenOnlyOnceWhicheverPathLeadsToIt) {
  const QString path = WriteNamedProject("p/x.kvo", QStringLiteral("Once"));
  // One link points to the project file and one to its folder, so two more paths lead to the same
  // file.
  QFile::link(path, Dir + QStringLiteral("/link.kvo"));
  QFile::link(Dir + QStringLiteral("/p"), Dir + QStringLiteral("/linked"));
  // The current folder is Dir, so the relative aliases below resolve against it.
  QDir::setCurrent(Dir);

  TAppModule* app = Apps->OpenApp(path);
  // The first open adds the file to the recent files and sends one change notice.
  EXPECT_EQ(Recents(), QStringList{path});
  EXPECT_EQ(RecentFilesChanges, 1);
  TAppModule* other = Apps->CreateApp(NewIndex());
  ASSERT_EQ(Apps->CurrentApp(), other);

  const QString aliases[] = {
      path,
      QStringLiteral("p/x.kvo"),
      QStringLiteral("./p/../p/x.kvo"),
      Dir + QStringLiteral("/p/.//../p/x.kvo"),
      Dir + QStringLiteral("/link.kvo"),
      QStringLiteral("linked/x.kvo"),
  };
  // Each alias, whether relative, with dot segments or through a link, finds the already open app.
  // The count stays 2 and the panel is shown, while the other app stays current.
  for (const QString& alias : aliases) {
    SCOPED_TRACE(alias.toStdString());
    EXPECT_EQ(Apps->OpenApp(alias), app);
    EXPECT_EQ(Apps->AppsCount(), 2);
    EXPECT_EQ(Apps->CurrentApp(), other) << "brought forward, not made current";
    EXPECT_TRUE(app->DockPanel()->IsShowing());
  }
  // Opening an app that is already open adds no recent file and sends no further notice.
  EXPECT_EQ(Recents(), QStringList{path});
  EXPECT_EQ(RecentFilesChanges, 1);

  // Another file of the same name is another project.
  const QString second = WriteNamedProject("q/x.kvo", QStringLiteral("Twice"));
  // The relative path resolves against Dir. The new app stores the full path, becomes current, and
  // goes first in the recent files.
  TAppModule* secondApp = Apps->OpenApp(QStringLiteral("q/x.kvo"));
  EXPECT_NE(secondApp, app);
  EXPECT_EQ(secondApp->FilePath(), second) << "kept as a full path";
  EXPECT_EQ(Apps->CurrentApp(), secondApp);
  EXPECT_EQ(Recents(), (QStringList{second, path}));
}

// Saving an app onto the file of another open app (by any path to it) is refused: the two apps
// would overwrite each other's saves. Its own file is no other app's.
TEST_F(AppsModuleTest, NoAppIsSavedOntoTheFileOfAnotherOpenApp) {
  const QString path = WriteNamedProject("p/x.kvo", QStringLiteral("Owner"));
  QFile::link(path, Dir + QStringLiteral("/link.kvo"));
  // The file's bytes are kept so the test can check that no refused save wrote to it.
  const QByteArray original = ReadFileBytes(path);
  TAppModule* owner = Apps->OpenApp(path);
  TAppModule* saved = Apps->OpenApp(WriteNamedProject("q/y.kvo", QStringLiteral("Saved")));
  // This app has no file yet, so Save must ask for one through the file dialog.
  TAppModule* unsaved = Apps->CreateApp(NewIndex());
  // %1 is the path as chosen in the dialog, not the resolved one. For example, the link case
  // reports Dir + "/link.kvo".
  const QString refused = QStringLiteral(
      "The app project file \"%1\" is open in the designer as another app. Close "
      "that app first, or save this one under another name.");
  const struct {
    const char* Name;
    std::function<void()> Save;
    TAppModule* App;
    QString Chosen;
  } cases[] = {
      {"save as", [&] { saved->SaveAs(); }, saved, path},
      {"save as through a link", [&] { saved->SaveAs(); }, saved, Dir + "/link.kvo"},
      {"a first save", [&] { unsaved->Save(); }, unsaved, Dir + "/p/../p/x.kvo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString before = c.App->FilePath();
    // The fake file dialog answers the one question with the chosen path.
    FileDialogs.Answers = {c.Chosen};
    try {
      // A refused save throws TAppFileError; returning normally counts as a failure.
      c.Save();
      ADD_FAILURE() << "saved";
    } catch (const TAppFileError& Error) {
      EXPECT_EQ(Error.Message(), refused.arg(c.Chosen));
    }
    // After a refused save, the app keeps its former file path (empty for the unsaved app), and
    // the owner's file is unchanged.
    EXPECT_EQ(c.App->FilePath(), before);
    EXPECT_EQ(ReadFileBytes(path), original);
  }
  // An app may always be saved as its own file.
  FileDialogs.Answers = {path};
  owner->SaveAs();
  EXPECT_EQ(owner->FilePath(), path);
}

TEST_F(AppsModuleTest, TheFocusInAnAppsPanelMakesItCurrent) {
  Site->show();
  // The window is made active so that focus set below actually arrives.
  QApplication::setActiveWindow(Site.get());
  TAppModule* first = Apps->CreateApp(NewIndex());
  TAppModule* second = Apps->CreateApp(NewIndex());
  ASSERT_EQ(Apps->CurrentApp(), second);
  first->DockPanel()->ShowPanel();
  // The field is parented to the first app's index form, which owns it and deletes it when the app
  // closes.
  auto* field = new QLineEdit(first->AppIndexDockForm());
  field->show();
  field->setFocus();
  // Focus arrives through the event loop, so the test waits for it before checking which app is
  // current.
  ASSERT_TRUE(Lumetra::Tests::WaitUntil([&] { return field->hasFocus(); }));
  EXPECT_EQ(Apps->CurrentApp(), first);
  // The index panel's caption is the app's name followed by " Index".
  EXPECT_EQ(first->DockForm()->AppIndexDockPanel()->Caption(), QStringLiteral("New App 1 Index"));

  // The current app closing leaves none current.
  first->Close();
  EXPECT_EQ(Apps->CurrentApp(), nullptr);
  EXPECT_EQ(Names(), QStringList{"New App 2"});
}

TEST_F(AppsModuleTest, AMissingFileIsReportedAndNothingIsOpened) {
  // A folder named like a project file is reported just as a missing file is.
  QDir().mkpath(Dir + QStringLiteral("/folder.kvo"));
  for (const QString& path :
       {Dir + QStringLiteral("/none.kvo"), Dir + QStringLiteral("/folder.kvo")}) {
    try {
      Apps->OpenApp(path);
      ADD_FAILURE() << "opened " << path.toStdString();
    } catch (const TAppFileError& Error) {
      EXPECT_EQ(Error.Message(), QStringLiteral("Sorry, the %1 file do not exists.").arg(path));
    }
  }
  // No open attempt left an app behind or touched the recent files.
  EXPECT_EQ(Apps->AppsCount(), 0);
  EXPECT_TRUE(Recents().isEmpty());
  EXPECT_EQ(RecentFilesChanges, 0);
}

TEST_F(AppsModuleTest, TheOpenDialogAsksForAnAppFile) {
  const QString path = WriteNamedProject("p/x.kvo", QStringLiteral("Chosen"));
  // The first answer is a cancelled dialog, so the first OpenApp opens nothing. The second answer
  // picks the project.
  FileDialogs.Answers = {std::nullopt, path};
  Apps->OpenApp();
  EXPECT_EQ(Apps->AppsCount(), 0);
  Apps->OpenApp();
  ASSERT_EQ(Names(), QStringList{"Chosen"});

  ASSERT_EQ(FileDialogs.Asked.size(), 2u);
  // Only the first dialog's options are checked; both calls ask with the same kind of dialog.
  EXPECT_EQ(FileDialogs.AskedKinds[0], Platform::TFileDialogKind::Open);
  const Platform::TFileDialogOptions& asked = FileDialogs.Asked[0];
  EXPECT_EQ(asked.Title, QStringLiteral("Open app"));
  EXPECT_EQ(asked.OkButtonText, QStringLiteral("Open app"));
  EXPECT_EQ(asked.DefaultExtension, QStringLiteral("kvo"));
  EXPECT_EQ(asked.FileTypes,
            (QList<Platform::TFileType>{{QStringLiteral("App files"), QStringLiteral("*.kvo")}}));
}

TEST_F(AppsModuleTest, SaveAllSavesEveryAppAndSkipsACancelledDialog) {
  const QString path = WriteNamedProject("p/x.kvo", QStringLiteral("On disk"));
  const QByteArray original = ReadFileBytes(path);
  Apps->OpenApp(path);
  // The file changes on disk after opening. Saving all writes the app's own content back, so the
  // original bytes return.
  WriteFileBytes(path, "changed behind the designer's back");
  TAppModule* skipped = Apps->CreateApp(NewIndex());
  TAppModule* saved = Apps->CreateApp(NewIndex());
  const QString chosen = Dir + QStringLiteral("/site/Saved.kvo");
  // Answers are used in list order: the dialog for New App 1 is cancelled, so that app is skipped,
  // and New App 2 is saved as chosen.
  FileDialogs.Answers = {std::nullopt, chosen};

  Apps->SaveAll();

  EXPECT_EQ(ReadFileBytes(path), original) << "an unmodified app with a file is written again";
  EXPECT_EQ(FileDialogs.Asked.size(), 2u);
  // The dialog suggests the app's name as the file name and the folder of its index.
  ASSERT_EQ(FileDialogs.Asked[0].FileName, QStringLiteral("New App 1"));
  EXPECT_EQ(FileDialogs.Asked[0].Folder, Dir + QStringLiteral("/site"));
  EXPECT_TRUE(skipped->FilePath().isEmpty());
  EXPECT_EQ(saved->FilePath(), chosen);
  EXPECT_TRUE(QFileInfo::exists(chosen));
  // Only the newly saved file is added to the recent files, ahead of the one already there.
  EXPECT_EQ(Recents(), (QStringList{chosen, path}));
}

TEST_F(AppsModuleTest, CloseAllAsksAboutEachModifiedAppFromTheLast) {
  struct TQuestion {
    QString Name;
    // No to all is offered whenever another app is still open after this one, modified or not. For
    // example, in the last case it is offered to New App 2 although New App 1 is unmodified.
    bool NoToAll;  // offered
  };
  struct TCase {
    const char* Name;
    std::vector<bool> Modified;  // in list order
    // An empty list means the box was closed without a button, which stops CloseAll as Cancel
    // does.
    std::vector<TMsgDlgBtn> Answers;
    bool Result;
    std::vector<TQuestion> Questions;
    QStringList Left;  // the apps still open
  };
  // For example, in "cancel at the second", three modified apps exist. New App 3 is answered No
  // and closes, then New App 2 is answered Cancel. CloseAll returns false and leaves 1 and 2 open.
  const TCase cases[] = {
      {"no to all for the first of two",
       {true, true},
       {TMsgDlgBtn::NoToAll},
       true,
       {{"New App 2", true}},
       {}},
      {"no, then no without no to all",
       {true, true},
       {TMsgDlgBtn::No, TMsgDlgBtn::No},
       true,
       {{"New App 2", true}, {"New App 1", false}},
       {}},
      {"an unmodified app closes without a question",
       {true, false},
       {TMsgDlgBtn::No},
       true,
       {{"New App 1", false}},
       {}},
      {"cancel at once",
       {true, true},
       {TMsgDlgBtn::Cancel},
       false,
       {{"New App 2", true}},
       {"New App 1", "New App 2"}},
      {"cancel at the second",
       {true, true, true},
       {TMsgDlgBtn::No, TMsgDlgBtn::Cancel},
       false,
       {{"New App 3", true}, {"New App 2", true}},
       {"New App 1", "New App 2"}},
      {"box closed", {true}, {}, false, {{"New App 1", false}}, {"New App 1"}},
      {"yes without a file, dialog cancelled",
       {false, true},
       {TMsgDlgBtn::Yes},
       false,
       {{"New App 2", true}},
       {"New App 1", "New App 2"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool modified : c.Modified) {
      TAppModule* app = Apps->CreateApp(NewIndex());
      if (modified) EditOption(*app);
    }
    Questions.Answers.assign(c.Answers.begin(), c.Answers.end());
    Questions.Asked.clear();
    // The one file dialog answer is a cancel, used when Yes is given for an app without a file.
    // That save fails, so closing stops.
    FileDialogs.Answers = {std::nullopt};

    EXPECT_EQ(Apps->CloseAll(), c.Result);

    ASSERT_EQ(Questions.Asked.size(), c.Questions.size());
    for (size_t i = 0; i < c.Questions.size(); ++i) {
      const auto& asked = Questions.Asked[i];
      EXPECT_EQ(asked.Text, c.Questions[i].Name +
                                QStringLiteral(" is modified. Do you want to save the changes?"));
      TMsgDlgButtons expected = TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel;
      if (c.Questions[i].NoToAll) expected |= TMsgDlgBtn::NoToAll;
      EXPECT_EQ(asked.Buttons, expected) << i;
      EXPECT_EQ(asked.DefaultButton, TMsgDlgBtn::Cancel);
      EXPECT_EQ(asked.Icon, QMessageBox::Warning);
    }
    EXPECT_EQ(Names(), c.Left);
    // What is left closes without a further question.
    for (TAppModule* app : Apps->AppsList()) app->SetIsModified(false);
    Questions.Asked.clear();
    ASSERT_TRUE(Apps->CloseAll());
    EXPECT_TRUE(Questions.Asked.empty());
  }
}

TEST_F(AppsModuleTest, CloseAllSavesAnAppThatIsAnsweredYes) {
  const QString path = WriteNamedProject("p/x.kvo", QStringLiteral("Kept"));
  // The opened app has a file, so Yes saves it there without a dialog. The new app needs the
  // dialog answer given below.
  EditOption(*Apps->OpenApp(path));
  TAppModule* unsaved = Apps->CreateApp(NewIndex());
  EditOption(*unsaved);
  const QString chosen = Dir + QStringLiteral("/site/New.kvo");
  FileDialogs.Answers = {chosen};
  Questions.Answers = {TMsgDlgBtn::Yes, TMsgDlgBtn::Yes};

  ASSERT_TRUE(Apps->CloseAll());

  EXPECT_EQ(Apps->AppsCount(), 0);
  // Exactly two questions are asked: closing the panels after saving does not ask again.
  EXPECT_EQ(Questions.Asked.size(), 2u) << "no second question from the panels";
  EXPECT_TRUE(ReadFileBytes(path).contains("(edited)"));
  EXPECT_TRUE(ReadFileBytes(chosen).contains("(edited)"));
  // The new app's first save is added to the recent files ahead of the opened project's path.
  EXPECT_EQ(Recents(), (QStringList{chosen, path})) << "the first save of an app is a recent file";
}

}  // namespace
