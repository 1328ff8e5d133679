// The zone tree without a dock site: the arrangement a laid-out site reports from the places of
// its panels (nested splits and their sizes, tabs and the selected one, hidden and floating
// panels, the document area), the arrangement of a site never laid out, renaming, and the tab
// a tabs zone brings to the front.
#include <gtest/gtest.h>

#include <QMap>
#include <ostream>
#include <string>
#include <vector>

#include "designer/docking/DockZoneTree.h"

namespace Lumetra::Designer {

// Failures show trees as text: H(...) and V(...) splits, T[...] tabs (S[...] the document
// area, "*" the selected tab), a panel by its name, "-" hidden, "^" collapsed, ":n" its size.
void PrintTo(const TDockZone& Zone, std::ostream* Out) {
  // A panel prints its name, then "-" if hidden, then "^" if collapsed, so a hidden collapsed
  // panel reads "A-^". Sizes are added last for every kind of zone.
  if (Zone.Kind == TDockZoneKind::Panel) {
    *Out << Zone.Panel.toStdString() << (Zone.Visible ? "" : "-") << (Zone.AutoHide ? "^" : "");
  } else {
    // Only a tabs zone uses brackets and marks a selected tab. A tabs zone that is the document
    // area opens with "S[" instead of "T[".
    const bool tabs = Zone.Kind == TDockZoneKind::Tabs;
    *Out << (tabs ? (Zone.IsSpace ? "S[" : "T[")
                  : (Zone.Kind == TDockZoneKind::Horizontal ? "H(" : "V("));
    // Children print recursively in their stored order, separated by single spaces, so the text
    // follows the tree's order exactly.
    for (size_t i = 0; i < Zone.Zones.size(); ++i) {
      if (i > 0) *Out << ' ';
      // The mark goes where the index equals ActiveTab. A negative or out-of-range ActiveTab
      // therefore prints no "*" at all.
      if (tabs && static_cast<int>(i) == Zone.ActiveTab) *Out << '*';
      PrintTo(Zone.Zones[i], Out);
    }
    *Out << (tabs ? "]" : ")");
    // A split that is the document area has no bracket form of its own, so it is tagged with
    // "(space)" after its closing parenthesis.
    if (!tabs && Zone.IsSpace) *Out << "(space)";
  }
  // A size of 0 means unsized and prints nothing. For example, Shown("A", 300) prints "A:300" and
  // Shown("A") prints "A".
  if (Zone.Size != 0) *Out << ':' << Zone.Size;
}

}  // namespace Lumetra::Designer

namespace {

using namespace Lumetra::Designer;
using TPlace = TDockZoneTree::TPlace;

// Shown and Hidden differ only in the visible flag. Leaving Size at 0 gives an unsized panel zone.
TDockZone Shown(const char* Name, int Size = 0) { return TDockZone::OfPanel(Name, true, Size); }
TDockZone Hidden(const char* Name, int Size = 0) { return TDockZone::OfPanel(Name, false, Size); }
// Horizontal and Vertical take their children by value and move them into the split, so braced
// lists of helper calls nest directly.
TDockZone Horizontal(std::vector<TDockZone> Zones, int Size = 0) {
  return TDockZone::Of(TDockZoneKind::Horizontal, std::move(Zones), Size);
}
TDockZone Vertical(std::vector<TDockZone> Zones, int Size = 0) {
  return TDockZone::Of(TDockZoneKind::Vertical, std::move(Zones), Size);
}
// Tabs selects the first tab unless told otherwise. The tests also pass out-of-range and negative
// indices through it unchanged.
TDockZone Tabs(std::vector<TDockZone> Zones, int Active = 0, int Size = 0) {
  TDockZone zone = TDockZone::Of(TDockZoneKind::Tabs, std::move(Zones), Size);
  zone.ActiveTab = Active;
  return zone;
}
// Space is built through Tabs so that its selected tab and size apply the same way. It differs
// only by IsSpace.
TDockZone Space(std::vector<TDockZone> Zones, int Active = 0, int Size = 0) {
  TDockZone zone = Tabs(std::move(Zones), Active, Size);
  zone.IsSpace = true;
  return zone;
}

// PrintToString finds the PrintTo above, so failure messages show trees in the bracket notation
// rather than as raw bytes.
std::string Text(const TDockZone& Zone) { return ::testing::PrintToString(Zone); }

TEST(DockZoneTreeOfPlaces, CutsThePlacesIntoNestedSplitsAndKeepsTabsHiddenPanelsAndTheArea) {
  // Places are rectangles that each hold one or more panels. Unplaced are the hidden and floating
  // panels. Anchor names the panel of the document area, or is empty if there is none.
  struct TCase {
    const char* What;
    std::vector<TPlace> Places;
    std::vector<TDockZone> Unplaced;
    QString Anchor;
    TDockZone Expected;
  };
  // Each rect reads x, y, width, height, as the expected sizes show. In "a column of two beside a
  // third", the line x=600 crosses no rect, so A and M (widths 600) split from T (300). Within the
  // left part, y=400 separates A (height 400) from M (300). In "one across the top", A spans the
  // full width, so the first cut is at y=300, and the output order follows position, not the order
  // of the list. The pinwheel admits no straight cut, so its places stay flat, in input order and
  // unsized.
  const TCase cases[] = {
      {"nothing placed, nothing hidden", {}, {}, {}, Horizontal({})},
      {"one panel alone is still a split",
       {{.Rect = {0, 0, 900, 700}, .Members = {Shown("A")}}},
       {},
       {},
       Horizontal({Shown("A")})},
      {"side by side, each sized by its width",
       {{.Rect = {0, 0, 300, 700}, .Members = {Shown("A")}},
        {.Rect = {300, 0, 600, 700}, .Members = {Shown("B")}}},
       {},
       {},
       Horizontal({Shown("A", 300), Shown("B", 600)})},
      {"a column of two beside a third",
       {{.Rect = {0, 0, 600, 400}, .Members = {Shown("A")}},
        {.Rect = {600, 0, 300, 700}, .Members = {Shown("T")}},
        {.Rect = {0, 400, 600, 300}, .Members = {Shown("M")}}},
       {},
       {},
       Horizontal({Vertical({Shown("A", 400), Shown("M", 300)}, 600), Shown("T", 300)})},
      {"one across the top over two side by side",
       {{.Rect = {450, 300, 450, 400}, .Members = {Shown("C")}},
        {.Rect = {0, 0, 900, 300}, .Members = {Shown("A")}},
        {.Rect = {0, 300, 450, 400}, .Members = {Shown("B")}}},
       {},
       {},
       Vertical({Shown("A", 300), Horizontal({Shown("B", 450), Shown("C", 450)}, 400)})},
      {"a group of tabs keeps its selected tab and its hidden tabs",
       {{.Rect = {0, 0, 900, 700}, .Members = {Shown("A"), Shown("B"), Hidden("C")}, .Current = 1}},
       {},
       {},
       Horizontal({Tabs({Shown("A"), Shown("B"), Hidden("C")}, 1)})},
      {"the document area of one panel stays a tabs zone",
       {{.Rect = {0, 0, 600, 700}, .Members = {Shown("W")}, .IsSpace = true},
        {.Rect = {600, 0, 300, 700}, .Members = {Shown("M")}}},
       {},
       QString("W"),
       Horizontal({Space({Shown("W")}, 0, 600), Shown("M", 300)})},
      {"hidden and floating panels come last, in their order",
       {{.Rect = {0, 0, 900, 700}, .Members = {Shown("A")}}},
       {Hidden("H"), Shown("F")},
       {},
       Horizontal({Shown("A"), Hidden("H"), Shown("F")})},
      {"the area's panel without a place keeps the area",
       {{.Rect = {0, 0, 900, 700}, .Members = {Shown("M")}}},
       {Hidden("X"), Hidden("W")},
       QString("W"),
       Horizontal({Shown("M"), Hidden("X"), Space({Hidden("W")})})},
      {"with nothing placed the area is kept too",
       {},
       {Hidden("W"), Hidden("M")},
       QString("W"),
       Horizontal({Space({Hidden("W")}), Hidden("M")})},
      // Four places around a fifth, each overlapping two others in both directions.
      {"places no cut separates stand side by side, unsized",
       {{.Rect = {0, 0, 20, 10}, .Members = {Shown("N")}},
        {.Rect = {20, 0, 10, 20}, .Members = {Shown("E")}},
        {.Rect = {10, 20, 20, 10}, .Members = {Shown("S")}},
        {.Rect = {0, 10, 10, 20}, .Members = {Shown("W")}},
        {.Rect = {10, 10, 10, 10}, .Members = {Shown("C")}}},
       {},
       {},
       Horizontal({Shown("N"), Shown("E"), Shown("S"), Shown("W"), Shown("C")})},
  };
  // SCOPED_TRACE attaches the case's description to any failure inside this iteration.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case builds its tree from scratch, so no case depends on another.
    const TDockZone tree = TDockZoneTree::OfPlaces(c.Places, c.Unplaced, c.Anchor);
    EXPECT_EQ(tree, c.Expected) << Text(tree);
  }
}

TEST(DockZoneTreeOfApplied, TheAppliedTreeWithThePanelsStatesAndThePanelsItDoesNotName) {
  // A collapsed panel is a shown panel with AutoHide set. It is built apart because the helpers
  // have no flag for it.
  TDockZone collapsed = Shown("B");
  collapsed.AutoHide = true;
  struct TCase {
    const char* What;
    TDockZone Applied;
    std::vector<TDockZone> Panels;
    TDockZone Expected;
  };
  // Visibility and collapse come from the site's panels, matched by name, while sizes and
  // ActiveTab come from the applied tree. In the first case, B goes from hidden to collapsed and C
  // keeps its size of 200. Panels the tree does not name are appended in the site's order, and a
  // non-split root is wrapped in a horizontal split, as traced by "a root that is no split becomes
  // one".
  const TCase cases[] = {
      {"states follow the panels, sizes and the selected tab stay",
       Horizontal({Tabs({Shown("A"), Hidden("B")}, 1, 400), Shown("C", 200)}),
       {Hidden("A"), collapsed, Shown("C")},
       Horizontal({Tabs({Hidden("A"), collapsed}, 1, 400), Shown("C", 200)})},
      {"panels the tree does not name follow it, in the site's order",
       Horizontal({Shown("A")}),
       {Hidden("X"), Shown("A"), Shown("Y")},
       Horizontal({Shown("A"), Hidden("X"), Shown("Y")})},
      {"a zone whose panel has gone keeps its own state",
       Horizontal({Shown("A"), Hidden("Gone")}),
       {Hidden("A")},
       Horizontal({Hidden("A"), Hidden("Gone")})},
      {"a root that is no split becomes one",
       Space({Shown("A"), Shown("B")}, 1),
       {Shown("A"), Shown("B"), Hidden("C")},
       Horizontal({Space({Shown("A"), Shown("B")}, 1), Hidden("C")})},
      {"a root without panels becomes a horizontal split",
       Vertical({Tabs({})}),
       {Shown("A")},
       Horizontal({Tabs({}), Shown("A")})},
      // A site that never applied a tree holds the empty panel zone, which names no panel and
      // is left out when the tree is renamed for a file.
      {"nothing applied", TDockZone(), {Shown("A")}, Horizontal({TDockZone(), Shown("A")})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Panels is the site's current list, which may hold more or fewer panels than the tree names.
    const TDockZone tree = TDockZoneTree::OfApplied(c.Applied, c.Panels);
    EXPECT_EQ(tree, c.Expected) << Text(tree);
  }
}

TEST(DockZoneTreeRenamed, PanelsWithoutANameAndZonesLeftEmptyGoAndTheSelectedTabFollows) {
  // QMap::value returns an empty QString for a missing key, so X and Y map to empty names. Those
  // panels are dropped from the renamed tree.
  const QMap<QString, QString> names{{"A", "a"}, {"B", "b"}, {"C", "c"}, {"M", "m"}};
  const auto rename = [&names](const QString& Name) { return names.value(Name); };
  struct TCase {
    const char* What;
    TDockZone Tree;
    std::optional<TDockZone> Expected;
  };
  // ActiveTab follows its panel. In "a tab before the selected one goes", X is removed, so index 2
  // (B) becomes index 1. If the selected tab itself is removed, the first tab is selected. A split
  // whose panels are all removed goes too. When nothing survives, the result is nullopt rather
  // than an empty split.
  const TCase cases[] = {
      {"every panel renamed, sizes and marks kept",
       Horizontal({Space({Shown("A"), Hidden("B")}, 1, 300), Shown("M", 200)}),
       Horizontal({Space({Shown("a"), Hidden("b")}, 1, 300), Shown("m", 200)})},
      {"a tab before the selected one goes", Tabs({Shown("X"), Shown("A"), Shown("B")}, 2),
       Tabs({Shown("a"), Shown("b")}, 1)},
      {"the selected tab goes: the first is selected",
       Tabs({Shown("A"), Shown("X"), Shown("B")}, 1), Tabs({Shown("a"), Shown("b")}, 0)},
      {"a split left empty goes",
       Horizontal({Vertical({Shown("X"), Shown("Y")}, 300), Shown("A", 200)}),
       Horizontal({Shown("a", 200)})},
      {"nothing named is nothing", Horizontal({Tabs({Shown("X")})}), std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::optional<TDockZone> tree = TDockZoneTree::Renamed(c.Tree, rename);
    // A missing tree is printed as "none", so a nullopt result is still readable in the failure
    // message.
    EXPECT_EQ(tree, c.Expected) << (tree ? Text(*tree) : "none");
  }
}

TEST(DockZoneTreeShownTab, TheSelectedTabOrTheFirstShownOne) {
  struct TCase {
    const char* What;
    TDockZone Tabs;
    QString Expected;  // empty: none
  };
  // The selected tab counts only if it is in range and shown. Otherwise the first shown tab is
  // used, as with C for a hidden selection, B for index 5, and A for index -1. If no tab is shown,
  // there is no result.
  const TCase cases[] = {
      {"the selected tab is shown", Tabs({Shown("A"), Shown("B")}, 1), "B"},
      {"the selected tab is hidden", Tabs({Hidden("A"), Hidden("B"), Shown("C")}, 1), "C"},
      {"the selected tab is beyond the tabs", Tabs({Hidden("A"), Shown("B")}, 5), "B"},
      {"the selected tab is negative", Tabs({Shown("A"), Shown("B")}, -1), "A"},
      {"no tab is shown", Tabs({Hidden("A"), Hidden("B")}, 0), ""},
      {"no tabs at all", Tabs({}), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // ShownTab answers with a pointer, and null becomes the empty name that the cases use for
    // none.
    const TDockZone* shown = TDockZoneTree::ShownTab(c.Tabs);
    EXPECT_EQ(shown ? shown->Panel : QString(), c.Expected);
  }
}

}  // namespace
