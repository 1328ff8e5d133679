// An arrangement of a dock site's panels as a tree of zones: a zone places its child zones
// side by side (horizontal), one above the other (vertical) or as tabs, and a panel zone holds
// one panel, found by its name. The design layouts of the designer are written in it.
#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace Lumetra::Designer {

enum class TDockZoneKind { Horizontal, Vertical, Tabs, Panel };

struct TDockZone {
  TDockZoneKind Kind = TDockZoneKind::Panel;
  // The zone's width in a horizontal parent, its height in a vertical one (pixels; 0: what
  // the site gives it).
  int Size = 0;
  // A panel zone: the panel's name, whether it is shown, and whether it is collapsed to a tab
  // on its edge of the site until it is shown or pinned.
  QString Panel;
  bool Visible = true;
  bool AutoHide = false;
  // A tabs zone: the index of the selected tab among its zones; whether it is the site's
  // document area (its free space).
  int ActiveTab = 0;
  bool IsSpace = false;
  std::vector<TDockZone> Zones;

  // A panel zone for the panel `Name`.
  static TDockZone OfPanel(const QString& Name, bool Visible, int Size = 0, bool AutoHide = false) {
    TDockZone zone;
    zone.Panel = Name;
    zone.Visible = Visible;
    zone.Size = Size;
    zone.AutoHide = AutoHide;
    return zone;
  }
  // A zone of `Kind` holding `Zones`.
  static TDockZone Of(TDockZoneKind Kind, std::vector<TDockZone> Zones, int Size = 0) {
    TDockZone zone;
    zone.Kind = Kind;
    zone.Size = Size;
    zone.Zones = std::move(Zones);
    return zone;
  }

  bool operator==(const TDockZone&) const = default;
};

// The site's arrangement: its one outermost zone.
struct TDockLayout {
  TDockZone Root;

  bool operator==(const TDockLayout&) const = default;
};

}  // namespace Lumetra::Designer
