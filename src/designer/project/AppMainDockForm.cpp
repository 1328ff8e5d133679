/*
 * Builds the app's inner dock host: a dock site filling the form, holding the Index and Options
 * panels as one tabs zone. The site's callbacks all lead back into this form. It accepts only the
 * form's two panels, and it names and finds components for layout files through IsOwnComponent.
 * Its floating-site query reads FDockingAppPanel, which the panels' start-dock and end-dock
 * handlers set and clear. The panels must be added to the site before SetDesignLayout names them,
 * and ApplyDesignLayout restores that layout later.
 */
#include "designer/project/AppMainDockForm.h"

#include <QVBoxLayout>

#include "designer/docking/DockPanel.h"
#include "designer/docking/DockSite.h"

namespace Lumetra::Designer {

TAppMainDockForm::TAppMainDockForm(QWidget* Parent)
    : QWidget(Parent),
      FDockSite(new TDockSite(this)),
      FAppIndexDockPanel(new TDockPanel(QStringLiteral("AppIndexDockPanel"))),
      FAppOptionsDockPanel(new TDockPanel(QStringLiteral("AppOptionsDockPanel"))) {
  FDockSite->setObjectName(QStringLiteral("DockSite"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FDockSite);

  FAppIndexDockPanel->SetCaption(tr("Index"));
  FAppIndexDockPanel->SetClientKind(TDockClientKind::Document);
  FAppIndexDockPanel->SetButtons({});
  FAppOptionsDockPanel->SetCaption(tr("Options"));
  FAppOptionsDockPanel->SetClientKind(TDockClientKind::Document);
  FAppOptionsDockPanel->SetButtons(TDockPanelButton::Close);

  FDockSite->OnGetSiteInfo = [this](TDockPanel* Client) { return DockSiteGetSiteInfo(Client); };
  // The site gets FDockingAppPanel, which is true only between a panel's OnStartDock and OnEndDock
  // handlers as HookPanelDockEvents sets them.
  FDockSite->OnAttachFloatingSite = [this] { return FDockingAppPanel; };
  FDockSite->OnGetCompId = [this](QObject* Component) { return DockManagerGetCompId(Component); };
  FDockSite->OnGetComp = [this](const QString& Id) { return DockManagerGetComp(Id); };
  FDockSite->AddPanel(FAppIndexDockPanel);
  FDockSite->AddPanel(FAppOptionsDockPanel);

  TDockZone tabs;
  tabs.Kind = TDockZoneKind::Tabs;
  tabs.IsSpace = true;
  // The zone refers to the panels by the object names given in the member initialisers, so a
  // renamed panel must be renamed in both places.
  tabs.Zones = {TDockZone::OfPanel(FAppIndexDockPanel->objectName(), true),
                TDockZone::OfPanel(FAppOptionsDockPanel->objectName(), false)};
  FDockSite->SetDesignLayout({tabs});
  FDockSite->ApplyDesignLayout();
  HookPanelDockEvents();
}

TAppMainDockForm::~TAppMainDockForm() {
  // Both panels are closed while the form and its site still exist.
  FAppIndexDockPanel->ClosePanel();
  FAppOptionsDockPanel->ClosePanel();
  FAppModuleRef = nullptr;
}

void TAppMainDockForm::ApplyDesignLayout() { FDockSite->ApplyDesignLayout(); }

void TAppMainDockForm::HookPanelDockEvents() {
  for (TDockPanel* panel : {FAppIndexDockPanel, FAppOptionsDockPanel}) {
    panel->OnStartDock = [this] { FDockingAppPanel = true; };
    panel->OnEndDock = [this] { FDockingAppPanel = false; };
  }
}

bool TAppMainDockForm::DockSiteGetSiteInfo(TDockPanel* Client) const {
  return Client == FAppIndexDockPanel || Client == FAppOptionsDockPanel;
}

QString TAppMainDockForm::DockManagerGetCompId(QObject* Component) const {
  // A null component, or any object other than the three, gives an empty id.
  return Component && IsOwnComponent(Component) ? Component->objectName() : QString();
}

QObject* TAppMainDockForm::DockManagerGetComp(const QString& Id) const {
  if (Id.isEmpty()) return nullptr;
  // findChildren matches the name at any depth below the form, so an app's widget with the same
  // name can turn up; only the form's own three objects are accepted, and the first of them wins.
  for (QObject* component : findChildren<QObject*>(Id))
    if (IsOwnComponent(component)) return component;
  return nullptr;
}

bool TAppMainDockForm::IsOwnComponent(const QObject* Component) const {
  // The form's own components: its site and the site's two panels (an app's forms inside the
  // panels belong to the app).
  return Component == FDockSite || Component == FAppIndexDockPanel ||
         Component == FAppOptionsDockPanel;
}

}  // namespace Lumetra::Designer

// The meta-object code of this header is compiled with this file.
#include "moc_AppMainDockForm.cpp"
