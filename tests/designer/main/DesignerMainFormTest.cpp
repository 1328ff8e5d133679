// The designer's main window: its panels in the design layout, the site's rules for panels and
// layout identifiers, the layout carried from one window to the next, and its close.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidgetItemIterator>

#include "designer/DesignerTestServices.h"
#include "designer/docking/DockPanel.h"
#include "designer/docking/DockSite.h"
#include "designer/docking/DockingTestSupport.h"
#include "designer/docking/DockingUtils.h"
#include "designer/main/MainForm.h"
#include "designer/main/ProgramMessagesDockForm.h"
#include "designer/project/AppModule.h"
#include "designer/project/AppsModule.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::SettleLayout;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::WriteFileBytes;

namespace {

QStringList Shown(const TMainForm& Form) {
  QStringList shown;
  for (TDockPanel* panel : Form.ProgramPanels())
    if (panel->IsShowing()) shown << panel->objectName();
  return shown;
}

QStringList MessageLines() {
  QStringList lines;
  for (QTreeWidgetItemIterator it(ProgramMessagesDockForm->MessagesTreeView); *it; ++it)
    lines << (*it)->text(0);
  return lines;
}

std::unique_ptr<TMainForm> ShownForm() {
  auto form = std::make_unique<TMainForm>();
  form->show();
  SettleLayout();
  return form;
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

TEST(DesignerMainForm, TheAppCommandsFollowTheCurrentApp) {
  auto form = ShownForm();
  EXPECT_TRUE(form->OpenAppAction->isEnabled());
  EXPECT_FALSE(form->SaveAppAction->isEnabled());
  AppsModule->CreateApp(NewTempDir("app") + "index.html");
  form->CloseAppActionExecute();
  EXPECT_EQ(AppsModule->AppsCount(), 0);
  EXPECT_FALSE(form->CloseAppAction->isEnabled());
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

  form->SaveAppActionExecute();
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

}  // namespace
