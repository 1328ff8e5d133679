#include "designer/docking/DockSite.h"

#include <QChildEvent>
#include <QFile>
#include <QLayout>
#include <QSet>
#include <QShowEvent>
#include <QTabBar>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <utility>

#include "designer/docking/DockLayoutXml.h"
#include "platform/files/AtomicFile.h"

namespace Lumetra::Designer {

// The arrangement is kept by the window's own dock layout; the zone trees are translated to and
// from it. Inside this file a tree names its panels by a key made of the panel's address, so one
// tree can be built from names (the design layout), identifiers (a layout file) or the window's
// current state alike, and only a live panel of this site is ever found from a key.

namespace {

// Larger files are not layouts of a dock site.
constexpr qint64 MaxLayoutFileSize = 4 * 1024 * 1024;

QString KeyOf(const TDockPanel* Panel) {
  return QString::number(reinterpret_cast<quintptr>(Panel), 16);
}

Qt::Orientation OrientationOf(TDockZoneKind Kind) {
  return Kind == TDockZoneKind::Horizontal ? Qt::Horizontal : Qt::Vertical;
}

bool IsSplit(TDockZoneKind Kind) {
  return Kind == TDockZoneKind::Horizontal || Kind == TDockZoneKind::Vertical;
}

const TDockZone* FirstLeaf(const TDockZone& Zone) {
  if (Zone.Kind == TDockZoneKind::Panel) return &Zone;
  return Zone.Zones.empty() ? nullptr : FirstLeaf(Zone.Zones.front());
}

void CollectLeaves(const TDockZone& Zone, std::vector<const TDockZone*>& Leaves) {
  if (Zone.Kind == TDockZoneKind::Panel) Leaves.push_back(&Zone);
  for (const TDockZone& child : Zone.Zones) CollectLeaves(child, Leaves);
}

const TDockZone* FindSpace(const TDockZone& Zone) {
  if (Zone.IsSpace) return &Zone;
  for (const TDockZone& child : Zone.Zones)
    if (const TDockZone* space = FindSpace(child)) return space;
  return nullptr;
}

bool AnyVisible(const TDockZone& Zone) {
  if (Zone.Kind == TDockZoneKind::Panel) return Zone.Visible;
  return std::any_of(Zone.Zones.begin(), Zone.Zones.end(), AnyVisible);
}

// `Zone` with every panel renamed by `Rename`; a panel it gives no name is left out, and so is
// a zone left empty. The selected tab follows its panel.
std::optional<TDockZone> Renamed(const TDockZone& Zone,
                                 const std::function<QString(const QString&)>& Rename) {
  TDockZone result = Zone;
  if (Zone.Kind == TDockZoneKind::Panel) {
    result.Panel = Rename(Zone.Panel);
    if (result.Panel.isEmpty()) return std::nullopt;
    return result;
  }
  result.Zones.clear();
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

// One place of the current arrangement: a panel alone or a group of tabs, with the rectangle it
// covers in the site.
struct TPlace {
  QRect Rect;
  std::vector<TDockPanel*> Members;
  TDockPanel* Current = nullptr;
};

TDockZone PanelZone(TDockPanel* Panel) {
  TDockZone zone;
  zone.Kind = TDockZoneKind::Panel;
  zone.Panel = KeyOf(Panel);
  zone.Visible = Panel->IsShowing();
  zone.AutoHide = Panel->AutoHide();
  return zone;
}

TDockZone PlaceZone(const TPlace& Place, const TDockPanel* Anchor) {
  const bool space =
      std::find(Place.Members.begin(), Place.Members.end(), Anchor) != Place.Members.end();
  if (Place.Members.size() == 1 && !space) return PanelZone(Place.Members.front());
  TDockZone zone;
  zone.Kind = TDockZoneKind::Tabs;
  zone.IsSpace = space;
  for (TDockPanel* member : Place.Members) {
    if (member == Place.Current) zone.ActiveTab = static_cast<int>(zone.Zones.size());
    zone.Zones.push_back(PanelZone(member));
  }
  return zone;
}

// Cuts `Places` into runs that lie wholly left of (or above) one another.
std::vector<std::vector<const TPlace*>> Cut(std::vector<const TPlace*> Places,
                                            Qt::Orientation Orientation) {
  const bool across = Orientation == Qt::Horizontal;
  std::sort(Places.begin(), Places.end(), [across](const TPlace* A, const TPlace* B) {
    return across ? A->Rect.left() < B->Rect.left() : A->Rect.top() < B->Rect.top();
  });
  std::vector<std::vector<const TPlace*>> runs;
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

int Extent(const std::vector<const TPlace*>& Run, Qt::Orientation Orientation) {
  QRect bounds;
  for (const TPlace* place : Run) bounds |= place->Rect;
  return Orientation == Qt::Horizontal ? bounds.width() : bounds.height();
}

// The window's dock layout is made of nested splits, so its places can always be cut apart
// into the zone tree that holds them.
TDockZone ZoneOfPlaces(const std::vector<const TPlace*>& Places, const TDockPanel* Anchor) {
  if (Places.size() == 1) return PlaceZone(*Places.front(), Anchor);
  for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
    const auto runs = Cut(Places, orientation);
    if (runs.size() < 2) continue;
    TDockZone zone;
    zone.Kind = orientation == Qt::Horizontal ? TDockZoneKind::Horizontal : TDockZoneKind::Vertical;
    for (const auto& run : runs) {
      TDockZone child = ZoneOfPlaces(run, Anchor);
      child.Size = Extent(run, orientation);
      zone.Zones.push_back(std::move(child));
    }
    return zone;
  }
  TDockZone zone;
  zone.Kind = TDockZoneKind::Horizontal;
  for (const TPlace* place : Places) zone.Zones.push_back(PlaceZone(*place, Anchor));
  return zone;
}

// Gives every panel of a site, for as long as it lives, the name the window's own state record
// knows it by; panels without an identifier get a name no other run ever gives.
class TStateNames {
 public:
  TStateNames(const QList<QPointer<TDockPanel>>& Panels,
              const std::function<QString(TDockPanel*)>& IdOf) {
    const QString unnamed = QStringLiteral("~") + QUuid::createUuid().toString(QUuid::Id128);
    int count = 0;
    for (const QPointer<TDockPanel>& panel : Panels) {
      if (!panel) continue;
      FOld.emplace_back(panel, panel->objectName());
      const QString id = IdOf(panel);
      panel->setObjectName(id.isEmpty() ? unnamed + QString::number(count++) : id);
    }
  }
  ~TStateNames() {
    for (auto& [panel, name] : FOld)
      if (panel) panel->setObjectName(name);
  }
  TStateNames(const TStateNames&) = delete;
  TStateNames& operator=(const TStateNames&) = delete;

 private:
  std::vector<std::pair<QPointer<TDockPanel>, QString>> FOld;
};

}  // namespace

TDockSite::TDockSite(QWidget* Parent) : QMainWindow(Parent), FCentral(new QWidget(this)) {
  setWindowFlags(Qt::Widget);
  // The panels fill the site: the window's central area is an empty, hidden placeholder.
  FCentral->setFixedSize(0, 0);
  setCentralWidget(FCentral);
  FCentral->hide();
  setDockOptions(AllowNestedDocks | AllowTabbedDocks | AnimatedDocks);
  setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
  setDocumentMode(false);
}

TDockSite::~TDockSite() {
  // The panels are freed with the window after this: they must no longer reach the site.
  for (const QPointer<TDockPanel>& panel : FPanels)
    if (panel) disconnect(panel, nullptr, this, nullptr);
}

bool TDockSite::Accepts(TDockPanel* Panel) const {
  if (!Panel) return false;
  if (OnGetSiteInfo) return OnGetSiteInfo(Panel);
  return FPanels.contains(Panel) || !Panel->parentWidget() || Panel->parentWidget() == this;
}

void TDockSite::AddPanel(TDockPanel* Panel) {
  if (!Panel || FPanels.contains(Panel) || !Accepts(Panel)) return;
  if (auto* other = qobject_cast<TDockSite*>(Panel->parentWidget()); other && other != this)
    other->Forget(Panel);
  else if (auto* window = qobject_cast<QMainWindow*>(Panel->parentWidget());
           window && window != this)
    window->removeDockWidget(Panel);
  FPanels.append(Panel);
  connect(Panel, &QObject::destroyed, this, [this] {
    FPanels.removeAll(nullptr);
    FSpacePanels.removeAll(nullptr);
  });
  connect(Panel, &QDockWidget::topLevelChanged, this, [this, Panel](bool Floating) {
    if (!Floating) return;
    emit PanelFloated(Panel, OnAttachFloatingSite ? OnAttachFloatingSite() : true);
  });
  Panel->SetFloatable(!FUndockLocked);
  addDockWidget(Qt::LeftDockWidgetArea, Panel);
  Panel->hide();
}

void TDockSite::Forget(TDockPanel* Panel) {
  removeDockWidget(Panel);
  disconnect(Panel, nullptr, this, nullptr);
  FPanels.removeAll(Panel);
  FSpacePanels.removeAll(Panel);
}

QList<TDockPanel*> TDockSite::Panels() const {
  QList<TDockPanel*> panels;
  for (const QPointer<TDockPanel>& panel : FPanels)
    if (panel) panels.append(panel);
  return panels;
}

TDockPanel* TDockSite::FindPanel(const QString& Name) const {
  if (Name.isEmpty()) return nullptr;
  for (const QPointer<TDockPanel>& panel : FPanels)
    if (panel && panel->objectName() == Name) return panel;
  return nullptr;
}

TDockPanel* TDockSite::PanelOfKey(const QString& Key) const {
  for (const QPointer<TDockPanel>& panel : FPanels)
    if (panel && KeyOf(panel) == Key) return panel;
  return nullptr;
}

void TDockSite::SetUndockLocked(bool Value) {
  FUndockLocked = Value;
  for (TDockPanel* panel : Panels()) {
    panel->SetFloatable(!Value);
    if (Value && panel->isFloating()) panel->setFloating(false);
  }
}

// --- Applying a tree ---

TDockZone TDockSite::Keyed(const TDockZone& Root,
                           const std::function<TDockPanel*(const QString&)>& Find,
                           bool& Any) const {
  QSet<TDockPanel*> seen;
  std::optional<TDockZone> keyed = Renamed(Root, [&](const QString& Name) {
    TDockPanel* panel = Find(Name);
    // A panel named twice keeps its first place.
    if (!panel || !FPanels.contains(panel) || seen.contains(panel)) return QString();
    seen.insert(panel);
    return KeyOf(panel);
  });
  Any = keyed.has_value();
  return keyed ? *keyed : TDockZone();
}

void TDockSite::Apply(const TDockZone& Root) {
  std::vector<const TDockZone*> leaves;
  CollectLeaves(Root, leaves);
  if (leaves.empty()) return;
  for (const TDockZone* leaf : leaves) {
    TDockPanel* panel = PanelOfKey(leaf->Panel);
    if (panel->isFloating()) panel->setFloating(false);
    removeDockWidget(panel);
  }
  // The window splits and tabifies only panels it lays out: each is shown as it is placed, and
  // given its own visibility at the end. Siblings are placed before their own contents, so
  // each split divides a place of the zone it belongs to.
  auto place = [this](const QString& Key) { PanelOfKey(Key)->show(); };
  TDockPanel* first = PanelOfKey(FirstLeaf(Root)->Panel);
  addDockWidget(Qt::LeftDockWidgetArea, first, OrientationOf(Root.Kind));
  first->show();
  std::function<void(const TDockZone&)> build = [&](const TDockZone& Zone) {
    if (Zone.Kind == TDockZoneKind::Panel) return;
    if (!IsSplit(Zone.Kind)) {
      std::vector<const TDockZone*> tabs;
      CollectLeaves(Zone, tabs);
      TDockPanel* anchor = PanelOfKey(tabs.front()->Panel);
      for (size_t i = 1; i < tabs.size(); ++i) {
        tabifyDockWidget(anchor, PanelOfKey(tabs[i]->Panel));
        place(tabs[i]->Panel);
      }
      return;
    }
    for (size_t i = 1; i < Zone.Zones.size(); ++i) {
      splitDockWidget(PanelOfKey(FirstLeaf(Zone.Zones[i - 1])->Panel),
                      PanelOfKey(FirstLeaf(Zone.Zones[i])->Panel), OrientationOf(Zone.Kind));
      place(FirstLeaf(Zone.Zones[i])->Panel);
    }
    for (const TDockZone& child : Zone.Zones) build(child);
  };
  build(Root);
  ApplyStates(Root);

  FSpacePanels.clear();
  if (const TDockZone* space = FindSpace(Root)) {
    std::vector<const TDockZone*> spaceLeaves;
    CollectLeaves(*space, spaceLeaves);
    for (const TDockZone* leaf : spaceLeaves) FSpacePanels.append(PanelOfKey(leaf->Panel));
  }
  FApplied = Root;
  if (isVisible())
    ApplySizes(Root);
  else
    FPendingSizes = Root;
}

void TDockSite::ApplyStates(const TDockZone& Zone) {
  if (Zone.Kind == TDockZoneKind::Panel) {
    if (TDockPanel* panel = PanelOfKey(Zone.Panel)) {
      panel->SetAutoHide(Zone.AutoHide);
      panel->setVisible(Zone.Visible);
    }
    return;
  }
  for (const TDockZone& child : Zone.Zones) ApplyStates(child);
  if (Zone.Kind != TDockZoneKind::Tabs) return;
  // The selected tab, or the first shown one when it is hidden.
  std::vector<const TDockZone*> tabs;
  CollectLeaves(Zone, tabs);
  const TDockZone* active = nullptr;
  if (Zone.ActiveTab >= 0 && Zone.ActiveTab < static_cast<int>(tabs.size()) &&
      tabs[Zone.ActiveTab]->Visible)
    active = tabs[Zone.ActiveTab];
  for (size_t i = 0; !active && i < tabs.size(); ++i)
    if (tabs[i]->Visible) active = tabs[i];
  if (active)
    if (TDockPanel* panel = PanelOfKey(active->Panel)) panel->raise();
}

void TDockSite::ApplySizes(const TDockZone& Zone) {
  if (!IsSplit(Zone.Kind)) return;
  QList<QDockWidget*> docks;
  QList<int> sizes;
  for (const TDockZone& child : Zone.Zones) {
    if (child.Size <= 0) continue;
    std::vector<const TDockZone*> leaves;
    CollectLeaves(child, leaves);
    for (const TDockZone* leaf : leaves) {
      TDockPanel* panel = PanelOfKey(leaf->Panel);
      if (panel && leaf->Visible && !panel->isFloating()) {
        docks.append(panel);
        sizes.append(child.Size);
        break;
      }
    }
  }
  if (!docks.isEmpty()) resizeDocks(docks, sizes, OrientationOf(Zone.Kind));
  for (const TDockZone& child : Zone.Zones) ApplySizes(child);
}

TDockPanel* TDockSite::PanelOfTab(const QTabBar* Bar, int Index) const {
  if (!Bar || Index < 0 || Index >= Bar->count()) return nullptr;
  const quintptr address = Bar->tabData(Index).value<quintptr>();
  for (const QPointer<TDockPanel>& panel : FPanels)
    if (panel && reinterpret_cast<quintptr>(static_cast<QDockWidget*>(panel.data())) == address)
      return panel;
  return nullptr;
}

// The window makes a tab bar for each group of tabs; a click on a tab makes its panel the
// active one (once the bar has handled the click and selected the tab).
void TDockSite::WatchTabBar(QTabBar* Bar) {
  static const char* const Watched = "lumetraDockSiteWatched";
  if (Bar->property(Watched).toBool()) return;
  Bar->setProperty(Watched, true);
  connect(Bar, &QTabBar::tabBarClicked, this, [this, Bar](int Index) {
    const QPointer<TDockPanel> panel = PanelOfTab(Bar, Index);
    if (!panel) return;
    QMetaObject::invokeMethod(
        this,
        [panel] {
          if (panel) panel->Activate();
        },
        Qt::QueuedConnection);
  });
}

void TDockSite::childEvent(QChildEvent* Event) {
  QMainWindow::childEvent(Event);
  // A child is whole once it is polished (before it is first shown).
  if (Event->type() != QEvent::ChildPolished) return;
  if (auto* bar = qobject_cast<QTabBar*>(Event->child())) WatchTabBar(bar);
}

void TDockSite::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (!FPendingSizes) return;
  // The sizes are shares of the site's own size, known once it is laid out.
  QTimer::singleShot(0, this, [this] {
    if (!FPendingSizes) return;
    const TDockZone sizes = std::move(*FPendingSizes);
    FPendingSizes.reset();
    bool any = false;
    const TDockZone live = Keyed(
        sizes, [this](const QString& Key) { return PanelOfKey(Key); }, any);
    if (any) ApplySizes(live);
  });
}

void TDockSite::ApplyDesignLayout() {
  bool any = false;
  const TDockZone root = Keyed(
      FDesignLayout.Root, [this](const QString& Name) { return FindPanel(Name); }, any);
  if (any) Apply(root);
}

// --- Reading the current arrangement ---

TDockPanel* TDockSite::DocumentAnchor(const TDockPanel* Except) const {
  auto docked = [this, Except](TDockPanel* Panel) {
    return Panel && Panel != Except && FPanels.contains(Panel) && !Panel->isFloating() &&
           dockWidgetArea(Panel) != Qt::NoDockWidgetArea;
  };
  TDockPanel* hiddenAnchor = nullptr;
  for (const QPointer<TDockPanel>& panel : FSpacePanels) {
    if (!docked(panel)) continue;
    if (panel->IsShowing()) return panel;
    if (!hiddenAnchor) hiddenAnchor = panel;
  }
  if (hiddenAnchor) return hiddenAnchor;
  for (const QPointer<TDockPanel>& panel : FPanels)
    if (docked(panel) && panel->IsShowing() && panel->ClientKind() == TDockClientKind::Document)
      return panel;
  return nullptr;
}

TDockZone TDockSite::CurrentKeyed() const {
  const TDockPanel* anchor = DocumentAnchor(nullptr);
  std::vector<TDockPanel*> rest;
  if (!isVisible()) {
    // Never laid out: the arrangement is the one applied last, with the panels' own states.
    TDockZone root = FApplied;
    std::vector<const TDockZone*> leaves;
    CollectLeaves(root, leaves);
    QSet<QString> known;
    for (const TDockZone* leaf : leaves) {
      known.insert(leaf->Panel);
      if (TDockPanel* panel = PanelOfKey(leaf->Panel)) {
        auto* zone = const_cast<TDockZone*>(leaf);
        zone->Visible = panel->IsShowing();
        zone->AutoHide = panel->AutoHide();
      }
    }
    for (TDockPanel* panel : Panels())
      if (!known.contains(KeyOf(panel))) rest.push_back(panel);
    if (leaves.empty()) root.Kind = TDockZoneKind::Horizontal;
    if (!IsSplit(root.Kind))
      root = TDockZone{TDockZoneKind::Horizontal, 0, {}, true, false, 0, false, {std::move(root)}};
    for (TDockPanel* panel : rest) root.Zones.push_back(PanelZone(panel));
    return root;
  }

  const_cast<TDockSite*>(this)->layout()->activate();
  QHash<quintptr, QTabBar*> tabBarOf;
  for (QTabBar* bar : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
    if (!bar->isVisible()) continue;
    for (int i = 0; i < bar->count(); ++i) tabBarOf.insert(bar->tabData(i).value<quintptr>(), bar);
  }
  std::vector<TPlace> places;
  QSet<TDockPanel*> placed;
  for (TDockPanel* panel : Panels()) {
    if (placed.contains(panel) || !panel->IsShowing() || panel->isFloating() ||
        dockWidgetArea(panel) == Qt::NoDockWidgetArea)
      continue;
    TPlace place;
    std::vector<TDockPanel*> hidden;
    QTabBar* bar = tabBarOf.value(reinterpret_cast<quintptr>(static_cast<QDockWidget*>(panel)));
    if (bar) {
      for (int i = 0; i < bar->count(); ++i) {
        auto* member = static_cast<TDockPanel*>(
            reinterpret_cast<QDockWidget*>(bar->tabData(i).value<quintptr>()));
        if (!FPanels.contains(member)) continue;
        place.Members.push_back(member);
        if (i == bar->currentIndex()) place.Current = member;
      }
    } else {
      place.Members.push_back(panel);
    }
    for (QDockWidget* other : tabifiedDockWidgets(panel)) {
      auto* member = static_cast<TDockPanel*>(other);
      if (FPanels.contains(member) && !member->IsShowing()) hidden.push_back(member);
    }
    if (!place.Current) place.Current = place.Members.front();
    place.Members.insert(place.Members.end(), hidden.begin(), hidden.end());
    place.Rect = place.Current->geometry();
    if (bar) place.Rect |= bar->geometry();
    for (TDockPanel* member : place.Members) placed.insert(member);
    places.push_back(std::move(place));
  }
  for (TDockPanel* panel : Panels())
    if (!placed.contains(panel)) rest.push_back(panel);

  TDockZone root;
  root.Kind = TDockZoneKind::Horizontal;
  if (!places.empty()) {
    std::vector<const TPlace*> all;
    for (const TPlace& place : places) all.push_back(&place);
    root = ZoneOfPlaces(all, anchor);
    if (!IsSplit(root.Kind)) {
      TDockZone outer;
      outer.Kind = TDockZoneKind::Horizontal;
      outer.Zones.push_back(std::move(root));
      root = std::move(outer);
    }
  }
  // Hidden panels outside any group, and floating ones, go last; the document area stays a
  // tabs zone even when it is one hidden panel.
  for (TDockPanel* panel : rest) {
    TDockZone zone = PanelZone(panel);
    if (panel == anchor && !FindSpace(root)) {
      TDockZone tabs;
      tabs.Kind = TDockZoneKind::Tabs;
      tabs.IsSpace = true;
      tabs.Zones.push_back(std::move(zone));
      zone = std::move(tabs);
    }
    root.Zones.push_back(std::move(zone));
  }
  return root;
}

QString TDockSite::IdOf(TDockPanel* Panel) const {
  return OnGetCompId ? OnGetCompId(Panel) : Panel->objectName();
}

TDockLayout TDockSite::CurrentLayout() const {
  QSet<QString> seen;
  std::optional<TDockZone> root = Renamed(CurrentKeyed(), [&](const QString& Key) {
    TDockPanel* panel = PanelOfKey(Key);
    const QString id = panel ? IdOf(panel) : QString();
    if (id.isEmpty() || seen.contains(id)) return QString();
    seen.insert(id);
    return id;
  });
  return root ? TDockLayout{*root} : TDockLayout{};
}

// --- Layout files ---

QByteArray TDockSite::SaveNamedState(const std::function<QString(TDockPanel*)>& IdOf) const {
  TStateNames names(FPanels, IdOf);
  return saveState();
}

bool TDockSite::RestoreNamedState(const QByteArray& State,
                                  const std::function<QString(TDockPanel*)>& IdOf) {
  TStateNames names(FPanels, IdOf);
  return restoreState(State);
}

bool TDockSite::SaveToFile(const QString& FilePath, QString& Error) const {
  TDockLayoutFile file;
  file.Layout = CurrentLayout();
  if (file.Layout.Root.Kind == TDockZoneKind::Panel && file.Layout.Root.Panel.isEmpty()) {
    Error = QStringLiteral("no panel of the site has an identifier");
    return false;
  }
  file.State = SaveNamedState([this](TDockPanel* Panel) { return IdOf(Panel); });
  return Platform::WriteFileAtomically(FilePath, WriteDockLayoutXml(file), Error);
}

bool TDockSite::LoadFromFile(const QString& FilePath, QString& Error, QString* StateProblem) {
  if (StateProblem) StateProblem->clear();
  QFile source(FilePath);
  if (!source.open(QIODevice::ReadOnly)) {
    Error = QStringLiteral("it cannot be read: %1").arg(source.errorString());
    return false;
  }
  if (source.size() > MaxLayoutFileSize) {
    Error = QStringLiteral("it is too large to be a layout");
    return false;
  }
  TDockLayoutFile file;
  if (!ReadDockLayoutXml(source.readAll(), file, Error)) return false;

  QHash<TDockPanel*, QString> idOf;
  bool any = false;
  const TDockZone root = Keyed(
      file.Layout.Root,
      [&](const QString& Id) -> TDockPanel* {
        TDockPanel* panel = OnGetComp ? qobject_cast<TDockPanel*>(OnGetComp(Id)) : FindPanel(Id);
        if (panel && !idOf.contains(panel)) idOf.insert(panel, Id);
        return panel;
      },
      any);
  if (!any) {
    Error = QStringLiteral("it names no panel of this site");
    return false;
  }
  if (!AnyVisible(root)) {
    Error = QStringLiteral("it shows no panel");
    return false;
  }
  Apply(root);
  if (file.State.isEmpty()) {
    if (StateProblem) *StateProblem = file.StateProblem;
  } else if (RestoreNamedState(file.State, [&](TDockPanel* Panel) { return idOf.value(Panel); })) {
    // The record refines the places; what is shown and selected is the tree's.
    FPendingSizes.reset();
    ApplyStates(root);
  } else if (StateProblem) {
    *StateProblem = QStringLiteral("the window does not take its window state");
  }
  return true;
}

// --- Documents ---

bool TDockSite::DockAsTab(TDockPanel* Panel) {
  if (!Panel) return false;
  if (!FPanels.contains(Panel)) AddPanel(Panel);
  if (!FPanels.contains(Panel)) return false;
  TDockPanel* anchor = DocumentAnchor(Panel);
  if (!anchor) return false;
  const bool inArea = dockWidgetArea(Panel) != Qt::NoDockWidgetArea && !Panel->isFloating() &&
                      tabifiedDockWidgets(anchor).contains(Panel);
  if (!inArea) {
    if (Panel->isFloating()) Panel->setFloating(false);
    tabifyDockWidget(anchor, Panel);
  }
  Panel->show();
  Panel->raise();
  if (!FSpacePanels.contains(Panel)) FSpacePanels.append(Panel);
  return true;
}

}  // namespace Lumetra::Designer

// The meta-object code of this header is compiled with this file.
#include "moc_DockSite.cpp"
