// Files dropped on the designer's main window: what a drop counts as its files, which of them
// the window opens (project files by their exact ending, at most a hundred, in drop order) and
// what it says when it can open none of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <memory>

#include "designer/DesignerTestServices.h"
#include "designer/docking/DockingTestSupport.h"
#include "designer/main/FileCatcher.h"
#include "designer/main/MainForm.h"
#include "designer/project/AppModule.h"
#include "designer/project/AppsModule.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "shared/ProjectFile.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Platform::TMessageButton;
using Lumetra::Platform::TMessageKind;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::WaitUntil;
using Lumetra::Tests::WriteFileBytes;

namespace {

const QString Unsupported = "You drop here unsupported files!\n\nWe can handle \".kvo\" files";

QList<QUrl> LocalFiles(const QStringList& Paths) {
  QList<QUrl> urls;
  for (const QString& path : Paths) urls << QUrl::fromLocalFile(path);
  return urls;
}

std::unique_ptr<QMimeData> Dropped(const QList<QUrl>& Urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(Urls);
  return data;
}

// The main window, shown, with project files to drop in a private folder.
class DroppedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = QDir::cleanPath(NewTempDir(QStringLiteral("drops"))) + QLatin1Char('/');
    Form = std::make_unique<TMainForm>();
    Form->show();
    Tests::SettleLayout();
  }
  void TearDown() override { Form.reset(); }

  // A project file `FileName` in the private folder whose app is called `Name`.
  QString WriteProject(const QString& FileName, const QString& Name) {
    Lumetra::Shared::TProjectFileData data;
    data.ID = Lumetra::Shared::TProjectFileData::NewAppID();
    data.AppName = Name;
    data.IndexHtmlFilePath = Dir + QStringLiteral("index.html");
    const QString path = Dir + FileName;
    Lumetra::Shared::TProjectFile codec;
    EXPECT_TRUE(codec.SaveToFile(data, path)) << codec.ErrorText().toStdString();
    return path;
  }
  QString WriteFile(const QString& FileName) {
    WriteFileBytes(Dir + FileName, "text");
    return Dir + FileName;
  }

  // A drag of `Urls` that enters the window, offering `Offered`; whether the window takes it.
  bool Enter(const QList<QUrl>& Urls, Qt::DropActions Offered) {
    const std::unique_ptr<QMimeData> data = Dropped(Urls);
    QDragEnterEvent event(QPoint(40, 50), Offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &event);
    if (event.isAccepted()) {
      EXPECT_EQ(event.dropAction(), Qt::CopyAction);
    }
    return event.isAccepted();
  }

  // Drags `Urls` onto the window and lets them go there, as the desktop delivers a drop (the
  // drop goes to the widget that took the drag); whether the window took the drop.
  bool Drop(const QList<QUrl>& Urls) {
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    if (!Enter(Urls, offered)) return false;
    const std::unique_ptr<QMimeData> data = Dropped(Urls);
    QDropEvent event(QPointF(40, 50), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &event);
    if (event.isAccepted()) {
      EXPECT_EQ(event.dropAction(), Qt::CopyAction);
    }
    return event.isAccepted();
  }

  QStringList OpenedNames() const {
    QStringList names;
    for (TAppModule* app : AppsModule->AppsList()) names << app->Data().AppName;
    return names;
  }

  QString Dir;
  Lumetra::Tests::TRecordingMessageDialogs Boxes;
  Tests::TScriptedMessageDlg Errors;
  std::unique_ptr<TMainForm> Form;
};

}  // namespace

TEST(FileCatcher, CountsTheLocalFilesOfADropInItsOrder) {
  const struct {
    const char* Case;
    QList<QUrl> Urls;
    QStringList Files;
  } cases[] = {
      {"files", LocalFiles({"/a/App.kvo", "/b/notes.txt"}), {"/a/App.kvo", "/b/notes.txt"}},
      {"web addresses left out",
       {QUrl("https://example.com/App.kvo"), QUrl::fromLocalFile("/a/App.kvo"),
        QUrl("ftp://host/x.kvo")},
       {"/a/App.kvo"}},
      {"a name with blanks and signs", LocalFiles({"/a/My App #1.kvo"}), {"/a/My App #1.kvo"}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const TFileCatcher catcher(*Dropped(c.Urls), QPoint(3, 4));
    ASSERT_EQ(catcher.FileCount(), c.Files.size());
    for (int i = 0; i < catcher.FileCount(); ++i) EXPECT_EQ(catcher.GetFile(i), c.Files.at(i));
    EXPECT_EQ(catcher.DropPoint(), QPoint(3, 4));
  }
}

TEST(FileCatcher, TextThatIsNoListOfAddressesHoldsNoFiles) {
  QMimeData data;
  data.setText(QStringLiteral("/a/App.kvo"));
  EXPECT_EQ(TFileCatcher(data, QPoint()).FileCount(), 0);
}

TEST(DroppedFilesWindow, TakesDropsFromItsFirstShowOn) {
  TMainForm form;
  EXPECT_FALSE(form.acceptDrops());
  form.show();
  Tests::SettleLayout();
  EXPECT_TRUE(form.acceptDrops());
}

// Dragging over the window: files are taken as a copy (the source keeps them), a drag without
// files of this machine is not.
TEST_F(DroppedFilesTest, ADragOfFilesIsTakenAsACopy) {
  const struct {
    const char* Case;
    QList<QUrl> Urls;
    Qt::DropActions Offered;
    bool Taken;
  } cases[] = {
      {"a project file", LocalFiles({Dir + "App.kvo"}), Qt::CopyAction | Qt::MoveAction, true},
      {"another file", LocalFiles({Dir + "notes.txt"}), Qt::CopyAction, true},
      {"a web address", {QUrl("https://example.com/App.kvo")}, Qt::CopyAction, false},
      {"a move only", LocalFiles({Dir + "App.kvo"}), Qt::MoveAction, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    EXPECT_EQ(Enter(c.Urls, c.Offered), c.Taken);
  }
}

TEST_F(DroppedFilesTest, OnlyTheProjectFilesOfADropAreOpenedAndTheOthersPassedOverInSilence) {
  const QString project = WriteProject("App.kvo", "Dropped");
  ASSERT_TRUE(Drop(LocalFiles({WriteFile("notes.txt"), project, WriteFile("App.kvo.txt")})));
  ASSERT_TRUE(WaitUntil([] { return AppsModule->AppsCount() > 0; }));
  EXPECT_EQ(OpenedNames(), QStringList{"Dropped"});
  EXPECT_EQ(QDir::cleanPath(AppsModule->CurrentApp()->FilePath()), project);
  EXPECT_TRUE(Boxes.Shown.empty()) << Boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(Errors.Asked.empty());
}

// The ending counts exactly, letter case included; a drop with no project file says which
// files the window takes and opens nothing.
TEST_F(DroppedFilesTest, ADropWithoutProjectFilesTellsWhichFilesTheWindowTakes) {
  const struct {
    const char* Case;
    QStringList Files;
  } cases[] = {
      {"upper-case ending", {WriteProject("App.KVO", "Upper")}},
      {"other files", {WriteFile("notes.txt"), WriteFile("App.kvo.bak")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    Boxes.Shown.clear();
    ASSERT_TRUE(Drop(LocalFiles(c.Files)));
    ASSERT_TRUE(WaitUntil([this] { return !Boxes.Shown.empty(); }));
    EXPECT_EQ(Boxes.Texts(), QStringList{Unsupported});
    EXPECT_EQ(Boxes.Shown[0].Kind, TMessageKind::Information);
    EXPECT_EQ(Boxes.Shown[0].Buttons, TMessageButton::Ok);
    EXPECT_EQ(Boxes.Shown[0].Caption, "Information");
    EXPECT_EQ(AppsModule->AppsCount(), 0);
  }
}

// Web addresses are no dropped files: a drop of nothing else is not taken at all.
TEST_F(DroppedFilesTest, WebAddressesAmongTheDroppedFilesAreLeftOut) {
  const QString project = WriteProject("App.kvo", "Local");
  EXPECT_FALSE(Drop({QUrl("https://example.com/Remote.kvo")}));
  ASSERT_TRUE(Drop({QUrl("https://example.com/Remote.kvo"), QUrl::fromLocalFile(project)}));
  ASSERT_TRUE(WaitUntil([] { return AppsModule->AppsCount() > 0; }));
  EXPECT_EQ(OpenedNames(), QStringList{"Local"});
  EXPECT_TRUE(Boxes.Shown.empty()) << Boxes.Texts().join('|').toStdString();
}

TEST_F(DroppedFilesTest, OneDropOpensTheFirstHundredProjectFilesInDropOrder) {
  QStringList files;
  QStringList names;
  for (int i = 0; i < 150; ++i) {
    // The names do not sort as they were dropped.
    const QString name = QStringLiteral("App%1").arg(149 - i, 3, 10, QLatin1Char('0'));
    files << WriteProject(name + ".kvo", name);
    if (i == 10) files << WriteFile("between.txt");
    if (i < TMainForm::MaxDroppedApps) names << name;
  }
  ASSERT_TRUE(Drop(LocalFiles(files)));
  ASSERT_TRUE(WaitUntil([] { return AppsModule->AppsCount() >= TMainForm::MaxDroppedApps; }));
  EXPECT_EQ(OpenedNames(), names);
  EXPECT_TRUE(Boxes.Shown.empty()) << Boxes.Texts().join('|').toStdString();
}

// A project that cannot be opened ends the drop's work there: its error is shown and the files
// after it stay unopened.
TEST_F(DroppedFilesTest, AProjectThatCannotBeOpenedShowsItsErrorAndEndsTheOpening) {
  const QString missing = Dir + "Gone.kvo";
  ASSERT_TRUE(Drop(LocalFiles(
      {WriteProject("First.kvo", "First"), missing, WriteProject("Third.kvo", "Third")})));
  ASSERT_TRUE(WaitUntil([this] { return !Errors.Asked.empty(); }));
  ASSERT_EQ(Errors.Asked.size(), 1u);
  EXPECT_TRUE(Errors.Asked[0].Text.contains(QDir::toNativeSeparators(missing)))
      << Errors.Asked[0].Text.toStdString();
  EXPECT_EQ(OpenedNames(), QStringList{"First"});
}
