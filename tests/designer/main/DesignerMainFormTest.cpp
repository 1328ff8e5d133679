// The designer's main window: its panels in the design layout, the site's rules for panels and
// layout identifiers, the layout carried from one window to the next, and its close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include "ai/tools/AITools.h"
#include "designer/DesignerTestServices.h"
#include "designer/ai/ProgramAIChatConvDockForm.h"
#include "designer/ai/ProgramAICodGenDockForm.h"
#include "designer/docking/DockPanel.h"
#include "designer/docking/DockSite.h"
#include "designer/docking/DockingTestSupport.h"
#include "designer/docking/DockingUtils.h"
#include "designer/editor/HighlightersModule.h"
#include "designer/help/ProgramWelcomeDockForm.h"
#include "designer/main/MainActionsManager.h"
#include "designer/main/MainForm.h"
#include "designer/main/MainFormTestSupport.h"
#include "designer/main/ProgramOptionsDockForm.h"
#include "designer/project/AppMainDockForm.h"
#include "designer/project/AppModule.h"
#include "designer/project/AppOptionsDockForm.h"
#include "designer/project/AppsModule.h"
#include "designer/widgets/FormPosition.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "shared/ProjectFile.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::MessageLines;
using Lumetra::Designer::Tests::SettleLayout;
using Lumetra::Designer::Tests::WriteProject;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::WaitUntil;
using Lumetra::Tests::WriteFileBytes;

namespace {

QStringList Shown(const TMainForm& Form) {
  QStringList shown;
  for (TDockPanel* panel : Form.ProgramPanels())
    if (panel->IsShowing()) shown << panel->objectName();
  return shown;
}

std::unique_ptr<TMainForm> ShownForm() {
  auto form = std::make_unique<TMainForm>();
  form->show();
  SettleLayout();
  return form;
}

// Clicks the tab that shows `Panel` among the tabs of `Site`; false when no tab shows it.
bool ClickTabOf(TDockSite* Site, TDockPanel* Panel) {
  const auto address = reinterpret_cast<quintptr>(static_cast<QDockWidget*>(Panel));
  for (QTabBar* bar : Site->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
    if (!bar->isVisible()) continue;
    for (int i = 0; i < bar->count(); ++i) {
      if (bar->tabData(i).value<quintptr>() != address) continue;
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
      return true;
    }
  }
  return false;
}

TEST(DesignerMainForm, StartsWithTheDesignLayout) {
  auto form = ShownForm();
  EXPECT_EQ(MainForm, form.get());
  EXPECT_EQ(Shown(*form), QStringList({"ProgramWelcomeDockPanel", "ProgramMessagesDockPanel"}));
  TDockSite* site = form->DockSite;
  const auto tabs = site->tabifiedDockWidgets(form->ProgramWelcomeDockPanel);
  for (TDockPanel* document : {form->ProgramHelpDockPanel, form->ProgramAboutDockPanel,
                               form->ProgramOptionsDockPanel, form->ProgramWebBrowserDockPanel})
    EXPECT_TRUE(tabs.contains(document)) << document->objectName().toStdString();
  EXPECT_GT(form->ProgramMessagesDockPanel->geometry().top(),
            form->ProgramWelcomeDockPanel->geometry().bottom());
  EXPECT_EQ(form->ProgramMessagesDockPanel->Caption(), "Messages");
  EXPECT_EQ(form->ProgramAboutDockPanel->ImageIndex(), 45);
  EXPECT_EQ(form->ProgramAICodGenDockPanel->ClientKind(), TDockClientKind::Tool);
  EXPECT_TRUE(MessageLines().filter("Program starts at").size() == 1);
  EXPECT_TRUE(MessageLines().filter("Program started. Elapsed time:").size() == 1);

  // The AI panels, once shown, stand on the right of the documents and messages.
  form->ProgramAIChatConvDockPanel->ShowPanel();
  SettleLayout();
  EXPECT_GT(form->ProgramAIChatConvDockPanel->geometry().left(),
            form->ProgramMessagesDockPanel->geometry().right());
  // An app's panel joins the documents.
  ASSERT_NE(AppsModule, nullptr);
  TAppModule* app = AppsModule->CreateApp(NewTempDir("app") + "index.html");
  SettleLayout();
  EXPECT_TRUE(site->tabifiedDockWidgets(form->ProgramWelcomeDockPanel).contains(app->DockPanel()));
  EXPECT_TRUE(site->OnGetCompId(app->DockPanel()).isEmpty());
  EXPECT_EQ(site->OnGetCompId(form->ProgramHelpDockPanel), "ProgramHelpDockPanel");
  EXPECT_EQ(site->OnGetComp("ProgramHelpDockPanel"), form->ProgramHelpDockPanel);
  EXPECT_EQ(site->OnGetComp("MainForm"), nullptr);
}

TEST(DesignerMainForm, TakesNoPanelOfAnotherSite) {
  auto form = ShownForm();
  TDockSite other;
  auto* stranger = new TDockPanel("Stranger");
  other.AddPanel(stranger);
  TDockingUtils::DockAsTabbedDoc(form->DockSite, stranger);
  EXPECT_FALSE(form->DockSite->Panels().contains(stranger));
  EXPECT_EQ(stranger->parentWidget(), &other);
}

TEST(DesignerMainForm, TheLayoutComesBackInTheNextWindowButTheSixPanelsThatAlwaysStartHidden) {
  {
    auto form = ShownForm();
    form->ProgramHelpDockPanel->ShowPanel();
    form->ProgramAICodGenDockPanel->ShowPanel();
    form->ProgramWelcomeDockPanel->ClosePanel();
    SettleLayout();
    EXPECT_TRUE(form->close());
  }
  ASSERT_TRUE(QFileInfo::exists(TMainForm::ProgramLayoutFilePath()));
  auto form = ShownForm();
  EXPECT_EQ(Shown(*form), QStringList({"ProgramMessagesDockPanel"}));
}

TEST(DesignerMainForm, AnUnreadableLayoutFileIsReportedAndTheDesignLayoutKept) {
  WriteFileBytes(TMainForm::ProgramLayoutFilePath(), "<DockLayout format=\"lumetra-dock");
  auto form = ShownForm();
  EXPECT_EQ(Shown(*form), QStringList({"ProgramWelcomeDockPanel", "ProgramMessagesDockPanel"}));
  EXPECT_EQ(MessageLines().filter("could not be read").size(), 1)
      << MessageLines().join("\n").toStdString();
}

TEST(DesignerMainForm, ClosingAsksTheOpenAppsFirst) {
  Tests::TScriptedMessageDlg dialogs;
  auto form = ShownForm();
  TAppModule* app = AppsModule->CreateApp(NewTempDir("app") + "index.html");
  app->SetIsModified(true);
  dialogs.Answers = {Lumetra::Shared::TMsgDlgBtn::Cancel};
  EXPECT_FALSE(form->close());
  EXPECT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_EQ(AppsModule->AppsCount(), 1);
  EXPECT_FALSE(QFileInfo::exists(TMainForm::ProgramLayoutFilePath())) << "no layout saved yet";
  dialogs.Answers = {Lumetra::Shared::TMsgDlgBtn::No};
  EXPECT_TRUE(form->close());
  EXPECT_EQ(AppsModule->AppsCount(), 0);
  EXPECT_TRUE(QFileInfo::exists(TMainForm::ProgramLayoutFilePath()));
}

// The AI pieces over the window's life: the highlighters from its creation, the tool objects and
// the chat dock in its panel from its first show; a running AI request keeps the window open
// without a word, and the close frees the tool objects.
TEST(DesignerMainForm, TheAIToolsLiveWithTheWindowAndARunningRequestKeepsItOpen) {
  Tests::TScriptedMessageDlg dialogs;
  auto config = std::make_unique<Lumetra::Shared::TProgramConfig>();
  Lumetra::Shared::ProgramConfig = config.get();
  auto form = std::make_unique<TMainForm>();
  EXPECT_NE(HighlightersModule, nullptr);
  EXPECT_EQ(Lumetra::Ai::OpenAITools, nullptr) << "made at the first show";
  form->show();
  SettleLayout();
  ASSERT_NE(Lumetra::Ai::OpenAITools, nullptr);
  ASSERT_NE(Lumetra::Ai::OllamaAITools, nullptr);
  ASSERT_NE(ProgramAIChatConvDockForm, nullptr);
  EXPECT_TRUE(form->ProgramAIChatConvDockPanel->isAncestorOf(ProgramAIChatConvDockForm));
  ASSERT_NE(ProgramAICodGenDockForm, nullptr);
  EXPECT_TRUE(form->ProgramAICodGenDockPanel->isAncestorOf(ProgramAICodGenDockForm));
  EXPECT_EQ(form->MainActionsManager->AIToolsCodGenAction->shortcut(), QKeySequence(Qt::Key_F2));
  EXPECT_EQ(form->MainActionsManager->AIToolsChatConvAction->shortcut(), QKeySequence(Qt::Key_F3));

  Lumetra::Ai::OpenAITools->ChatIsRunning = true;
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(dialogs.Asked.empty());
  EXPECT_FALSE(QFileInfo::exists(TMainForm::ProgramLayoutFilePath())) << "nothing of the close ran";
  Lumetra::Ai::OpenAITools->ChatIsRunning = false;
  EXPECT_TRUE(form->close());
  EXPECT_EQ(Lumetra::Ai::OpenAITools, nullptr);
  EXPECT_EQ(Lumetra::Ai::OllamaAITools, nullptr);
  form.reset();
  EXPECT_EQ(HighlightersModule, nullptr);
  EXPECT_EQ(ProgramAIChatConvDockForm, nullptr);
  EXPECT_EQ(ProgramAICodGenDockForm, nullptr);
  Lumetra::Shared::ProgramConfig = nullptr;
}

TEST(DesignerMainForm, TheAppCommandsFollowTheCurrentApp) {
  auto form = ShownForm();
  EXPECT_TRUE(form->MainActionsManager->OpenAction->isEnabled());
  EXPECT_FALSE(form->MainActionsManager->SaveAction->isEnabled());
  AppsModule->CreateApp(NewTempDir("app") + "index.html");
  form->MainActionsManager->CloseActionExecute();
  EXPECT_EQ(AppsModule->AppsCount(), 0);
  EXPECT_FALSE(form->MainActionsManager->CloseAction->isEnabled());
}

// With two apps open and one of them closed, a click on the other's tab makes it the current
// app: the app commands come back and act on it. A program document's tab leaves no app current.
TEST(DesignerMainForm, TheCurrentAppFollowsTheTabTheUserClicks) {
  auto form = ShownForm();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const QString folder = NewTempDir("projects");
  const QString firstPath = WriteProject(folder, "First");
  TAppModule* first = AppsModule->OpenApp(firstPath);
  TAppModule* second = AppsModule->OpenApp(WriteProject(folder, "Second"));
  SettleLayout();
  ASSERT_EQ(AppsModule->CurrentApp(), second);
  ASSERT_TRUE(form->MainActionsManager->CloseAction->isEnabled());

  form->MainActionsManager->CloseAction->trigger();
  SettleLayout();
  ASSERT_EQ(AppsModule->AppsList(), QList<TAppModule*>{first});
  const auto commandsEnabled = [&] {
    return form->MainActionsManager->SaveAction->isEnabled() &&
           form->MainActionsManager->SaveAsAction->isEnabled() &&
           form->MainActionsManager->CloseAction->isEnabled();
  };
  ASSERT_TRUE(ClickTabOf(form->DockSite, first->DockPanel()));
  EXPECT_TRUE(WaitUntil([&] { return AppsModule->CurrentApp() == first && commandsEnabled(); }))
      << "current: " << AppsModule->CurrentApp();
  QFile::remove(firstPath);
  form->MainActionsManager->SaveAction->trigger();
  EXPECT_TRUE(QFileInfo::exists(firstPath)) << "saved the first app";

  ASSERT_TRUE(ClickTabOf(form->DockSite, form->ProgramWelcomeDockPanel));
  EXPECT_TRUE(WaitUntil([&] { return !AppsModule->CurrentApp() && !commandsEnabled(); }));

  ASSERT_TRUE(ClickTabOf(form->DockSite, first->DockPanel()));
  ASSERT_TRUE(WaitUntil([&] { return AppsModule->CurrentApp() == first && commandsEnabled(); }));
  form->MainActionsManager->CloseAction->trigger();
  EXPECT_EQ(AppsModule->AppsCount(), 0);
  EXPECT_FALSE(commandsEnabled());
}

// A window record in the layout file that the designer did not write as it stands (here one
// bit of it flipped) is not handed to the window: the load says so among the messages and the
// file's zones still place the panels.
// Whether the welcome page's form has asked for its browser (the engine is not started in
// these tests, so the form waits for it with its timer).
bool WelcomeBrowserAsked() {
  const auto* timer =
      ProgramWelcomeDockForm->BrowserForm()->findChild<QTimer*>(QStringLiteral("BrowserTimer"));
  return ProgramWelcomeDockForm->BrowserForm()->Browser() || (timer && timer->isActive());
}

// Without a project on the command line the welcome page is asked for at the first show. With
// one, the project's preview goes first: the welcome page behind the project's tab waits until
// its tab is chosen, and the project stays the current app meanwhile.
TEST(DesignerMainForm, AProjectOnTheCommandLineKeepsTheWelcomePageForWhenItIsLookedAt) {
  {
    auto form = ShownForm();
    EXPECT_TRUE(WelcomeBrowserAsked());
  }
  const QString project = WriteProject(NewTempDir("projects"), "Named");
  auto form = std::make_unique<TMainForm>(QStringList{project});
  form->show();
  form->activateWindow();
  ASSERT_TRUE(WaitUntil([] { return AppsModule && AppsModule->AppsCount() == 1; }));
  SettleLayout();
  EXPECT_TRUE(form->ProgramWelcomeDockPanel->IsShowing());
  EXPECT_FALSE(WelcomeBrowserAsked());
  ASSERT_NE(AppsModule->CurrentApp(), nullptr);
  EXPECT_EQ(AppsModule->CurrentApp()->FilePath(), project);

  ASSERT_TRUE(ClickTabOf(form->DockSite, form->ProgramWelcomeDockPanel));
  EXPECT_TRUE(WaitUntil([] { return WelcomeBrowserAsked(); }));
  EXPECT_EQ(ProgramWelcomeDockForm->BrowserForm()->StartPageURL(),
            Lumetra::Shared::TProgramPaths::GetWelcomeIndexHtml());
}

TEST(DesignerMainForm, ADamagedWindowStateInTheLayoutFileIsReportedAndTheZonesApplied) {
  {
    auto form = ShownForm();
    form->ProgramWelcomeDockPanel->ClosePanel();
    SettleLayout();
    EXPECT_TRUE(form->close());
  }
  const QString path = TMainForm::ProgramLayoutFilePath();
  QByteArray text = ReadFileBytes(path);
  const qsizetype start = text.indexOf('>', text.indexOf("<State")) + 1;
  const qsizetype end = text.indexOf("</State>");
  ASSERT_GT(start, 0);
  ASSERT_GT(end, start);
  QByteArray state = QByteArray::fromBase64(text.mid(start, end - start));
  ASSERT_GT(state.size(), 12);
  state[12] = char(state[12] ^ 0x40);
  WriteFileBytes(path, text.replace(start, end - start, state.toBase64()));

  auto form = ShownForm();
  EXPECT_EQ(Shown(*form), QStringList({"ProgramMessagesDockPanel"}));
  EXPECT_EQ(MessageLines().filter("window state in the layout file").size(), 1)
      << MessageLines().join("\n").toStdString();
  EXPECT_TRUE(MessageLines().filter("could not be read").isEmpty());
}

// The designed bounds when they fit the screen's free area, else the most of them that fits.
TEST(DesignerMainFormPlace, TheDesignedFrameIsKeptWhereItFitsAndFittedWhereItDoesNot) {
  const QRect designed(20, 20, 1429, 927);  // 1427 x 903 and a frame of 1, 20, 1, 4
  struct TCase {
    const char* What;
    QRect Available;
    QRect Placed;
  };
  const TCase cases[] = {
      {"a large screen", QRect(0, 0, 1920, 1080), designed},
      {"a screen it just fits", QRect(0, 0, 1449, 947), designed},
      {"a laptop of 1366 x 768", QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 768)},
      {"one pixel too narrow", QRect(0, 0, 1448, 1080), QRect(19, 20, 1429, 927)},
      {"wide but low", QRect(0, 0, 2560, 800), QRect(20, 0, 1429, 800)},
      {"a panel at the top", QRect(0, 32, 1920, 1048), QRect(20, 32, 1429, 927)},
      {"a panel on the left", QRect(64, 0, 1856, 1080), QRect(64, 20, 1429, 927)},
      {"a laptop with a panel", QRect(0, 27, 1366, 741), QRect(0, 27, 1366, 741)},
      {"a screen to the right", QRect(1920, 0, 1366, 768), QRect(1920, 0, 1366, 768)},
      {"no screen area", QRect(), designed},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Lumetra::Designer::FitIntoArea(designed, c.Available), c.Placed) << c.What;
}

// The tests' screen is smaller than the designed window (the desktop test shows a large one).
TEST(DesignerMainFormPlace, TheWindowLiesWithinItsScreen) {
  auto form = ShownForm();
  const QRect available = form->screen()->availableGeometry();
  ASSERT_FALSE(
      available.contains(QRect(TMainForm::DesignedPosition, TMainForm::DesignedClientSize)));
  const QRect frame = form->frameGeometry();
  EXPECT_TRUE(available.contains(frame))
      << "on a screen of " << available.width() << " x " << available.height() << ": " << frame.x()
      << "," << frame.y() << " " << frame.width() << " x " << frame.height() << ", at least "
      << form->minimumSizeHint().width() << " x " << form->minimumSizeHint().height();
}

// A project that cannot be written (a script holding "]]>", which no CDATA section can carry)
// is an error the user sees; the app stays open and modified, and the window does not close
// over it.
TEST(DesignerMainForm, AProjectThatCannotBeWrittenIsShownAndKeepsTheWindowOpen) {
  Tests::TScriptedMessageDlg boxes;
  Tests::TScriptedFileDialogs files;
  auto form = ShownForm();
  TAppModule* app = AppsModule->CreateApp(NewTempDir("app") + "index.html");
  Lumetra::Shared::TProjectFileData data = app->Data();
  data.WebviewJavascript = QStringLiteral("const end = ']]>';");
  app->SetData(data);
  files.Answer = NewTempDir("projects") + "Unwritable.kvo";

  form->MainActionsManager->SaveActionExecute();
  ASSERT_EQ(boxes.Asked.size(), 1u);
  EXPECT_EQ(boxes.Asked[0].Icon, QMessageBox::Critical);
  EXPECT_TRUE(app->IsModified());
  EXPECT_FALSE(QFileInfo::exists(*files.Answer));

  // Closing: saved (Yes), the write fails, the window stays with its app.
  boxes.Asked.clear();
  boxes.Answers = {Lumetra::Shared::TMsgDlgBtn::Yes};
  EXPECT_FALSE(form->close());
  EXPECT_EQ(AppsModule->AppsCount(), 1);
  EXPECT_TRUE(app->IsModified());
  EXPECT_EQ(boxes.Asked.size(), 2u) << "the question, then the error";
}

// The program options open from their command in their panel, and the Save command stores them
// while they show and no app is current: the file is written, the notice shows and the welcome
// page is loaded anew. Behind another tab they are not what Save saves.
TEST(DesignerMainForm, SaveStoresTheProgramOptionsWhileTheyShow) {
  auto config = std::make_unique<Lumetra::Shared::TProgramConfig>();
  Lumetra::Shared::ProgramConfig = config.get();
  auto form = ShownForm();
  ASSERT_NE(ProgramOptionsDockForm, nullptr);
  EXPECT_TRUE(form->ProgramOptionsDockPanel->isAncestorOf(ProgramOptionsDockForm));
  EXPECT_FALSE(form->MainActionsManager->SaveAction->isEnabled());

  form->MainActionsManager->ProgramOptionsAction->trigger();
  SettleLayout();
  EXPECT_TRUE(form->ProgramOptionsDockPanel->isVisible());
  EXPECT_EQ(ProgramOptionsDockForm->PageControl->currentIndex(), 0);
  EXPECT_TRUE(form->MainActionsManager->SaveAction->isEnabled());
  ProgramOptionsDockForm->ShowHintsCheckBox->setChecked(false);
  ProgramWelcomeDockForm->BrowserForm()->SetStartPageURL("about:blank");
  form->MainActionsManager->SaveAction->trigger();
  EXPECT_FALSE(Lumetra::Shared::TProgramConfig().GUI->ShowHints) << "written to the file";
  EXPECT_TRUE(ProgramOptionsDockForm->OptionsSavedPanel->isVisible());
  EXPECT_EQ(
      ProgramWelcomeDockForm->BrowserForm()->StartPageURL(),
      TProgramDocsDockForm::FileAddress(Lumetra::Shared::TProgramPaths::GetWelcomeIndexHtml()));

  ASSERT_TRUE(ClickTabOf(form->DockSite, form->ProgramWelcomeDockPanel));
  EXPECT_TRUE(WaitUntil([&] { return !form->MainActionsManager->SaveAction->isEnabled(); }));
  ProgramOptionsDockForm->ShowHintsCheckBox->setChecked(true);
  form->MainActionsManager->SaveActionExecute();
  EXPECT_FALSE(Lumetra::Shared::TProgramConfig().GUI->ShowHints) << "not saved from behind";
  form.reset();
  EXPECT_EQ(ProgramOptionsDockForm, nullptr);
  Lumetra::Shared::ProgramConfig = nullptr;
}

// A configuration that cannot be written: the error is shown and the cursor comes back.
TEST(DesignerMainForm, AFailedSaveOfTheProgramOptionsIsShownAndGivesTheCursorBack) {
  Lumetra::Tests::TRecordingMessageDialogs dialogs;
  auto config = std::make_unique<Lumetra::Shared::TProgramConfig>();
  Lumetra::Shared::ProgramConfig = config.get();
  ASSERT_TRUE(QDir().mkpath(Lumetra::Shared::TProgramConfig::GetConfigFilePath()));
  auto form = ShownForm();
  form->MainActionsManager->ProgramOptionsAction->trigger();
  SettleLayout();
  ASSERT_TRUE(form->MainActionsManager->SaveAction->isEnabled());
  form->MainActionsManager->SaveAction->trigger();
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(dialogs.Shown[0].Kind, Lumetra::Platform::TMessageKind::Error);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(ProgramOptionsDockForm->OptionsSavedPanel->isVisible());
  form.reset();
  Lumetra::Shared::ProgramConfig = nullptr;
}

// The app options are opened by their command only for an app with a project file; Save then
// stores them into the app and writes the project with them, and an app whose options are
// closed is saved without them.
TEST(DesignerMainForm, SaveStoresTheAppOptionsWhileTheyAreOpen) {
  auto config = std::make_unique<Lumetra::Shared::TProgramConfig>();
  Lumetra::Shared::ProgramConfig = config.get();
  auto form = ShownForm();
  AppsModule->CreateApp(NewTempDir("new") + "index.html");
  EXPECT_FALSE(form->MainActionsManager->AppOptionsAction->isEnabled())
      << "a new app has no project file yet";

  const QString path = WriteProject(NewTempDir("app"), "Demo");
  TAppModule* app = AppsModule->OpenApp(path);
  ASSERT_EQ(AppsModule->CurrentApp(), app);
  form->MainActionsManager->AppOptionsActionExecute();
  SettleLayout();
  TAppOptionsDockForm* options = app->AppOptionsDockForm();
  ASSERT_TRUE(app->DockForm()->AppOptionsDockPanel()->IsShowing());
  EXPECT_EQ(options->PageControl->currentIndex(), 0);
  ASSERT_EQ(options->AppNameEdit->text(), "Demo");

  options->AppNameEdit->setText("Renamed");
  form->MainActionsManager->SaveAction->trigger();
  EXPECT_EQ(app->AppName(), "Renamed");
  EXPECT_FALSE(app->IsModified()) << "saved again after the options were stored";
  Lumetra::Shared::TProjectFile codec;
  Lumetra::Shared::TProjectFileData saved;
  ASSERT_TRUE(codec.LoadFromFile(path, saved)) << codec.ErrorText().toStdString();
  EXPECT_EQ(saved.AppName, "Renamed");

  ASSERT_TRUE(app->DockForm()->AppOptionsDockPanel()->ClosePanel());
  options->AppNameEdit->setText("Closed");
  form->MainActionsManager->SaveAction->trigger();
  ASSERT_TRUE(codec.LoadFromFile(path, saved));
  EXPECT_EQ(saved.AppName, "Renamed") << "closed options are not stored";
  form.reset();
  Lumetra::Shared::ProgramConfig = nullptr;
}

// The app options' link to the signing tools shows the program options at that page, the tree
// focused and its node selected.
TEST(DesignerMainForm, TheAppOptionsLinkShowsTheProgramOptionsAtTheSigningTools) {
  auto config = std::make_unique<Lumetra::Shared::TProgramConfig>();
  Lumetra::Shared::ProgramConfig = config.get();
  auto form = ShownForm();
  TAppModule* app = AppsModule->OpenApp(WriteProject(NewTempDir("app"), "Demo"));
  form->MainActionsManager->AppOptionsActionExecute();
  SettleLayout();
  emit app->AppOptionsDockForm()->ManageSigningToolsRequested();
  SettleLayout();
  EXPECT_TRUE(form->ProgramOptionsDockPanel->isVisible());
  EXPECT_EQ(ProgramOptionsDockForm->TreeView->currentItem(),
            ProgramOptionsDockForm->NodeAt(TProgramOptionsDockForm::SigningToolsPosition));
  EXPECT_EQ(ProgramOptionsDockForm->PageControl->currentIndex(),
            TProgramOptionsDockForm::SigningToolsPage);
  EXPECT_TRUE(form->MainActionsManager->SaveAction->isEnabled())
      << "no app is current, the options show";
  form.reset();
  Lumetra::Shared::ProgramConfig = nullptr;
}

}  // namespace
