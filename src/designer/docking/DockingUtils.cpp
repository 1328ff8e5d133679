/*
 * Helpers for docking a panel into a dock site and for locating layout files in the user's layouts
 * folder. Every layout path is that folder's path, a name and ".xml". The session layout shares
 * the folder under the reserved name Session, and it is left out of the listed names and of their
 * count.
 */
#include "designer/docking/DockingUtils.h"

#include <QDir>
#include <QFileInfo>

#include "designer/docking/DockPanel.h"
#include "designer/docking/DockSite.h"
#include "shared/ProgramPaths.h"

namespace Lumetra::Designer {

namespace {

const QString LayoutExtension = QStringLiteral(".xml");
const QString SessionLayoutName = QStringLiteral("Session");

}  // namespace

void TDockingUtils::DockAsTabbedDoc(TDockSite* DockSite, TDockPanel* APanel) {
  if (!DockSite || !APanel) return;
  // A panel the site refuses is neither moved nor shown: it belongs elsewhere.
  if (!DockSite->DockAsTab(APanel) && DockSite->Panels().contains(APanel)) APanel->ShowPanel();
}

QString TDockingUtils::UserLayoutPath(const QString& Name) {
  // The folder string is joined straight to Name and the extension; no separator is added here.
  return Shared::TProgramPaths::GetAppDataLayoutsDir() + Name + LayoutExtension;
}

bool TDockingUtils::UserLayoutExists(const QString& Name) {
  return QFileInfo::exists(UserLayoutPath(Name));
}

QString TDockingUtils::UserSessionLayoutPath() { return UserLayoutPath(SessionLayoutName); }

bool TDockingUtils::UserSessionLayoutExists() { return UserLayoutExists(SessionLayoutName); }

void TDockingUtils::GetUserLayouts(QStringList& List) {
  List.clear();
  const QDir folder(Shared::TProgramPaths::GetAppDataLayoutsDir());
  const QStringList files = folder.entryList({QStringLiteral("*") + LayoutExtension},
                                             QDir::Files | QDir::CaseSensitive, QDir::Name);
  for (const QString& file : files) {
    // chopped drops the four characters of ".xml": "Work.xml" gives "Work", while "Session.xml"
    // gives "Session" and is skipped.
    const QString name = file.chopped(LayoutExtension.size());
    if (name != SessionLayoutName) List.append(name);
  }
}

int TDockingUtils::UserLayoutsCount() {
  QStringList list;
  GetUserLayouts(list);
  return static_cast<int>(list.size());
}

}  // namespace Lumetra::Designer
