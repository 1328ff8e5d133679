// The content of an open app's document panel: a dock site of the app's own holding its two
// panels, "Index" (the preview) and "Options" (the app options), which the user may arrange as
// tabs or side by side inside the app's panel but never mix with the program's own panels or
// another app's.
#pragma once

#include <QString>
#include <QWidget>

namespace Lumetra::Designer {

class TAppModule;
class TDockPanel;
class TDockSite;

class TAppMainDockForm : public QWidget {
  Q_OBJECT

 public:
  explicit TAppMainDockForm(QWidget* Parent = nullptr);
  ~TAppMainDockForm() override;

  // The app's own site (its dock manager's design layout: one tabs zone, Index shown and
  // selected, Options hidden) and its two panels.
  TDockSite* DockSite() const { return FDockSite; }
  TDockPanel* AppIndexDockPanel() const { return FAppIndexDockPanel; }
  TDockPanel* AppOptionsDockPanel() const { return FAppOptionsDockPanel; }
  // Restores the design layout: Index shown and selected, Options hidden.
  void ApplyDesignLayout();

  TAppModule* AppModuleRef() const { return FAppModuleRef; }
  void SetAppModuleRef(TAppModule* Value) { FAppModuleRef = Value; }
  // True while one of the two panels is being dragged.
  bool DockingAppPanel() const { return FDockingAppPanel; }

 private:
  // Both panels set DockingAppPanel while they are dragged.
  void HookPanelDockEvents();
  // The site takes only the form's own two panels.
  bool DockSiteGetSiteInfo(TDockPanel* Client) const;
  // Layout files know the form's own components by their names; nothing else has one.
  QString DockManagerGetCompId(QObject* Component) const;
  QObject* DockManagerGetComp(const QString& Id) const;
  bool IsOwnComponent(const QObject* Component) const;

  TDockSite* FDockSite = nullptr;
  TDockPanel* FAppIndexDockPanel = nullptr;
  TDockPanel* FAppOptionsDockPanel = nullptr;
  TAppModule* FAppModuleRef = nullptr;
  bool FDockingAppPanel = false;
};

}  // namespace Lumetra::Designer
