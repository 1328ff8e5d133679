// The dock site: documents docked as tabs of the document area, the refusal of other sites'
// panels, the layout file (round trip, unnamed panels, damaged files) and the user layouts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <memory>

#include "designer/docking/DockPanel.h"
#include "designer/docking/DockSite.h"
#include "designer/docking/DockingTestSupport.h"
#include "designer/docking/DockingUtils.h"
#include "shared/ProgramPaths.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::SettleLayout;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::WriteFileBytes;

namespace {

// The layout file `Text` without the window's own record, so that the zone tree alone decides.
QByteArray WithoutState(QByteArray Text) {
  // Removes the whole record element: the length runs from "<State" to the end of "</State>",
  // whose 8 characters are added. For "<a><State x>QQ</State></a>" the record starts at 3 and
  // "</State>" at 14, so 14 + 8 - 3 = 19 bytes go and "<a></a>" is left. A file without "<State"
  // comes back unchanged.
  const qsizetype state = Text.indexOf("<State");
  if (state >= 0) Text.remove(state, Text.indexOf("</State>") + 8 - state);
  return Text;
}

// The window's own record in the layout file `Text`.
QByteArray StateOf(const QByteArray& Text) {
  // The search for '>' starts at "<State", so attributes of the opening tag, such as the digest,
  // are skipped and only the Base64 text up to "</State>" is decoded. The file must carry a
  // record.
  const qsizetype start = Text.indexOf('>', Text.indexOf("<State")) + 1;
  return QByteArray::fromBase64(Text.mid(start, Text.indexOf("</State>") - start));
}

// The layout file `Text` with its record replaced by `State`, vouched for by `Digest` (none:
// no digest).
QByteArray WithState(QByteArray Text, const QByteArray& State, const QByteArray& Digest) {
  // Cuts the old record out with the same span as WithoutState and puts the new one at the same
  // offset, so the rest of the file stays as the site wrote it. The file must carry a record.
  const qsizetype state = Text.indexOf("<State");
  Text.remove(state, Text.indexOf("</State>") + 8 - state);
  // An empty `Digest` drops the attribute altogether, so a case can stand for a record with no
  // digest rather than one with an empty digest.
  const QByteArray digest = Digest.isEmpty() ? QByteArray() : " sha256=\"" + Digest + "\"";
  // The record goes in Base64-encoded, the form StateOf decodes.
  return Text.insert(state, "<State" + digest + ">" + State.toBase64() + "</State>");
}

// The digest as lowercase hex text, the form the site's sha256 attribute is compared against after
// a save.
QByteArray Sha256(const QByteArray& Bytes) {
  return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
}

// A site like the designer's: documents Help (hidden), About (hidden) and Welcome (shown,
// selected) as tabs of the document area, Messages below them, Tool on the right (hidden).
struct TSiteFixture {
  // Show false leaves the site unshown and unsettled, for a test that saves a site never on
  // screen.
  explicit TSiteFixture(bool Show = true) {
    for (const char* name : {"Help", "About", "Welcome", "Messages", "Tool"}) {
      // The name given here is the object name that Shown() reports and Panel() looks up through
      // FindPanel.
      auto* panel = new TDockPanel(QString::fromLatin1(name));
      panel->SetCaption(QString::fromLatin1(name));
      new QLabel(QString::fromLatin1(name), panel->Content());
      // Only Help, About and Welcome are documents; Messages and Tool keep the default kind, so
      // the docking tests can tell the document area from the panel below it.
      if (QString::fromLatin1(name) != "Messages" && QString::fromLatin1(name) != "Tool")
        panel->SetClientKind(TDockClientKind::Document);
      Site.AddPanel(panel);
    }
    TDockZone documents =
        TDockZone::Of(TDockZoneKind::Tabs,
                      {TDockZone::OfPanel("Help", false), TDockZone::OfPanel("About", false),
                       TDockZone::OfPanel("Welcome", true)},
                      400);
    // Index 2 is Welcome, the third child, so Welcome is the selected tab.
    documents.ActiveTab = 2;
    // IsSpace marks these tabs as the document area; a saved file writes it as space="true".
    documents.IsSpace = true;
    // Sizes: the documents take 400 and Messages 150 within a column of 600; Tool takes 200.
    TDockZone left = TDockZone::Of(TDockZoneKind::Vertical,
                                   {documents, TDockZone::OfPanel("Messages", true, 150)}, 600);
    // The design layout must be set before it is applied; it is also what a failed load leaves in
    // place, showing only Welcome and Messages.
    Site.SetDesignLayout(
        {TDockZone::Of(TDockZoneKind::Horizontal, {left, TDockZone::OfPanel("Tool", false, 200)})});
    Site.resize(900, 700);
    Site.ApplyDesignLayout();
    if (Show) {
      Site.show();
      // Settling after show lets the geometry and tab bar checks see the finished layout.
      Settle();
    }
  }

  TDockPanel* Panel(const char* Name) const { return Site.FindPanel(QString::fromLatin1(Name)); }

  void Settle() { SettleLayout(); }

  // Whether the site's layout was written to, or read and applied from, `Path`; the reason
  // when not.
  ::testing::AssertionResult Save(const QString& Path) const {
    QString error;
    if (Site.SaveToFile(Path, error)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error.toStdString();
  }
  ::testing::AssertionResult Load(const QString& Path) {
    QString error;
    const bool loaded = Site.LoadFromFile(Path, error);
    // Settles whether or not the load worked, so a test can check the shown panels after either
    // outcome.
    Settle();
    if (loaded) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error.toStdString();
  }

  // The selected tab of the tab bar showing `Panel`; none when it is not a tab.
  TDockPanel* SelectedTabWith(TDockPanel* Panel) const {
    // Only the site's direct tab bars are searched, the ones QMainWindow makes for tabified dock
    // widgets; hidden ones are passed over so a bar not on screen does not answer.
    for (QTabBar* bar : Site.findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
      if (!bar->isVisible()) continue;
      // Each tab's data holds its dock widget's address as a quintptr; the panel is converted to
      // QDockWidget* first so the compared address is that of its QDockWidget part, the same one
      // the selected tab's data is turned back from.
      for (int i = 0; i < bar->count(); ++i)
        if (bar->tabData(i).value<quintptr>() ==
            reinterpret_cast<quintptr>(static_cast<QDockWidget*>(Panel)))
          return static_cast<TDockPanel*>(
              reinterpret_cast<QDockWidget*>(bar->tabData(bar->currentIndex()).value<quintptr>()));
    }
    return nullptr;
  }

  bool SameTabs(TDockPanel* A, TDockPanel* B) const {
    // tabifiedDockWidgets lists the other members of a panel's tab group; asking from both sides
    // gives the same answer whichever panel is passed first.
    return Site.tabifiedDockWidgets(A).contains(B) || Site.tabifiedDockWidgets(B).contains(A);
  }

  // Which of the site's panels are shown, by name.
  QStringList Shown() const {
    // The list follows the order of Site.Panels(); the expected lists below follow the fixture's
    // order of adding, not the order of showing.
    QStringList shown;
    for (TDockPanel* panel : Site.Panels())
      if (panel->IsShowing()) shown << panel->objectName();
    return shown;
  }

  TDockSite Site;
};

TEST(DockAsTabbedDoc, JoinsTheDocumentAreaAsTheSelectedTab) {
  // Help, About and Tool are hidden by the design layout, which leaves these two.
  TSiteFixture f;
  EXPECT_EQ(f.Shown(), QStringList({"Welcome", "Messages"}));

  // An unnamed panel of document kind, not yet in the site.
  auto* document = new TDockPanel;
  document->SetClientKind(TDockClientKind::Document);
  new QLabel("Doc", document->Content());
  // DockAsTabbedDoc adds the panel to the site, shows it and makes it the selected tab of
  // Welcome's group, not of Messages.
  TDockingUtils::DockAsTabbedDoc(&f.Site, document);
  f.Settle();
  EXPECT_TRUE(f.Site.Panels().contains(document));
  EXPECT_TRUE(document->IsShowing());
  EXPECT_TRUE(f.SameTabs(document, f.Panel("Welcome")));
  EXPECT_FALSE(f.SameTabs(document, f.Panel("Messages")));
  EXPECT_EQ(f.SelectedTabWith(document), document);

  // Already a tab: it stays in the area and becomes the selected one again.
  f.Panel("Welcome")->raise();
  // Raising Welcome selects its tab; the assert ensures the second call has a selection to win
  // back.
  f.Settle();
  ASSERT_EQ(f.SelectedTabWith(document), f.Panel("Welcome"));
  TDockingUtils::DockAsTabbedDoc(&f.Site, document);
  f.Settle();
  EXPECT_TRUE(f.SameTabs(document, f.Panel("Welcome")));
  EXPECT_EQ(f.SelectedTabWith(document), document);

  // A hidden document of the area shown again the same way.
  TDockingUtils::DockAsTabbedDoc(&f.Site, f.Panel("Help"));
  // Help was a hidden member of the area from the start: it comes back in the same group and
  // selected.
  f.Settle();
  EXPECT_TRUE(f.Panel("Help")->IsShowing());
  EXPECT_TRUE(f.SameTabs(f.Panel("Help"), f.Panel("Welcome")));
  EXPECT_EQ(f.SelectedTabWith(f.Panel("Help")), f.Panel("Help"));
}

TEST(DockAsTabbedDoc, AnAreaReducedToOnePanelOrToNoneShownStillTakesDocuments) {
  TSiteFixture f;
  // Every document but Welcome has gone: Welcome alone is the area.
  auto* first = new TDockPanel;
  // This panel has no document kind set, yet it still joins Welcome's tabs.
  TDockingUtils::DockAsTabbedDoc(&f.Site, first);
  f.Settle();
  EXPECT_TRUE(f.SameTabs(first, f.Panel("Welcome")));

  // All documents closed: the area is where they were.
  first->ClosePanel();
  f.Panel("Welcome")->ClosePanel();
  // With both shown documents closed and Help and About hidden, no panel of the area is on screen.
  f.Settle();
  auto* second = new TDockPanel;
  TDockingUtils::DockAsTabbedDoc(&f.Site, second);
  f.Settle();
  EXPECT_TRUE(second->IsShowing());
  EXPECT_FALSE(f.SameTabs(second, f.Panel("Messages")));
  // Placement is checked by geometry: the new panel sits above Messages, where the documents were,
  // and not in Messages' tab group.
  EXPECT_LT(second->geometry().top(), f.Panel("Messages")->geometry().top())
      << "the document area lies above the messages";
}

TEST(DockAsTabbedDoc, WithoutADocumentAreaThePanelIsShownWhereItIs) {
  // A site with no design layout and so no document area.
  TDockSite site;
  auto* tool = new TDockPanel("Tool");
  site.AddPanel(tool);
  site.show();
  auto* document = new TDockPanel;
  // DockAsTab answers false yet still adds the panel; DockAsTabbedDoc then falls back to showing
  // it.
  EXPECT_FALSE(site.DockAsTab(document));
  EXPECT_TRUE(site.Panels().contains(document)) << "it is the site's, only not tabbed";
  TDockingUtils::DockAsTabbedDoc(&site, document);
  EXPECT_TRUE(document->IsShowing());
}

TEST(DockSiteRefusal, ASiteTakesOnlyThePanelsItsOwnerAccepts) {
  TSiteFixture program;
  TDockSite app;
  auto* index = new TDockPanel("Index");
  // The owner answers yes only for `index`; every other panel is refused.
  app.OnGetSiteInfo = [index](TDockPanel* Client) { return Client == index; };
  app.AddPanel(index);
  EXPECT_EQ(app.Panels(), QList<TDockPanel*>{index});

  // Another site's panel, added or docked as a document: nothing changes on either side.
  TDockPanel* messages = program.Panel("Messages");
  // Each of the three calls is refused: the panel keeps its parent, its place in the program
  // site's list and its left dock area.
  app.AddPanel(messages);
  EXPECT_FALSE(app.DockAsTab(messages));
  TDockingUtils::DockAsTabbedDoc(&app, messages);
  EXPECT_EQ(app.Panels(), QList<TDockPanel*>{index});
  EXPECT_EQ(messages->parentWidget(), &program.Site);
  EXPECT_TRUE(program.Site.Panels().contains(messages));
  EXPECT_EQ(program.Site.dockWidgetArea(messages), Qt::LeftDockWidgetArea);

  // Without an owner's answer a site takes panels that are free or already its children.
  TDockSite plain;
  // Tool is a child of the program site and `plain` has no OnGetSiteInfo, so it is refused.
  plain.AddPanel(program.Panel("Tool"));
  EXPECT_TRUE(plain.Panels().isEmpty());
}

// A caption is shown as written, whatever marks it carries: docked as a tab, the tab reads it
// (and its tip repeats it); floating, the panel's window is titled with it.
TEST(DockPanelCaption, ShowsAsWrittenDockedAndFloating) {
  TSiteFixture f;
  // Each mark means something to Qt elsewhere: & marks a mnemonic in tab text, [*] is the
  // placeholder a window title shows only while modified, and the tags could be read as rich text.
  // setWindowModified(true) puts the placeholder into play.
  const QString caption = QStringLiteral("Tom & Jerry [*] <b>R&D</b>");
  auto* document = new TDockPanel("Doc");
  document->SetClientKind(TDockClientKind::Document);
  document->SetCaption(caption);
  document->setWindowModified(true);
  new QLabel("Doc", document->Content());
  TDockingUtils::DockAsTabbedDoc(&f.Site, document);
  f.Settle();
  EXPECT_EQ(document->Caption(), caption);

  // What the panel's tab reads, and whether its tip repeats it.
  const auto tabReading = [&]() -> std::string {
    // Finds the visible tab whose data holds the document's address, as SelectedTabWith does, and
    // returns its shown text through ShownText; "(no tab)" makes a missing tab fail the comparison
    // with a readable value.
    for (QTabBar* bar : f.Site.findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
      for (int i = 0; i < bar->count(); ++i)
        if (bar->isVisible() &&
            bar->tabData(i).value<quintptr>() ==
                reinterpret_cast<quintptr>(static_cast<QDockWidget*>(document))) {
          // A failed expectation here is recorded without leaving the lambda.
          EXPECT_EQ(bar->tabToolTip(i), bar->tabText(i));
          return Lumetra::Tests::ShownText(*bar, i).toStdString();
        }
    return "(no tab)";
  };
  EXPECT_EQ(tabReading(), caption.toStdString());

  // The floating window's handle exists only once it has been created, hence the settle and the
  // assert before its title is read.
  document->setFloating(true);
  f.Settle();
  ASSERT_NE(document->windowHandle(), nullptr);
  EXPECT_EQ(document->windowHandle()->title().toStdString(), caption.toStdString());
  // Docked back from floating, the caption and the tab's text must still match what was written.
  TDockingUtils::DockAsTabbedDoc(&f.Site, document);
  f.Settle();
  EXPECT_EQ(document->Caption(), caption);
  EXPECT_EQ(tabReading(), caption.toStdString());
}

TEST(DockPanelClose, CloseQueryMayKeepThePanelAndOnCloseRunsAfterHiding) {
  TSiteFixture f;
  TDockPanel* welcome = f.Panel("Welcome");
  bool allow = false;
  int closed = 0;
  // The query decides through its by-reference flag; `allow` starts false so the first two closes
  // are refused.
  welcome->OnCloseQuery = [&](bool& CanClose) { CanClose = allow; };
  // OnClose finds the panel already hidden, so it runs after hiding, not before.
  welcome->OnClose = [&] {
    EXPECT_FALSE(welcome->IsShowing());
    ++closed;
  };
  EXPECT_FALSE(welcome->ClosePanel());
  EXPECT_TRUE(welcome->IsShowing());
  // The header's close button closes the widget the same way.
  EXPECT_FALSE(welcome->close());
  EXPECT_EQ(closed, 0);
  allow = true;
  // Once allowed, close() hides the panel and runs OnClose once.
  EXPECT_TRUE(welcome->close());
  EXPECT_EQ(closed, 1);
  // ShowPanel and HidePanel bypass both handlers, so the count stays at 1.
  welcome->ShowPanel();
  welcome->HidePanel();
  EXPECT_EQ(closed, 1) << "hiding asks nothing and runs no close handler";
}

TEST(DockPanelEnter, FocusMovingIntoThePanelFromOutside) {
  TSiteFixture f;
  // Focus events reach widgets only in the active window, so the site is activated before focus is
  // moved.
  f.Site.activateWindow();
  auto* welcomeEdit = new QLabel("x", f.Panel("Welcome")->Content());
  // Labels take no focus by default; StrongFocus makes the three of them focus targets.
  welcomeEdit->setFocusPolicy(Qt::StrongFocus);
  auto* second = new QLabel("y", f.Panel("Welcome")->Content());
  second->setFocusPolicy(Qt::StrongFocus);
  auto* outside = new QLabel("z", f.Panel("Messages")->Content());
  outside->setFocusPolicy(Qt::StrongFocus);
  f.Settle();
  int entered = 0;
  f.Panel("Welcome")->OnEnter = [&] { ++entered; };
  // Focus first goes to the label in Messages, so the move to Welcome's label comes from another
  // panel and counts once.
  outside->setFocus();
  welcomeEdit->setFocus();
  EXPECT_EQ(entered, 1);
  second->setFocus();
  EXPECT_EQ(entered, 1) << "moving within the panel is no enter";
}

TEST(DockSiteUndockLock, LockedPanelsCannotFloat) {
  TSiteFixture f;
  // The lock applies to the panels already in the site and to any added later; clearing it gives
  // floating back to those too.
  f.Site.SetUndockLocked(true);
  for (TDockPanel* panel : f.Site.Panels())
    EXPECT_FALSE(panel->features().testFlag(QDockWidget::DockWidgetFloatable));
  auto* later = new TDockPanel("Later");
  f.Site.AddPanel(later);
  EXPECT_FALSE(later->features().testFlag(QDockWidget::DockWidgetFloatable));
  f.Site.SetUndockLocked(false);
  EXPECT_TRUE(later->features().testFlag(QDockWidget::DockWidgetFloatable));
}

TEST(DockSiteLayoutFile, ARoundTripInAFreshSiteKeepsVisibilityTabsAndTheSelectedTab) {
  const QString path = NewTempDir("layout") + "/Layout.xml";
  {
    // Help and Tool shown, Messages hidden and Welcome raised: each differs from the design layout
    // a fresh site starts with, so the load must bring every change.
    TSiteFixture f;
    f.Panel("Help")->ShowPanel();
    f.Panel("Tool")->ShowPanel();
    f.Panel("Messages")->HidePanel();
    f.Panel("Welcome")->raise();
    f.Settle();
    ASSERT_TRUE(f.Save(path));
  }
  TSiteFixture f;
  // Loaded into a second, fresh site with the design layout applied.
  ASSERT_TRUE(f.Load(path));
  EXPECT_EQ(f.Shown(), QStringList({"Help", "Welcome", "Tool"}));
  EXPECT_TRUE(f.SameTabs(f.Panel("Help"), f.Panel("Welcome")));
  EXPECT_FALSE(f.SameTabs(f.Panel("Tool"), f.Panel("Welcome")));
  // Welcome was raised last before saving, so it stays selected though Help was shown as well.
  EXPECT_EQ(f.SelectedTabWith(f.Panel("Help")), f.Panel("Welcome"));
  EXPECT_GT(f.Panel("Tool")->geometry().left(), f.Panel("Welcome")->geometry().right());

  // The zone tree is what the file says, readable by anyone.
  const TDockLayout layout = f.Site.CurrentLayout();
  EXPECT_EQ(layout.Root.Kind, TDockZoneKind::Horizontal);
  const QByteArray text = ReadFileBytes(path);
  EXPECT_TRUE(text.contains("kind=\"tabs\"")) << text.toStdString();
  EXPECT_TRUE(text.contains("space=\"true\""));
  // The attributes are matched as the site writes them, id before visible.
  EXPECT_TRUE(text.contains("id=\"Messages\" visible=\"false\""));

  // Documents still join the area after a load.
  auto* document = new TDockPanel;
  // The loaded tabs zone is still the document area.
  TDockingUtils::DockAsTabbedDoc(&f.Site, document);
  f.Settle();
  EXPECT_TRUE(f.SameTabs(document, f.Panel("Welcome")));
}

TEST(DockSiteLayoutFile, TheZoneTreeAloneRestoresTheArrangement) {
  const QString path = NewTempDir("layout") + "/Layout.xml";
  {
    TSiteFixture f;
    f.Panel("About")->ShowPanel();
    f.Panel("Tool")->ShowPanel();
    f.Settle();
    ASSERT_TRUE(f.Save(path));
  }
  const QByteArray text = ReadFileBytes(path);
  ASSERT_TRUE(text.contains("<State "));
  // The window record is cut out, so only the zone tree is left to place the panels.
  WriteFileBytes(path, WithoutState(text));

  TSiteFixture f;
  ASSERT_TRUE(f.Load(path));
  EXPECT_EQ(f.Shown(), QStringList({"About", "Welcome", "Messages", "Tool"}));
  EXPECT_TRUE(f.SameTabs(f.Panel("About"), f.Panel("Welcome")));
  // About, shown before saving, is the selected tab after the load: the zones carry the selection
  // as well as visibility and order.
  EXPECT_EQ(f.SelectedTabWith(f.Panel("Welcome")), f.Panel("About"));
  EXPECT_GT(f.Panel("Messages")->geometry().top(), f.Panel("Welcome")->geometry().bottom());
  EXPECT_GT(f.Panel("Tool")->geometry().left(), f.Panel("Messages")->geometry().right());
}

TEST(DockSiteLayoutFile, PanelsWithoutAnIdentifierAreNeitherWrittenNorBroughtBack) {
  const QString path = NewTempDir("layout") + "/Layout.xml";
  {
    TSiteFixture f;
    // Ids are object names; the unnamed panel has an empty one and so is left out of the file.
    f.Site.OnGetCompId = [](QObject* Component) { return Component->objectName(); };
    auto* app = new TDockPanel;
    TDockingUtils::DockAsTabbedDoc(&f.Site, app);
    f.Settle();
    ASSERT_TRUE(f.Save(path));
  }
  TSiteFixture f;
  // On load, ids are turned back into panels by name.
  f.Site.OnGetComp = [&f](const QString& Id) -> QObject* { return f.Site.FindPanel(Id); };
  // An app open in the new run is not the one of the file.
  auto* app = new TDockPanel;
  f.Site.AddPanel(app);
  ASSERT_TRUE(f.Load(path));
  // The unnamed panel gets no place from the file and stays hidden.
  EXPECT_FALSE(app->IsShowing());
  EXPECT_EQ(f.Shown(), QStringList({"Welcome", "Messages"}));
}

TEST(DockSiteLayoutFile, AFileThatCannotBeUsedLeavesTheDesignLayout) {
  const QString folder = NewTempDir("layouts");
  // A fresh site with Tool shown, saved to its own folder: the bytes every damaged variant below
  // is derived from.
  const QByteArray good = [] {
    TSiteFixture f;
    f.Panel("Tool")->ShowPanel();
    const QString path = NewTempDir("good") + "/Layout.xml";
    QString error;
    EXPECT_TRUE(f.Site.SaveToFile(path, error));
    return ReadFileBytes(path);
  }();
  ASSERT_TRUE(good.contains("id=\"Tool\""));
  // Every panel id is renamed, so no zone names a panel of the site.
  QByteArray nothing = good;
  for (const char* name : {"Help", "About", "Welcome", "Messages", "Tool"})
    nothing.replace(QByteArray("id=\"") + name + "\"", QByteArray("id=\"Gone") + name + "\"");
  QByteArray negative = good;
  // Every size="0" becomes a negative size.
  negative.replace("size=\"0\"", "size=\"-40\"");
  QByteArray allHidden = good;
  // Every visible panel is written as hidden.
  allHidden.replace("visible=\"true\"", "visible=\"false\"");

  struct TCase {
    const char* What;
    QByteArray Bytes;
    // Exists false writes no file at all, unlike the empty case, which writes a file with no
    // bytes.
    bool Exists = true;
  };
  // The garbage bytes are built with an explicit length so those after the embedded zero bytes are
  // kept; the truncated file is the first half of the good one, the foreign one is well-formed XML
  // of another shape, and the rest alter the good file in a single way each.
  const TCase cases[] = {
      {"missing", {}, false},
      {"empty", {}},
      {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 16)},
      {"truncated", good.left(good.size() / 2)},
      {"foreign format",
       "<?xml version=\"1.0\"?><siteList><site><zone kind=\"tabs\"/></site>"
       "</siteList>"},
      {"newer version", QByteArray(good).replace("version=\"1\"", "version=\"9\"")},
      {"unknown zone kind", QByteArray(good).replace("kind=\"tabs\"", "kind=\"grid\"")},
      {"names nothing of this site", nothing},
      {"negative size", negative},
      {"shows nothing", allHidden},
  };
  // Each case gets a fresh site, so one failed load cannot leave traces for the next; the file is
  // named after the case.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const QString path = folder + "/" + QString::fromLatin1(c.What) + ".xml";
    if (c.Exists) WriteFileBytes(path, c.Bytes);
    TSiteFixture f;
    QString error;
    // A failed load must give a reason and leave the design layout, with Welcome and Messages
    // shown only.
    EXPECT_FALSE(f.Site.LoadFromFile(path, error));
    EXPECT_FALSE(error.isEmpty());
    f.Settle();
    EXPECT_EQ(f.Shown(), QStringList({"Welcome", "Messages"})) << error.toStdString();
  }

  // Sizes of zero mean "what the site gives"; a zone naming nothing is passed over.
  QByteArray partly = QByteArray(good).replace("id=\"About\"", "id=\"NoSuchPanel\"");
  // Sets every size attribute's value to 0. From the 's' of size=", its 6 characters are skipped
  // to find the closing quote: size="150" at 10 has its closing quote at 19, and the 10 bytes
  // 10..19 become size="0". The next search starts one past `at`, inside the shorter text.
  for (qsizetype at = partly.indexOf("size=\""); at >= 0; at = partly.indexOf("size=\"", at + 1)) {
    const qsizetype end = partly.indexOf('"', at + 6);
    partly.replace(at, end - at + 1, "size=\"0\"");
  }
  const QString path = folder + "/partly.xml";
  // Without the record the zones alone place the panels, which is what makes the zero sizes
  // matter.
  WriteFileBytes(path, WithoutState(partly));
  TSiteFixture f;
  EXPECT_TRUE(f.Load(path));
  // About's zone names nothing and is passed over; the rest still load.
  EXPECT_EQ(f.Shown(), QStringList({"Welcome", "Messages", "Tool"}));
  for (TDockPanel* panel : f.Site.Panels()) {
    if (!panel->IsShowing()) continue;
    // Zero sizes still give every shown panel a nonzero area.
    EXPECT_GT(panel->width() * panel->height(), 0) << panel->objectName().toStdString();
  }
}

// The toolkit reads a window record without checking it whole, and a damaged one makes it
// read out of bounds: only the record the site wrote itself, as its digest shows, is handed to
// it. Any other is left out and the load says why, while the zones still place the panels.
TEST(DockSiteLayoutFile, AWindowStateTheSiteDidNotWriteIsLeftOutAndTheZonesStillCount) {
  const QString folder = NewTempDir("layouts");
  const QString ownPath = folder + "/own.xml";
  {
    TSiteFixture f;
    f.Panel("About")->ShowPanel();
    f.Panel("Tool")->ShowPanel();
    f.Settle();
    ASSERT_TRUE(f.Save(ownPath));
  }
  const QByteArray own = ReadFileBytes(ownPath);
  const QByteArray state = StateOf(own);
  // Enough bytes for the cut, header and flip cases below.
  ASSERT_GT(state.size(), 16);
  // The site writes the digest of the decoded record, not of its Base64 text.
  ASSERT_TRUE(own.contains("sha256=\"" + Sha256(state) + "\"")) << own.toStdString();
  {
    TSiteFixture f;
    QString error;
    // Pre-filled so that an empty result proves LoadFromFile clears the problem text on a clean
    // load.
    QString problem = "stale";
    ASSERT_TRUE(f.Site.LoadFromFile(ownPath, error, &problem)) << error.toStdString();
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
  }

  struct TCase {
    std::string What;
    QByteArray State;
    QByteArray Digest;
  };
  std::vector<TCase> cases;
  const QByteArray ownDigest = Sha256(state);
  // Genuine bytes without a digest are still left out: the digest, not the content, decides.
  cases.push_back({"the site's own without its digest", state, {}});
  // Cut in half but still carrying the whole record's digest, which no longer matches.
  cases.push_back({"cut in half", state.left(state.size() / 2), ownDigest});
  cases.push_back({"cut after its header", state.left(9), {}});
  QByteArray random(state.size(), '\0');
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  QRandomGenerator generator(20261216);
  for (char& byte : random) byte = char(generator.bounded(256));
  cases.push_back({"random bytes", random, ownDigest});
  // The record's version and first marker, then counts no window holds.
  QByteArray huge = state.left(9);
  // The 9 bytes of the record followed by 64 four-byte groups: 265 bytes in all.
  for (int i = 0; i < 64; ++i) huge += QByteArray("\x7f\xff\xff\xff", 4);
  cases.push_back({"a valid header with huge counts", huge, ownDigest});
  cases.push_back({"a valid header with huge counts and no digest", huge, {}});
  // About 40 positions spread over the record: the step is a fortieth of its size, at least 1.
  // With 400 bytes, positions 0, 10, ..., 390 give 40 cases.
  for (qsizetype at = 0; at < state.size(); at += std::max<qsizetype>(1, state.size() / 40)) {
    QByteArray flipped = state;
    // The flipped bit cycles with the position (at % 8); odd positions keep the now mismatching
    // digest, even ones carry none.
    flipped[at] = char(flipped[at] ^ (1 << (at % 8)));
    cases.push_back(
        {"a bit flipped at " + std::to_string(at), flipped, at % 2 ? ownDigest : QByteArray()});
  }

  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const QString path = folder + "/hostile.xml";
    // Each case writes the saved file with only its record replaced.
    WriteFileBytes(path, WithState(own, c.State, c.Digest));
    TSiteFixture f;
    QString error;
    QString problem;
    // The load itself succeeds; the refused record shows only in `problem`.
    EXPECT_TRUE(f.Site.LoadFromFile(path, error, &problem)) << error.toStdString();
    EXPECT_FALSE(problem.isEmpty());
    f.Settle();
    // The zones place the panels as saved: About tabbed with Welcome and Tool to the right of
    // Messages.
    EXPECT_EQ(f.Shown(), QStringList({"About", "Welcome", "Messages", "Tool"}));
    EXPECT_TRUE(f.SameTabs(f.Panel("About"), f.Panel("Welcome")));
    EXPECT_GT(f.Panel("Tool")->geometry().left(), f.Panel("Messages")->geometry().right());
  }

  // A record that is not Base64 is left out the same way.
  QByteArray notBase64 = own;
  const qsizetype start = notBase64.indexOf('>', notBase64.indexOf("<State")) + 1;
  // Characters outside the Base64 alphabet go in at the start of the record's text.
  notBase64.insert(start, "*%!");
  WriteFileBytes(folder + "/text.xml", notBase64);
  TSiteFixture f;
  QString error;
  QString problem;
  EXPECT_TRUE(f.Site.LoadFromFile(folder + "/text.xml", error, &problem)) << error.toStdString();
  EXPECT_FALSE(problem.isEmpty());
  f.Settle();
  EXPECT_EQ(f.Shown(), QStringList({"About", "Welcome", "Messages", "Tool"}));
}

TEST(DockSiteLayoutFile, SavingReplacesTheFileWhole) {
  const QString path = NewTempDir("layout") + "/Layout.xml";
  // A stale file is already in place.
  WriteFileBytes(path, "old");
  TSiteFixture f;
  QString error;
  ASSERT_TRUE(f.Site.SaveToFile(path, error)) << error.toStdString();
  EXPECT_TRUE(ReadFileBytes(path).startsWith("<?xml"));
  // Only the layout file is in the folder: nothing is left beside it after the save.
  EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"Layout.xml"});
  // A save into a folder that does not exist fails and says why.
  EXPECT_FALSE(f.Site.SaveToFile(NewTempDir("gone") + "/no/such/folder/Layout.xml", error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(DockSiteLayoutFile, ASiteNeverShownSavesWhatWasAppliedWithThePanelsStates) {
  const QString path = NewTempDir("layout") + "/Layout.xml";
  {
    // Never shown or settled: what gets saved is the applied design layout with About's shown
    // state.
    TSiteFixture f(false);
    f.Panel("About")->ShowPanel();
    ASSERT_TRUE(f.Save(path));
  }
  TSiteFixture f;
  ASSERT_TRUE(f.Load(path));
  EXPECT_EQ(f.Shown(), QStringList({"About", "Welcome", "Messages"}));
  EXPECT_TRUE(f.SameTabs(f.Panel("About"), f.Panel("Welcome")));
}

TEST(DockingUserLayouts, NamedLayoutsInTheLayoutsFolderWithoutTheSession) {
  // Pre-filled so the empty result proves GetUserLayouts replaces the list rather than adding to
  // it; the layouts folder must hold no layouts when the test starts.
  QStringList list{"stale"};
  TDockingUtils::GetUserLayouts(list);
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(TDockingUtils::UserLayoutsCount(), 0);
  EXPECT_FALSE(TDockingUtils::UserSessionLayoutExists());

  const QString folder = Lumetra::Shared::TProgramPaths::GetAppDataLayoutsDir();
  // The folder path ends in a separator, so a name only gets ".xml" appended.
  EXPECT_EQ(TDockingUtils::UserLayoutPath("Work"), folder + "Work.xml");
  // Only Work.xml and session.xml count: Session.xml is the session layout and is kept out of the
  // list, the lowercase session.xml is not taken for it, Notes.txt and Big.XML lack the exact
  // lowercase ".xml" ending, and the Folder.xml made next is a folder.
  for (const char* file : {"Work.xml", "Session.xml", "session.xml", "Notes.txt", "Big.XML"})
    WriteFileBytes(folder + file, "x");
  QDir(folder).mkpath("Folder.xml");
  TDockingUtils::GetUserLayouts(list);
  EXPECT_EQ(list, QStringList({"Work", "session"}));
  EXPECT_EQ(TDockingUtils::UserLayoutsCount(), 2);
  EXPECT_TRUE(TDockingUtils::UserSessionLayoutExists());
  // The session layout lives in the same folder as Session.xml.
  EXPECT_EQ(TDockingUtils::UserSessionLayoutPath(), folder + "Session.xml");
  EXPECT_TRUE(TDockingUtils::UserLayoutExists("Work"));
  // A name counts only with a ".xml" file, so Notes, present only as a .txt file, is not a layout.
  EXPECT_FALSE(TDockingUtils::UserLayoutExists("Notes"));
}

}  // namespace
