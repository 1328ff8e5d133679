// A dock site with its dock manager: the area in which panels (TDockPanel) are arranged in
// zones (side by side, one above the other, or as tabs), the design layout it starts from, and
// the layout file that carries the user's arrangement from one run to the next.
//
// Only panels of this site dock into it; a site asks its owner (OnGetSiteInfo) before it takes
// a panel in. The document area ("free space") is the tabs zone that documents join
// (TDockingUtils::DockAsTabbedDoc).
#pragma once

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "designer/docking/DockLayout.h"
#include "designer/docking/DockPanel.h"
#include "designer/docking/DockZoneTree.h"

class QTabBar;

namespace Lumetra::Designer {

class TDockPanel;

class TDockSite : public QMainWindow {
  Q_OBJECT

 public:
  explicit TDockSite(QWidget* Parent = nullptr);
  ~TDockSite() override;

  // The arrangement the site starts from, and applies again on ApplyDesignLayout(); its
  // panels are found by name among the site's panels.
  const TDockLayout& DesignLayout() const { return FDesignLayout; }
  void SetDesignLayout(const TDockLayout& Value) { FDesignLayout = Value; }
  // Arranges the site's named panels as the design layout says (panels it does not name keep
  // their place).
  void ApplyDesignLayout();

  // Writes the current arrangement of the named panels to `FilePath` (atomically). False with
  // a reason in `Error` when the file cannot be written.
  bool SaveToFile(const QString& FilePath, QString& Error) const;
  // Arranges the panels as the file at `FilePath` says. A file that cannot be read, is not a
  // layout, or names no panel of this site changes nothing and gives false with the reason.
  // The window's own record in the file is used only when it is the one the site wrote (see
  // DockLayoutXml.h); when the file has one that is not used, the zones alone place the
  // panels and `StateProblem` (when given) tells why.
  bool LoadFromFile(const QString& FilePath, QString& Error, QString* StateProblem = nullptr);

  // Adds `Panel` to the site (taking ownership of it when it has no parent) without showing it.
  void AddPanel(TDockPanel* Panel);
  // Docks `Panel` as the last tab of the document area and selects it; false when the site
  // has no document area (the panel is not moved then).
  bool DockAsTab(TDockPanel* Panel);
  // The panels of this site, in the order they were added.
  QList<TDockPanel*> Panels() const;
  // The panel with the name `Name`; none when there is none.
  TDockPanel* FindPanel(const QString& Name) const;
  // The current arrangement of the site's panels, each panel zone naming its panel by the
  // identifier OnGetCompId gives (or its name when that is not set); panels without one are
  // left out. What SaveToFile writes.
  TDockLayout CurrentLayout() const;

  // Forbids (true) or allows dragging panels out of the site into floating windows.
  void SetUndockLocked(bool Value);
  bool UndockLocked() const { return FUndockLocked; }

  // The dock manager's questions to the site's owner.
  // May `Client` dock into this site? None set: every panel of the site may.
  std::function<bool(TDockPanel* Client)> OnGetSiteInfo;
  // Does a floating window made for a panel dragged out of the site belong to this site?
  std::function<bool()> OnAttachFloatingSite;
  // The identifier under which a layout file stores `Component`; empty: none (not stored).
  std::function<QString(QObject* Component)> OnGetCompId;
  // The component of the identifier `Id` while a layout file is read; none: the entry is
  // passed over.
  std::function<QObject*(const QString& Id)> OnGetComp;

 signals:
  // `Panel` has become a floating window; `Attached` is the owner's OnAttachFloatingSite
  // answer (true when it is not set). A floating panel stays a window of this site either way.
  void PanelFloated(TDockPanel* Panel, bool Attached);

 protected:
  void showEvent(QShowEvent* Event) override;
  void childEvent(QChildEvent* Event) override;

 private:
  // Working trees name their panels by a key of the panel's own (see DockSite.cpp).
  using TPanelMap = std::function<QString(const QString& Name)>;
  bool Accepts(TDockPanel* Panel) const;
  // The panel a tab of one of the window's tab bars shows; none when it is no panel of this
  // site.
  TDockPanel* PanelOfTab(const QTabBar* Bar, int Index) const;
  void WatchTabBar(QTabBar* Bar);
  void Forget(TDockPanel* Panel);
  TDockPanel* PanelOfKey(const QString& Key) const;
  TDockZone Keyed(const TDockZone& Root, const std::function<TDockPanel*(const QString&)>& Find,
                  bool& Any) const;
  void Apply(const TDockZone& Root);
  void ApplyStates(const TDockZone& Zone);
  void ApplySizes(const TDockZone& Zone);
  TDockZone CurrentKeyed() const;
  // The places of the shown, docked panels as the window lays them out; `Placed` receives the
  // panels they hold (each in one place only). `Anchor` marks the document area.
  std::vector<TDockZoneTree::TPlace> CurrentPlaces(const TDockPanel* Anchor,
                                                   QSet<const TDockPanel*>& Placed) const;
  // The panels of the place in which `Panel` is shown: the tabs of its tab bar `Bar` (none:
  // the panel alone), then the hidden panels tabified with it; `Current` the selected one.
  std::vector<TDockPanel*> PlaceMembers(TDockPanel* Panel, const QTabBar* Bar,
                                        TDockPanel*& Current) const;
  TDockPanel* DocumentAnchor(const TDockPanel* Except) const;
  QString IdOf(TDockPanel* Panel) const;
  QByteArray SaveNamedState(const std::function<QString(TDockPanel*)>& IdOf) const;
  bool RestoreNamedState(const QByteArray& State, const std::function<QString(TDockPanel*)>& IdOf);

  TDockLayout FDesignLayout;
  bool FUndockLocked = false;
  QWidget* FCentral = nullptr;
  QList<QPointer<TDockPanel>> FPanels;
  // The panels of the document area of the arrangement applied last.
  QList<QPointer<TDockPanel>> FSpacePanels;
  // The arrangement applied last (keyed), kept for a site that has never been laid out.
  TDockZone FApplied;
  // Sizes to give once the site is laid out.
  std::optional<TDockZone> FPendingSizes;
};

}  // namespace Lumetra::Designer
