// The zone tree of a dock site without the site: walks over a tree of zones (TDockZone), and
// the trees a site reports as its current arrangement, built from what it reads off its window
// (the places its panels cover, the panels' states). Panel zones name their panels by any key;
// nothing here reaches a widget.
#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "designer/docking/DockLayout.h"

namespace Lumetra::Designer {

class TDockZoneTree {
 public:
  TDockZoneTree() = delete;

  // One place of a laid-out site: a panel alone or a group of tabs, with the rectangle it covers
  // in the site.
  struct TPlace {
    QRect Rect;
    // The panel zones of its panels, in the order of their tabs.
    std::vector<TDockZone> Members;
    // The index among Members of the selected tab.
    int Current = 0;
    // Whether it is the site's document area (its free space).
    bool IsSpace = false;
  };

  // Whether a zone of `Kind` places its zones side by side or one above the other.
  static bool IsSplit(TDockZoneKind Kind);
  // The first panel zone of `Zone` (itself when it is one); none when it holds none.
  static const TDockZone* FirstLeaf(const TDockZone& Zone);
  // The panel zones of `Zone`, in tree order.
  static std::vector<const TDockZone*> Leaves(const TDockZone& Zone);
  static std::vector<TDockZone*> Leaves(TDockZone& Zone);
  // The first zone of `Zone` that is the document area; none when there is none.
  static const TDockZone* FindSpace(const TDockZone& Zone);
  // Whether any panel zone of `Zone` is shown.
  static bool AnyVisible(const TDockZone& Zone);
  // The panel zone a tabs zone brings to the front: its selected tab, or the first shown one
  // when that is hidden; none when no tab is shown.
  static const TDockZone* ShownTab(const TDockZone& Tabs);

  // `Zone` with every panel renamed by `Rename`; a panel it gives no name is left out, and so
  // is a zone left empty. The selected tab follows its panel.
  static std::optional<TDockZone> Renamed(const TDockZone& Zone,
                                          const std::function<QString(const QString&)>& Rename);

  // The arrangement of a site that has been laid out. Its places, cut apart into the nested
  // splits that hold them (each zone sized by the extent of what it holds), make a split
  // root; then come the zones of the panels without a place (hidden outside any group,
  // floating). `Anchor` names the document area's panel (empty: none): when it has no place
  // and no place is the area, its zone becomes a tabs zone that is the area, so that the area
  // is kept.
  static TDockZone OfPlaces(const std::vector<TPlace>& Places,
                            const std::vector<TDockZone>& Unplaced, const QString& Anchor);
  // The arrangement of a site never laid out: the tree it applied last, each panel zone given
  // the state of its panel among `Panels` (the site's panel zones, in the site's order; a zone
  // whose panel has gone keeps its own), made a split root, then the zones of the panels it
  // does not name.
  static TDockZone OfApplied(const TDockZone& Applied, const std::vector<TDockZone>& Panels);
};

}  // namespace Lumetra::Designer
