// What the designer's screens do with dock sites: docking a panel as a tab of the document
// area, and the named user layouts kept in the user's Layouts folder.
#pragma once

#include <QString>
#include <QStringList>

namespace Lumetra::Designer {

class TDockPanel;
class TDockSite;

class TDockingUtils {
 public:
  TDockingUtils() = delete;

  // Docks `APanel` as the last tab of `DockSite`'s document area (the first tabs zone found
  // from its free space down) and selects it; without such a zone the panel is not moved. The
  // panel is shown either way.
  static void DockAsTabbedDoc(TDockSite* DockSite, TDockPanel* APanel);

  // The user's Layouts folder (created when missing) + `Name` + ".xml".
  static QString UserLayoutPath(const QString& Name);
  static bool UserLayoutExists(const QString& Name);
  static QString UserSessionLayoutPath();
  static bool UserSessionLayoutExists();
  // Clears `List`, then adds the name (without ".xml") of every "*.xml" file directly in the
  // Layouts folder but "Session".
  static void GetUserLayouts(QStringList& List);
  static int UserLayoutsCount();
};

}  // namespace Lumetra::Designer
