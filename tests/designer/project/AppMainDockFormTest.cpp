// The app's dock host: its own site with the Index and Options panels, which takes no other
// panel, restores its design layout and knows only its own components in layout files.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "designer/docking/DockPanel.h"
#include "designer/docking/DockSite.h"
#include "designer/docking/DockingTestSupport.h"
#include "designer/docking/DockingUtils.h"
#include "designer/project/AppMainDockForm.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::SettleLayout;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;

namespace {

// Shows the form at 800 by 600 and lets the layout settle before any check, so that sizes and
// visibility are read from a laid-out host; each test builds its own form, so no state carries
// between tests.
struct THostFixture {
  THostFixture() {
    Form.resize(800, 600);
    Form.show();
    SettleLayout();
  }
  TDockPanel* Index() const { return Form.AppIndexDockPanel(); }
  TDockPanel* Options() const { return Form.AppOptionsDockPanel(); }
  TAppMainDockForm Form;
};

// In the first state, Index cannot be closed but Options can; the site holds exactly these two
// panels, in that order, and no app module is attached yet.
TEST(AppMainDockForm, StartsWithIndexShownAndOptionsHiddenAsTabsOfOneZone) {
  THostFixture f;
  EXPECT_EQ(f.Index()->Caption(), "Index");
  EXPECT_EQ(f.Options()->Caption(), "Options");
  EXPECT_FALSE(f.Index()->features().testFlag(QDockWidget::DockWidgetClosable));
  EXPECT_TRUE(f.Options()->features().testFlag(QDockWidget::DockWidgetClosable));
  EXPECT_EQ(f.Form.DockSite()->Panels(), (QList<TDockPanel*>{f.Index(), f.Options()}));
  EXPECT_TRUE(f.Index()->IsShowing());
  EXPECT_FALSE(f.Options()->IsShowing());
  // Index's size equals the whole site's size because the hidden Options takes no room.
  EXPECT_EQ(f.Index()->geometry().size(), f.Form.DockSite()->size()) << "Index fills the host";
  EXPECT_EQ(f.Form.AppModuleRef(), nullptr);
  EXPECT_FALSE(f.Form.DockingAppPanel());
}

TEST(AppMainDockForm, ApplyDesignLayoutShowsAndSelectsIndexAndHidesOptions) {
  THostFixture f;
  // The user shows the options beside the preview, then the app restores its layout.
  TDockingUtils::DockAsTabbedDoc(f.Form.DockSite(), f.Options());
  // Splitting puts Options beside Index, so both are visible; hiding Index next means
  // ApplyDesignLayout has to undo all three changes.
  f.Form.DockSite()->splitDockWidget(f.Index(), f.Options(), Qt::Horizontal);
  f.Index()->HidePanel();
  SettleLayout();
  ASSERT_TRUE(f.Options()->IsShowing());
  // ApplyDesignLayout brings back Index, hides Options and gives Index the whole site again,
  // whatever arrangement the user made.
  f.Form.ApplyDesignLayout();
  SettleLayout();
  EXPECT_TRUE(f.Index()->IsShowing());
  EXPECT_FALSE(f.Options()->IsShowing());
  EXPECT_EQ(f.Index()->geometry().size(), f.Form.DockSite()->size());

  // Options shown again joins Index as a tab and is selected.
  TDockingUtils::DockAsTabbedDoc(f.Form.DockSite(), f.Options());
  SettleLayout();
  // This confirms Options really sits as a tab of Index, so the next ApplyDesignLayout is tested
  // on the tabbed arrangement as well.
  EXPECT_TRUE(f.Form.DockSite()->tabifiedDockWidgets(f.Index()).contains(f.Options()));
  f.Form.ApplyDesignLayout();
  SettleLayout();
  EXPECT_FALSE(f.Options()->IsShowing());
}

// Two kinds of foreign panel are tried, one from a plain program site and one from another app's
// host. Neither AddPanel nor DockAsTabbedDoc may take them into this site.
TEST(AppMainDockForm, APanelOfAnotherSiteCannotBeDockedAmongTheAppsPanels) {
  TDockSite program;
  auto* messages = new TDockPanel("ProgramMessagesDockPanel");
  program.AddPanel(messages);
  THostFixture other;  // another app's host
  THostFixture f;
  for (TDockPanel* foreign : {messages, other.Index()}) {
    SCOPED_TRACE(foreign->objectName().toStdString());
    f.Form.DockSite()->AddPanel(foreign);
    TDockingUtils::DockAsTabbedDoc(f.Form.DockSite(), foreign);
    // The panel list stays exactly Index and Options, and the foreign panel gets no new parent in
    // this site.
    EXPECT_EQ(f.Form.DockSite()->Panels(), (QList<TDockPanel*>{f.Index(), f.Options()}));
    EXPECT_NE(foreign->parentWidget(), f.Form.DockSite());
  }
  // The foreign panels stay with their own sites after both attempts.
  EXPECT_EQ(messages->parentWidget(), &program);
  EXPECT_TRUE(other.Form.DockSite()->Panels().contains(other.Index()));
}

TEST(AppMainDockForm, FloatingWindowsBelongToTheAppOnlyWhileItsPanelIsDragged) {
  THostFixture f;
  TDockingUtils::DockAsTabbedDoc(f.Form.DockSite(), f.Options());
  SettleLayout();
  // The callback is set from the start but answers false while no panel of the app is being
  // dragged.
  ASSERT_TRUE(f.Form.DockSite()->OnAttachFloatingSite);
  EXPECT_FALSE(f.Form.DockSite()->OnAttachFloatingSite());
  // A press on the header starts a drag, the release ends it.
  const QPoint header(f.Options()->width() / 2, 4);
  // A press four pixels into the middle of the panel's header counts as the start of a drag, so
  // DockingAppPanel and the callback both turn true.
  QTest::mousePress(f.Options(), Qt::LeftButton, {}, header);
  EXPECT_TRUE(f.Form.DockingAppPanel());
  EXPECT_TRUE(f.Form.DockSite()->OnAttachFloatingSite());
  QSignalSpy floated(f.Form.DockSite(), &TDockSite::PanelFloated);
  f.Options()->setFloating(true);
  ASSERT_EQ(floated.count(), 1);
  // The signal's second argument is true when the panel has become floating.
  EXPECT_TRUE(floated.at(0).at(1).toBool());
  QTest::mouseRelease(f.Options(), Qt::LeftButton, {}, header);
  EXPECT_FALSE(f.Form.DockingAppPanel());
}

// OnGetCompId names only this form's panels and gives an empty name for a panel of another site.
// OnGetComp returns null for unknown or empty names, so a layout file cannot reach a foreign
// component.
TEST(AppMainDockForm, LayoutFilesKnowOnlyTheFormsOwnComponents) {
  THostFixture f;
  const auto& site = *f.Form.DockSite();
  EXPECT_EQ(site.OnGetCompId(f.Index()), "AppIndexDockPanel");
  TDockSite elsewhere;
  auto* stranger = new TDockPanel("Stranger");
  elsewhere.AddPanel(stranger);
  EXPECT_TRUE(site.OnGetCompId(stranger).isEmpty());
  EXPECT_EQ(site.OnGetComp("AppOptionsDockPanel"), f.Options());
  EXPECT_EQ(site.OnGetComp("Stranger"), nullptr);
  EXPECT_EQ(site.OnGetComp(""), nullptr);

  TDockingUtils::DockAsTabbedDoc(f.Form.DockSite(), f.Options());
  SettleLayout();
  const QString path = NewTempDir("layout") + "/App.xml";
  QString error;
  ASSERT_TRUE(site.SaveToFile(path, error)) << error.toStdString();
  // The saved layout records Options under its component name as visible.
  EXPECT_TRUE(ReadFileBytes(path).contains("id=\"AppOptionsDockPanel\" visible=\"true\""));
  // The fresh host starts with Options hidden, so Options showing as a tab of Index proves the
  // file was loaded and applied.
  THostFixture fresh;
  ASSERT_TRUE(fresh.Form.DockSite()->LoadFromFile(path, error)) << error.toStdString();
  SettleLayout();
  EXPECT_TRUE(fresh.Options()->IsShowing());
  EXPECT_TRUE(fresh.Form.DockSite()->tabifiedDockWidgets(fresh.Options()).contains(fresh.Index()));
}

}  // namespace
