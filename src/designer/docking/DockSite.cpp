#include "designer/docking/DockSite.h"

#include <QChildEvent>
#include <QFile>
#include <QLayout>
#include <QSet>
#include <QShowEvent>
#include <QTabBar>
#include <QTimer>
#include <QUuid>
#include <utility>

#include "designer/docking/DockLayoutXml.h"
#include "designer/docking/DockZoneTree.h"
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

// The panel zone of `Panel` as it is now, naming it by its key.
TDockZone PanelZone(const TDockPanel* Panel) {
  return TDockZone::OfPanel(KeyOf(Panel), Panel->IsShowing(), 0, Panel->AutoHide());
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
  std::optional<TDockZone> keyed = TDockZoneTree::Renamed(Root, [&](const QString& Name) {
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
  const std::vector<const TDockZone*> leaves = TDockZoneTree::Leaves(Root);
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
  TDockPanel* first = PanelOfKey(TDockZoneTree::FirstLeaf(Root)->Panel);
  addDockWidget(Qt::LeftDockWidgetArea, first, OrientationOf(Root.Kind));
  first->show();
  std::function<void(const TDockZone&)> build = [&](const TDockZone& Zone) {
    if (Zone.Kind == TDockZoneKind::Panel) return;
    if (!TDockZoneTree::IsSplit(Zone.Kind)) {
      const std::vector<const TDockZone*> tabs = TDockZoneTree::Leaves(Zone);
      TDockPanel* anchor = PanelOfKey(tabs.front()->Panel);
      for (size_t i = 1; i < tabs.size(); ++i) {
        tabifyDockWidget(anchor, PanelOfKey(tabs[i]->Panel));
        place(tabs[i]->Panel);
      }
      return;
    }
    for (size_t i = 1; i < Zone.Zones.size(); ++i) {
      const QString& before = TDockZoneTree::FirstLeaf(Zone.Zones[i - 1])->Panel;
      const QString& key = TDockZoneTree::FirstLeaf(Zone.Zones[i])->Panel;
      splitDockWidget(PanelOfKey(before), PanelOfKey(key), OrientationOf(Zone.Kind));
      place(key);
    }
    for (const TDockZone& child : Zone.Zones) build(child);
  };
  build(Root);
  ApplyStates(Root);

  FSpacePanels.clear();
  if (const TDockZone* space = TDockZoneTree::FindSpace(Root))
    for (const TDockZone* leaf : TDockZoneTree::Leaves(*space))
      FSpacePanels.append(PanelOfKey(leaf->Panel));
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
  if (const TDockZone* shown = TDockZoneTree::ShownTab(Zone))
    if (TDockPanel* panel = PanelOfKey(shown->Panel)) panel->raise();
}

void TDockSite::ApplySizes(const TDockZone& Zone) {
  if (!TDockZoneTree::IsSplit(Zone.Kind)) return;
  QList<QDockWidget*> docks;
  QList<int> sizes;
  for (const TDockZone& child : Zone.Zones) {
    if (child.Size <= 0) continue;
    for (const TDockZone* leaf : TDockZoneTree::Leaves(child)) {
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
  if (!isVisible()) {
    // Never laid out: the arrangement is the one applied last, with the panels' own states.
    std::vector<TDockZone> panels;
    for (TDockPanel* panel : Panels()) panels.push_back(PanelZone(panel));
    return TDockZoneTree::OfApplied(FApplied, panels);
  }
  const TDockPanel* anchor = DocumentAnchor(nullptr);
  layout()->activate();
  QSet<const TDockPanel*> placed;
  const std::vector<TDockZoneTree::TPlace> places = CurrentPlaces(anchor, placed);
  std::vector<TDockZone> unplaced;
  for (TDockPanel* panel : Panels())
    if (!placed.contains(panel)) unplaced.push_back(PanelZone(panel));
  return TDockZoneTree::OfPlaces(places, unplaced, anchor ? KeyOf(anchor) : QString());
}

std::vector<TDockZoneTree::TPlace> TDockSite::CurrentPlaces(const TDockPanel* Anchor,
                                                            QSet<const TDockPanel*>& Placed) const {
  // The window makes a tab bar for each group of shown tabs.
  QHash<quintptr, const QTabBar*> tabBarOf;
  for (const QTabBar* bar : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
    if (!bar->isVisible()) continue;
    for (int i = 0; i < bar->count(); ++i) tabBarOf.insert(bar->tabData(i).value<quintptr>(), bar);
  }
  std::vector<TDockZoneTree::TPlace> places;
  for (TDockPanel* panel : Panels()) {
    if (Placed.contains(panel) || !panel->IsShowing() || panel->isFloating() ||
        dockWidgetArea(panel) == Qt::NoDockWidgetArea)
      continue;
    const QTabBar* bar =
        tabBarOf.value(reinterpret_cast<quintptr>(static_cast<QDockWidget*>(panel)));
    TDockPanel* current = nullptr;
    const std::vector<TDockPanel*> members = PlaceMembers(panel, bar, current);
    TDockZoneTree::TPlace place;
    place.Rect = current->geometry();
    if (bar) place.Rect |= bar->geometry();
    for (TDockPanel* member : members) {
      if (member == current) place.Current = static_cast<int>(place.Members.size());
      place.IsSpace = place.IsSpace || member == Anchor;
      place.Members.push_back(PanelZone(member));
      Placed.insert(member);
    }
    places.push_back(std::move(place));
  }
  return places;
}

std::vector<TDockPanel*> TDockSite::PlaceMembers(TDockPanel* Panel, const QTabBar* Bar,
                                                 TDockPanel*& Current) const {
  std::vector<TDockPanel*> members;
  Current = nullptr;
  if (Bar) {
    for (int i = 0; i < Bar->count(); ++i) {
      TDockPanel* member = PanelOfTab(Bar, i);
      if (!member) continue;
      members.push_back(member);
      if (i == Bar->currentIndex()) Current = member;
    }
  } else {
    members.push_back(Panel);
  }
  if (!Current) Current = members.front();
  for (QDockWidget* other : tabifiedDockWidgets(Panel)) {
    auto* member = static_cast<TDockPanel*>(other);
    if (FPanels.contains(member) && !member->IsShowing()) members.push_back(member);
  }
  return members;
}

QString TDockSite::IdOf(TDockPanel* Panel) const {
  return OnGetCompId ? OnGetCompId(Panel) : Panel->objectName();
}

TDockLayout TDockSite::CurrentLayout() const {
  QSet<QString> seen;
  std::optional<TDockZone> root = TDockZoneTree::Renamed(CurrentKeyed(), [&](const QString& Key) {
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
  if (!TDockZoneTree::AnyVisible(root)) {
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
