/*
 * Converts a site's zone trees between the forms the site needs, working only on zones and
 * rectangles. A laid-out site reports its places, and OfPlaces nests them into splits by
 * repeatedly cutting them into runs that do not overlap along one axis, then appends the panels
 * that have no place. A site never laid out instead reuses its last applied tree, which OfApplied
 * refreshes with each panel's states. Renamed maps panel keys from one naming to another, and the
 * walkers read trees in pre-order.
 */
#include "designer/docking/DockZoneTree.h"

#include <QSet>
#include <algorithm>
#include <utility>

namespace Lumetra::Designer {

namespace {

using TPlace = TDockZoneTree::TPlace;
using TRun = std::vector<const TPlace*>;

// Collects a zone before its children; the template yields both const and mutable leaf pointers
// from one walk.
template <typename TZone>
void CollectLeaves(TZone& Zone, std::vector<TZone*>& Leaves) {
  if (Zone.Kind == TDockZoneKind::Panel) Leaves.push_back(&Zone);
  for (TZone& child : Zone.Zones) CollectLeaves(child, Leaves);
}

// `Zone` as the root of an arrangement: a split, so that more zones can follow it.
TDockZone SplitRoot(TDockZone Zone) {
  if (TDockZoneTree::IsSplit(Zone.Kind)) return Zone;
  return TDockZone::Of(TDockZoneKind::Horizontal, {std::move(Zone)});
}

TDockZone PlaceZone(const TPlace& Place) {
  // A lone tab stays a bare panel zone, but the document area is always a tabs zone, even with one
  // member, so FindSpace can still find it.
  if (Place.Members.size() == 1 && !Place.IsSpace) return Place.Members.front();
  TDockZone zone = TDockZone::Of(TDockZoneKind::Tabs, Place.Members);
  zone.ActiveTab = Place.Current;
  zone.IsSpace = Place.IsSpace;
  return zone;
}

// Cuts `Places` into runs that lie wholly left of (or above) one another.
std::vector<TRun> Cut(TRun Places, Qt::Orientation Orientation) {
  const bool across = Orientation == Qt::Horizontal;
  std::sort(Places.begin(), Places.end(), [across](const TPlace* A, const TPlace* B) {
    return across ? A->Rect.left() < B->Rect.left() : A->Rect.top() < B->Rect.top();
  });
  std::vector<TRun> runs;
  // `end` is the furthest right (or bottom) edge of the current run. QRect::right() is
  // left+width-1, so a place at left 0 and width 100 ends at 99, and a neighbour at left 100
  // starts a new run.
  int end = 0;
  for (const TPlace* place : Places) {
    const int begin = across ? place->Rect.left() : place->Rect.top();
    const int stop = across ? place->Rect.right() : place->Rect.bottom();
    if (runs.empty() || begin > end) {
      runs.emplace_back();
      end = stop;
    } else {
      end = std::max(end, stop);
    }
    runs.back().push_back(place);
  }
  return runs;
}

int Extent(const TRun& Run, Qt::Orientation Orientation) {
  QRect bounds;
  for (const TPlace* place : Run) bounds |= place->Rect;
  return Orientation == Qt::Horizontal ? bounds.width() : bounds.height();
}

// A window's dock layout is made of nested splits, so its places can always be cut apart into
// the zone tree that holds them; places that cannot be cut stand side by side.
TDockZone ZoneOfPlaces(const TRun& Places) {
  if (Places.size() == 1) return PlaceZone(*Places.front());
  // Horizontal is tried first, so places that separate both ways become columns before rows.
  for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
    const std::vector<TRun> runs = Cut(Places, orientation);
    if (runs.size() < 2) continue;
    TDockZone zone = TDockZone::Of(
        orientation == Qt::Horizontal ? TDockZoneKind::Horizontal : TDockZoneKind::Vertical, {});
    for (const TRun& run : runs) {
      TDockZone child = ZoneOfPlaces(run);
      // The size is the width or height of the rectangle bounding the run, in the site's pixels,
      // which the site later passes to resizeDocks.
      child.Size = Extent(run, orientation);
      zone.Zones.push_back(std::move(child));
    }
    return zone;
  }
  TDockZone zone = TDockZone::Of(TDockZoneKind::Horizontal, {});
  for (const TPlace* place : Places) zone.Zones.push_back(PlaceZone(*place));
  return zone;
}

// The document area made of the one panel zone `Panel`.
TDockZone SpaceOf(const TDockZone& Panel) {
  TDockZone tabs = TDockZone::Of(TDockZoneKind::Tabs, {Panel});
  tabs.IsSpace = true;
  return tabs;
}

}  // namespace

bool TDockZoneTree::IsSplit(TDockZoneKind Kind) {
  return Kind == TDockZoneKind::Horizontal || Kind == TDockZoneKind::Vertical;
}

const TDockZone* TDockZoneTree::FirstLeaf(const TDockZone& Zone) {
  if (Zone.Kind == TDockZoneKind::Panel) return &Zone;
  return Zone.Zones.empty() ? nullptr : FirstLeaf(Zone.Zones.front());
}

std::vector<const TDockZone*> TDockZoneTree::Leaves(const TDockZone& Zone) {
  std::vector<const TDockZone*> leaves;
  CollectLeaves(Zone, leaves);
  return leaves;
}

std::vector<TDockZone*> TDockZoneTree::Leaves(TDockZone& Zone) {
  std::vector<TDockZone*> leaves;
  CollectLeaves(Zone, leaves);
  return leaves;
}

const TDockZone* TDockZoneTree::FindSpace(const TDockZone& Zone) {
  if (Zone.IsSpace) return &Zone;
  for (const TDockZone& child : Zone.Zones)
    if (const TDockZone* space = FindSpace(child)) return space;
  return nullptr;
}

bool TDockZoneTree::AnyVisible(const TDockZone& Zone) {
  if (Zone.Kind == TDockZoneKind::Panel) return Zone.Visible;
  return std::any_of(Zone.Zones.begin(), Zone.Zones.end(), AnyVisible);
}

const TDockZone* TDockZoneTree::ShownTab(const TDockZone& Tabs) {
  const std::vector<const TDockZone*> tabs = Leaves(Tabs);
  // ActiveTab indexes the leaves of the tabs zone, not its direct children. For example, with
  // ActiveTab 1 and leaves a (shown) and b (hidden), b is skipped and a is returned.
  if (Tabs.ActiveTab >= 0 && Tabs.ActiveTab < static_cast<int>(tabs.size()) &&
      tabs[Tabs.ActiveTab]->Visible)
    return tabs[Tabs.ActiveTab];
  for (const TDockZone* tab : tabs)
    if (tab->Visible) return tab;
  return nullptr;
}

std::optional<TDockZone> TDockZoneTree::Renamed(
    const TDockZone& Zone, const std::function<QString(const QString&)>& Rename) {
  TDockZone result = Zone;
  if (Zone.Kind == TDockZoneKind::Panel) {
    result.Panel = Rename(Zone.Panel);
    if (result.Panel.isEmpty()) return std::nullopt;
    return result;
  }
  result.Zones.clear();
  // ActiveTab follows its panel: with children a, b and c, ActiveTab 2, and b dropped, c ends up
  // at index 1. If the active child is itself dropped, the first kept child is selected.
  result.ActiveTab = 0;
  for (size_t i = 0; i < Zone.Zones.size(); ++i) {
    std::optional<TDockZone> child = Renamed(Zone.Zones[i], Rename);
    if (!child) continue;
    if (static_cast<int>(i) == Zone.ActiveTab)
      result.ActiveTab = static_cast<int>(result.Zones.size());
    result.Zones.push_back(std::move(*child));
  }
  if (result.Zones.empty()) return std::nullopt;
  return result;
}

TDockZone TDockZoneTree::OfPlaces(const std::vector<TPlace>& Places,
                                  const std::vector<TDockZone>& Unplaced, const QString& Anchor) {
  TDockZone root = TDockZone::Of(TDockZoneKind::Horizontal, {});
  if (!Places.empty()) {
    TRun all;
    for (const TPlace& place : Places) all.push_back(&place);
    root = SplitRoot(ZoneOfPlaces(all));
  }
  for (const TDockZone& panel : Unplaced) {
    // Only the anchor's zone is wrapped by SpaceOf, and only while the tree holds no document
    // area.
    const bool keepsSpace = !Anchor.isEmpty() && panel.Panel == Anchor && !FindSpace(root);
    root.Zones.push_back(keepsSpace ? SpaceOf(panel) : panel);
  }
  return root;
}

TDockZone TDockZoneTree::OfApplied(const TDockZone& Applied, const std::vector<TDockZone>& Panels) {
  TDockZone root = Applied;
  const std::vector<TDockZone*> leaves = Leaves(root);
  QSet<QString> named;
  for (TDockZone* leaf : leaves) {
    // Every name in the tree counts as named, even when its panel is missing from Panels; such a
    // leaf keeps its applied Visible and AutoHide.
    named.insert(leaf->Panel);
    const auto panel = std::find_if(Panels.begin(), Panels.end(), [leaf](const TDockZone& Panel) {
      return Panel.Panel == leaf->Panel;
    });
    if (panel == Panels.end()) continue;
    leaf->Visible = panel->Visible;
    leaf->AutoHide = panel->AutoHide;
  }
  // A tree without any panel zone becomes an empty split, so SplitRoot keeps it as the root and
  // the site's panels are placed directly under it.
  if (leaves.empty()) root.Kind = TDockZoneKind::Horizontal;
  root = SplitRoot(std::move(root));
  for (const TDockZone& panel : Panels)
    if (!named.contains(panel.Panel)) root.Zones.push_back(panel);
  return root;
}

}  // namespace Lumetra::Designer
