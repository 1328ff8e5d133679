// The main window's actions: when each is enabled, the menus as the user reads them, the
// recent files under both Recents items (the design's placeholder never shown), Open with
// several files, Close others, Save with the app options showing, F1, the tabs pop-up and the
// update check.
#include <gtest/gtest.h>

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "designer/DesignerTestServices.h"
#include "designer/docking/DockPanel.h"
#include "designer/docking/DockSite.h"
#include "designer/docking/DockingTestSupport.h"
#include "designer/main/MainActionsManager.h"
#include "designer/main/MainForm.h"
#include "designer/main/MainFormTestSupport.h"
#include "designer/main/ProgramMessagesDockForm.h"
#include "designer/main/ProgramOptionsDockForm.h"
#include "designer/project/AppMainDockForm.h"
#include "designer/project/AppModule.h"
#include "designer/project/AppsModule.h"
#include "designer/release/NewVersionInfoForm.h"
#include "designer/release/ReleaseSupport.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "platform/styles/StyleManager.h"
#include "shared/ProgramConfig.h"
#include "shared/ProjectFile.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::SettleLayout;
using Lumetra::Designer::Tests::WriteProject;
using Lumetra::Shared::TMsgDlgBtn;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::WaitUntil;

namespace {

// A window shown with a configuration of its own (no recent files to start with, no release
// check of its own at start to ask the update checks' servers).
class MainActions : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = std::make_unique<Lumetra::Shared::TProgramConfig>();
    FConfig->RecentFiles->Clear();
    FConfig->Behaviour->CheckForNewReleasesAtStart = false;
    Lumetra::Shared::ProgramConfig = FConfig.get();
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    SettleLayout();
  }
  void TearDown() override {
    FForm.reset();
    Lumetra::Shared::ProgramConfig = nullptr;
  }

  TMainActionsManager& Actions() const { return *FForm->MainActionsManager; }
  QStringList& Recents() const { return FConfig->RecentFiles->RecentOpenedFiles; }

  // A menu's items as the user reads them: captions without the shortcut, "-" for separators.
  static QStringList Items(const QMenu* Menu) {
    QStringList items;
    for (const QAction* item : Menu->actions())
      items << (item->isSeparator() ? QStringLiteral("-") : item->text().section('\t', 0, 0));
    return items;
  }

  std::unique_ptr<Lumetra::Shared::TProgramConfig> FConfig;
  std::unique_ptr<TMainForm> FForm;
};

// Which app commands are enabled in each situation of the user's work.
TEST_F(MainActions, TheAppCommandsAreEnabledAsTheSituationAllows) {
  struct TCase {
    const char* What;
    std::function<void(TMainForm&)> Arrange;
    QStringList Enabled;
  };
  const auto openTwo = [](TMainForm&) {
    const QString folder = NewTempDir("two");
    AppsModule->OpenApp(WriteProject(folder, "First"));
    AppsModule->OpenApp(WriteProject(folder, "Second"));
  };
  const TCase cases[] = {
      {"no app", [](TMainForm&) {}, {}},
      {"a new app",
       [](TMainForm&) { AppsModule->CreateApp(NewTempDir("new") + "index.html"); },
       {"SaveAction", "SaveAsAction", "SaveAllAction", "CloseAction", "CloseAllAction",
        "CompileAppAction", "OpenAppFolderAction"}},
      {"a saved app",
       [](TMainForm&) { AppsModule->OpenApp(WriteProject(NewTempDir("saved"), "Saved")); },
       {"RecentFilesAction", "SaveAction", "SaveAsAction", "SaveAllAction", "CloseAction",
        "CloseAllAction", "CompileAppAction", "AppOptionsAction", "CreateAppBatAction",
        "OpenAppFolderAction"}},
      {"two saved apps",
       openTwo,
       {"RecentFilesAction", "SaveAction", "SaveAsAction", "SaveAllAction", "CloseAction",
        "CloseOthersAction", "CloseAllAction", "CompileAppAction", "AppOptionsAction",
        "CreateAppBatAction", "OpenAppFolderAction"}},
      {"a program panel focused",
       [&](TMainForm& Form) {
         openTwo(Form);
         Form.MainActionsManager->WelcomeDockViewAction->trigger();
       },
       {"RecentFilesAction", "CloseAllAction"}},
      {"the program options showing",
       [&](TMainForm& Form) {
         openTwo(Form);
         Form.MainActionsManager->ProgramOptionsAction->trigger();
       },
       {"RecentFilesAction", "SaveAction", "CloseAllAction"}},
  };
  // The commands that are enabled in every situation.
  const QStringList always = {"NewAppAction",           "ProgramHelpAction",
                              "HelpInBrowserAction",    "OpenAction",
                              "AppSamplesAction",       "ExitAction",
                              "CheckForUpdatesAction",  "WelcomeDockViewAction",
                              "MessagesDockViewAction", "SupportForumAction",
                              "OstrandWebsiteAction",   "ProgramLicenseAction",
                              "ProgramHistoryAction",   "ProgramAboutAction",
                              "ProgramOptionsAction",   "AIToolsCodGenAction",
                              "AIToolsChatConvAction"};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TearDown();
    SetUp();
    c.Arrange(*FForm);
    SettleLayout();
    QStringList enabled;
    for (const QAction* action : Actions().Actions())
      if (action->isEnabled() && !always.contains(action->objectName()))
        enabled << action->objectName();
    EXPECT_EQ(enabled.join(' ').toStdString(), c.Enabled.join(' ').toStdString());
    for (const QAction* action : Actions().Actions()) {
      if (always.contains(action->objectName())) {
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
      }
    }
  }
}

// The menu bar, the tool bar and the tabs pop-up, item by item.
TEST_F(MainActions, TheMenusToolBarAndPopUpPlaceTheActions) {
  struct TMenu {
    const char* Title;
    QStringList Items;
  };
  const TMenu menus[] = {
      {"&File",
       {"&New", "&Recents", "-", "&Open...", "Sa&mples...", "-", "&Save", "S&ave as...",
        "Sa&ve all", "-", "&Close", "C&lose others", "Clos&e all", "-", "E&xit"}},
      {"&View", {"&Welcome page", "&Program messages"}},
      {"&App", {"&App options", "-", "&Open app folder"}},
      {"&Run", {"&Compile"}},
      {"&Tools",
       {"&Program options", "-", "C&reate app BAT", "-", "Co&de generation", "C&hat conversation"}},
      {"&Help",
       {"&Product help", "Produ&ct help (browser)", "-", "P&roduct history", "Pr&oduct license",
        "-", "&Ostrand website", "-", "C&heck for updates", "-", "&About this product"}},
  };
  const QList<QAction*> bar = Actions().MainActionsMenuBar->actions();
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(std::size(menus)));
  for (qsizetype i = 0; i < bar.size(); ++i) {
    EXPECT_EQ(bar[i]->text(), menus[i].Title);
    ASSERT_NE(bar[i]->menu(), nullptr);
    EXPECT_EQ(Items(bar[i]->menu()), menus[i].Items) << menus[i].Title;
  }

  // A menu item runs its action and follows its enabling; the shortcut is shown beside it.
  QMenu* file = bar[0]->menu();
  QAction* saveItem = file->actions()[6];
  EXPECT_EQ(saveItem->text(),
            "&Save\t" + QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText));
  EXPECT_FALSE(saveItem->isEnabled());
  Actions().ProgramOptionsAction->trigger();
  SettleLayout();
  EXPECT_TRUE(saveItem->isEnabled());
  QAction* exitItem = file->actions().last();
  exitItem->trigger();
  EXPECT_FALSE(FForm->isVisible()) << "Exit closed the window";

  QStringList tools;
  for (const QAction* action : Actions().MainActionsToolbar->actions())
    tools << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
  EXPECT_EQ(tools, QStringList({"NewAppAction", "RecentFilesAction", "-", "OpenAction",
                                "AppSamplesAction", "-", "SaveAction", "SaveAsAction",
                                "SaveAllAction", "-", "AppOptionsAction", "OpenAppFolderAction",
                                "-", "CompileAppAction", "-", "ProgramOptionsAction"}));
  QStringList popup;
  for (const QAction* action : Actions().TabsPopupMenu->actions())
    popup << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
  EXPECT_EQ(popup, QStringList({"NewAppAction", "-", "OpenAction", "-", "SaveAction",
                                "SaveAsAction", "SaveAllAction", "-", "CloseAction",
                                "CloseOthersAction", "CloseAllAction"}));
}

// Only the recent files that exist get an item, under both Recents items, with the path as it
// is (an "&" shown, not taken for an accelerator) and a separator last; an item opens its own
// path. The newest file missing is a warning and opens nothing; an empty list opens nothing.
TEST_F(MainActions, TheRecentFilesAreListedByTheirPathsAndOpenThem) {
  Lumetra::Tests::TRecordingMessageDialogs boxes;
  const QString missing = NewTempDir("gone") + "Gone.kvo";
  const QString ampersand = WriteProject(NewTempDir("Tom & Jerry"), "Cat&Mouse");
  const QString plain = WriteProject(NewTempDir("plain"), "Plain");
  Recents() = {missing, ampersand, plain};
  Actions().UpdateRecentFilesToolbarItems();

  for (QMenu* menu : {Actions().RecentFilesMenu, Actions().RecentFilesToolbarMenu}) {
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 3) << menu->objectName().toStdString();
    EXPECT_EQ(items[0]->data().toString(), ampersand);
    EXPECT_EQ(QString(items[0]->text()).replace("&&", "&"), ampersand);
    EXPECT_EQ(items[0]->text().count("&&"), 2) << "every \"&\" shows as it is";
    EXPECT_EQ(items[1]->data().toString(), plain);
    EXPECT_TRUE(items[2]->isSeparator());
  }
  EXPECT_TRUE(Actions().RecentFilesAction->isEnabled()) << "the list is not empty";

  Actions().RecentFilesMenu->actions()[0]->trigger();
  ASSERT_NE(AppsModule->CurrentApp(), nullptr);
  EXPECT_EQ(AppsModule->CurrentApp()->FilePath(), ampersand);

  // The newest recent file is missing: the warning, nothing opened, the list unchanged.
  Recents().prepend(missing);
  const int open = AppsModule->AppsCount();
  Actions().RecentFilesAction->trigger();
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Text, "Missing \"" + missing + "\"");
  EXPECT_EQ(boxes.Shown[0].Kind, Lumetra::Platform::TMessageKind::Warning);
  EXPECT_EQ(AppsModule->AppsCount(), open);
  EXPECT_EQ(Recents().first(), missing);

  // The program options remove the list: both Recents are empty, and nothing opens.
  ProgramOptionsDockForm->RemoveRecentFilesActionExecute();
  EXPECT_FALSE(Actions().RecentFilesAction->isEnabled());
  EXPECT_TRUE(Actions().RecentFilesMenu->actions().isEmpty());
  EXPECT_TRUE(Actions().RecentFilesToolbarMenu->actions().isEmpty());
  Actions().RecentFilesActionExecute();
  EXPECT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(AppsModule->AppsCount(), open);
}

// The design's placeholder item under both Recents items is gone by the time the window first
// shows, whether there are recent files to list or none: no user ever sees it.
TEST_F(MainActions, TheRecentsPlaceholderIsGoneWhenTheWindowFirstShows) {
  const struct {
    const char* What;
    QStringList Files;
  } cases[] = {
      {"no recent files", {}},
      {"a recent file", {WriteProject(NewTempDir("recent"), "Recent")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FForm.reset();
    Recents() = c.Files;
    FForm = std::make_unique<TMainForm>();
    const auto captions = [this] {
      QStringList all;
      for (const QMenu* menu : {Actions().RecentFilesMenu, Actions().RecentFilesToolbarMenu})
        all << Items(menu);
      return all;
    };
    ASSERT_TRUE(captions().contains("&Dummy recent file item")) << "the window as designed";
    FForm->show();
    EXPECT_FALSE(captions().contains("&Dummy recent file item"))
        << captions().join('|').toStdString();
    EXPECT_EQ(captions().filter(".kvo").size(), 2 * c.Files.size());
    SettleLayout();
  }
}

// Open takes every file chosen, in the dialog's order, and lists them among the recent files.
TEST_F(MainActions, OpenOpensEveryChosenFile) {
  Tests::TScriptedFileDialogs files;
  const QString folder = NewTempDir("chosen");
  const QStringList chosen = {WriteProject(folder, "One"), WriteProject(folder, "Two"),
                              WriteProject(folder, "Three")};
  files.OpenFilesAnswer = chosen;
  Actions().OpenAction->trigger();
  QStringList opened;
  for (const TAppModule* app : AppsModule->AppsList()) opened << app->FilePath();
  EXPECT_EQ(opened, chosen);
  ASSERT_EQ(files.Asked.size(), 1u);
  EXPECT_EQ(files.Asked[0].FileNameLabel, "Open app");
  QStringList listed;
  for (const QAction* item : Actions().RecentFilesMenu->actions())
    if (!item->isSeparator()) listed << item->data().toString();
  EXPECT_EQ(listed, QStringList({chosen[2], chosen[1], chosen[0]})) << "the newest first";

  files.OpenFilesAnswer = QStringList();
  Actions().OpenAction->trigger();
  EXPECT_EQ(AppsModule->AppsCount(), 3) << "cancelled: nothing more";
}

// With three apps open and the middle one current, Close others closes the last, then the
// first; the current app stays.
TEST_F(MainActions, CloseOthersClosesTheOtherAppsTheLaterFirst) {
  Tests::TScriptedMessageDlg dialogs;
  const QString folder = NewTempDir("three");
  QList<TAppModule*> apps;
  for (const char* name : {"First", "Middle", "Last"}) {
    apps << AppsModule->OpenApp(WriteProject(folder, name));
    apps.last()->SetIsModified(true);
  }
  AppsModule->SetCurrentApp(apps[1]);
  ASSERT_TRUE(Actions().CloseOthersAction->isEnabled());
  dialogs.Answers = {TMsgDlgBtn::No, TMsgDlgBtn::No};
  Actions().CloseOthersAction->trigger();
  ASSERT_EQ(dialogs.Asked.size(), 2u);
  EXPECT_TRUE(dialogs.Asked[0].Text.startsWith("The Last app is modified"));
  EXPECT_TRUE(dialogs.Asked[1].Text.startsWith("The First app is modified"));
  EXPECT_EQ(AppsModule->AppsList(), QList<TAppModule*>{apps[1]});
  EXPECT_FALSE(Actions().CloseOthersAction->isEnabled());
}

// A never-saved app whose options show: Save asks for the file, and after storing the options
// asks again when the first dialog was cancelled; a saved app is written with its options.
TEST_F(MainActions, SaveWithTheAppOptionsShowingSavesTwice) {
  Tests::TScriptedFileDialogs files;
  TAppModule* app = AppsModule->CreateApp(NewTempDir("new") + "index.html");
  app->DockForm()->AppOptionsDockPanel()->ShowPanel();
  SettleLayout();
  ASSERT_TRUE(app->DockForm()->AppOptionsDockPanel()->IsShowing());
  const QString path = NewTempDir("saved") + "Chosen.kvo";
  files.Answers = {std::nullopt, path};
  Actions().SaveAction->trigger();
  EXPECT_EQ(files.AskedKinds.size(), 2u) << "the dialog came a second time";
  EXPECT_EQ(app->FilePath(), path);
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_FALSE(app->IsModified()) << "the stored options were saved too";
  EXPECT_TRUE(Actions().AppOptionsAction->isEnabled()) << "saved once now";
  EXPECT_EQ(Actions().RecentFilesMenu->actions().first()->data().toString(), path);
}

// F1 released while the window itself has the focus shows the help; released in a control it
// does not reach the window.
TEST_F(MainActions, F1ShowsTheHelpOnlyFromTheWindowItself) {
  struct TCase {
    const char* What;
    bool InControl;
    bool HelpShown;
  };
  const TCase cases[] = {{"the window", false, true}, {"the messages tree", true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TearDown();
    SetUp();
    FForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    QWidget* target = FForm.get();
    if (c.InControl) {
      target = ProgramMessagesDockForm->MessagesTreeView;
      target->setFocus();
      ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == target; }));
    } else {
      if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    }
    ASSERT_FALSE(FForm->ProgramHelpDockPanel->IsShowing());
    QTest::keyRelease(target, Qt::Key_F1);
    SettleLayout();
    EXPECT_EQ(FForm->ProgramHelpDockPanel->IsShowing(), c.HelpShown);
  }
}

// A right press on a tab strip of the dock site pops the tabs menu up; a left press does not.
TEST_F(MainActions, ARightPressOnATabStripPopsTheTabsMenuUp) {
  AppsModule->CreateApp(NewTempDir("tabbed") + "index.html");
  SettleLayout();
  QTabBar* strip = nullptr;
  for (QTabBar* bar : FForm->DockSite->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
    if (bar->isVisible()) strip = bar;
  ASSERT_NE(strip, nullptr);
  QTest::mousePress(strip, Qt::LeftButton, {}, strip->tabRect(0).center());
  QTest::mouseRelease(strip, Qt::LeftButton, {}, strip->tabRect(0).center());
  EXPECT_FALSE(Actions().TabsPopupMenu->isVisible());
  QTest::mousePress(strip, Qt::RightButton, {}, strip->tabRect(0).center());
  EXPECT_TRUE(WaitUntil([&] { return Actions().TabsPopupMenu->isVisible(); }));
  Actions().TabsPopupMenu->close();
}

// The maker's pages carry the theme of the interface.
TEST_F(MainActions, TheMakerPagesCarryTheTheme) {
  struct TCase {
    bool Dark;
    const char* Path;
    const char* Address;
  };
  const TCase cases[] = {
      {false, "/", "https://lumetra.example.org/?theme=light"},
      {true, "/support/", "https://lumetra.example.org/support/?theme=dark"},
  };
  for (const TCase& c : cases) {
    FConfig->GUI->DarkTheme = c.Dark;
    EXPECT_EQ(TMainActionsManager::MakerPageAddress(c.Path), c.Address);
  }
}

// The update check against the local update server: the latest release gives its greeting; a
// check that cannot be made gives the composed error box (in English) and nothing else. The
// command returns at once: the box comes once the server has answered, and the window goes on
// with its events meanwhile.
TEST_F(MainActions, CheckForUpdatesTellsTheOutcome) {
  using Lumetra::Platform::TMessageKind;
  struct TCase {
    const char* What;
    Lumetra::Ai::Tests::TFakeHttpScript Answer;
    TMessageKind Kind;
    QString Text;
  };
  const TCase cases[] = {
      {"the same release",
       Lumetra::Ai::Tests::FakeAnswer(200, "OK", "text/plain", "Lumetra 2026.10 (9/12/2026)"),
       TMessageKind::Information,
       "Congratulations! You are using the latest version of the product."},
      {"no date", Lumetra::Ai::Tests::FakeAnswer(404, "Not Found", "text/plain", "gone"),
       TMessageKind::Error,
       "\nSorry, an error occurs and the program cannot search for new releases.\n\nPlease, "
       "check if your computer is connected to Internet.\n\nError message:\n\n"},
  };
  for (TCase c : cases) {
    SCOPED_TRACE(c.What);
    Lumetra::Tests::TRecordingMessageDialogs boxes;
    Tests::TLocalReleaseServer server;
    // The answer waits until the test has seen the window go on without it.
    c.Answer.Writes.front().DelayMs = 1000;
    server.Http.AddScript(c.Answer);
    Actions().CheckForUpdatesAction->trigger();
    EXPECT_TRUE(boxes.Shown.empty()) << "the command waited for the server";
    // A second command while the first waits is that one.
    Actions().CheckForUpdatesAction->trigger();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown.empty(); }));
    EXPECT_TRUE(Lumetra::Tests::WaitForTimerPeriods(100, 3));
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(server.Http.Requests().size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Kind, c.Kind);
    EXPECT_TRUE(boxes.Shown[0].Text.startsWith(c.Text)) << boxes.Shown[0].Text.toStdString();
    if (c.Kind == TMessageKind::Error) {
      EXPECT_GT(boxes.Shown[0].Text.size(), c.Text.size()) << "the error's own message last";
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

// A build without an update server says so, and asks no one.
TEST_F(MainActions, CheckForUpdatesWithoutAnUpdateServerSaysSo) {
  Lumetra::Tests::TRecordingMessageDialogs boxes;
  Tests::TLocalReleaseServer server;
  server.Http.AddScript(
      Lumetra::Ai::Tests::FakeAnswer(200, "OK", "text/plain", "Lumetra 2026.11 (9/13/2026)"));
  TReleaseServer::Use({});
  Actions().CheckForUpdatesAction->trigger();
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, Lumetra::Platform::TMessageKind::Information);
  EXPECT_EQ(boxes.Shown[0].Text,
            "This build of the program has no update server: it cannot search for new releases.");
  EXPECT_TRUE(Lumetra::Tests::WaitForTimerPeriods(100, 3));
  EXPECT_TRUE(server.Http.Requests().empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A newer release on the server opens the new-release dialog; cancelled, nothing follows.
TEST_F(MainActions, CheckForUpdatesOffersANewerRelease) {
  Lumetra::Tests::TRecordingMessageDialogs boxes;
  Tests::TLocalReleaseServer server;
  server.Http.AddScript(
      Lumetra::Ai::Tests::FakeAnswer(200, "OK", "text/plain", "Lumetra 2026.11 (9/13/2026)"));
  bool offered = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<TNewVersionInfoForm*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    offered = true;
    dialog->CancelButton->click();
  });
  poll.start();
  Actions().CheckForUpdatesAction->trigger();
  EXPECT_TRUE(WaitUntil([&] { return offered; }));
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// How a tool button paints its image: the sum over its pixels of their difference in luminance
// from the button's background, how far the most coloured of them is from grey beyond the
// background's own tint, and the strongest contrast ratio of one of them with the background.
struct TPaintedImage {
  double Contrast = 0;
  int Colour = 0;
  double Strongest = 1;
};

TPaintedImage Painted(QWidget& Button) {
  const auto luminance = [](const QColor& C) {
    return 0.2126 * C.redF() + 0.7152 * C.greenF() + 0.0722 * C.blueF();
  };
  const auto colour = [](const QColor& C) {
    return std::max({C.red(), C.green(), C.blue()}) - std::min({C.red(), C.green(), C.blue()});
  };
  // The luminance the contrast ratio takes, of linear light.
  const auto relative = [](const QColor& C) {
    const auto channel = [](double V) {
      return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(C.redF()) + 0.7152 * channel(C.greenF()) + 0.0722 * channel(C.blueF());
  };
  const QImage image = Button.grab().toImage();
  const QColor background = image.pixelColor(1, 1);
  TPaintedImage painted;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      painted.Contrast += std::abs(luminance(pixel) - luminance(background));
      painted.Colour = std::max(painted.Colour, colour(pixel) - colour(background));
      painted.Strongest =
          std::max(painted.Strongest, (std::max(relative(pixel), relative(background)) + 0.05) /
                                          (std::min(relative(pixel), relative(background)) + 0.05));
    }
  return painted;
}

// A command's tool button shows its image so that it stands out while the command is enabled,
// and grey and faded while it is disabled, in the light look and in the dark one alike (the
// toolkit's own disabled images stay bright on a dark look, and its black glyphs are all but
// lost there).
TEST_F(MainActions, ACommandsButtonShowsWhetherItIsEnabledInBothLooks) {
  for (const char* look : {"Windows", "Windows10 SlateGray"}) {
    ASSERT_TRUE(Lumetra::Platform::TStyleManager::TrySetStyle(QString::fromLatin1(look)));
    SettleLayout();
    for (QAction* action : Actions().MainActionsToolbar->actions()) {
      if (action->isSeparator()) continue;
      SCOPED_TRACE(std::string(look) + " " + action->objectName().toStdString());
      QWidget& button = *Actions().MainActionsToolbar->widgetForAction(action);
      const bool enabled = action->isEnabled();
      action->setEnabled(true);
      const TPaintedImage on = Painted(button);
      action->setEnabled(false);
      const TPaintedImage off = Painted(button);
      action->setEnabled(enabled);
      // (The system's own look draws the toolkit's images as they are.)
      if (look != std::string("Windows")) {
        EXPECT_GE(on.Strongest, 3.0);
      }
      EXPECT_LE(off.Colour, 4);
      EXPECT_LT(off.Contrast, 0.6 * on.Contrast) << on.Contrast << " enabled, " << off.Contrast;
    }
  }
  Lumetra::Platform::TStyleManager::TrySetStyle(QStringLiteral("Windows"));
}

}  // namespace
