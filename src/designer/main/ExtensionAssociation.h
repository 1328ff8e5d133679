// The association of project files (".kvo") with the designer, for the current user: what
// makes a double-click on a project file open it in the designer.
//
// It lives in two places, written and removed together. The registry store holds four keys
// under "Software\Classes", each with its default value:
//   ".kvo"                                         "OstrandLumetraApp", the type's identifier
//   "OstrandLumetraApp"                            "Ostrand Lumetra app", its description
//   "OstrandLumetraApp\DefaultIcon"                the project icon file of the installation
//   "OstrandLumetraApp\shell\open\command"         "<designer>" "%1"
// and the desktop has its own association of the type "application/x-ostrand-lumetra-app"
// (platform/desktop/FileTypeAssociation.h): the type with its description and the glob
// "*.kvo" (with case: the designer opens ".kvo" files only), the project icon, the desktop
// entry "ostrand-lumetra.desktop" that opens a project with the designer, and that entry as
// the type's default application.
//
// Failures are not reported: what cannot be written is skipped, and IsAssociated tells what is
// there.
#pragma once

#include <QString>

namespace Lumetra::Designer {

class TExtensionAssociation {
 public:
  TExtensionAssociation() = delete;

  // With Force, or when IsAssociated is false: writes the four keys in the order above, then
  // the desktop's association, then tells the desktop that associations changed. Otherwise
  // does nothing. A designer path holding a control character writes no desktop entry, so the
  // association stays incomplete.
  static void AssociateFileExt(bool Force);
  // Removes the four keys and the desktop's association (its files, and its entry from the
  // type's default applications), then tells the desktop.
  static void DeassociateFileExt();
  // Whether all four keys and every file of the desktop's association exist; their values are
  // not compared, so an association with another copy of the designer counts.
  static bool IsAssociated();

  // The program that the association opens projects with: the running designer, unless
  // another path is set (tests set a stand-in). An empty path restores the running program.
  static QString DesignerFilePath();
  static void SetDesignerFilePath(const QString& Path);
};

}  // namespace Lumetra::Designer
