// The visual styles every program carries: 39 named looks, light and dark, each a palette
// (and for some a style sheet) over the Fusion style (TOutlinedStyle, whose outlines show on
// the dark looks). "Windows" is the system's own look and
// not one of them. Activating a style restyles every window of the program at once.
#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

namespace Lumetra::Platform {

class TStyleManager {
 public:
  // "Windows": the system's own look.
  static QString SystemStyleName();
  // The 39 styles' names, in the manager's order.
  static const QStringList& StyleNames();
  // Whether `Name` names one of the 39 styles, ignoring letter case.
  static bool IsStyleName(const QString& Name);
  // The palette and style sheet of the style `Name` (letter case ignored) without activating
  // it; false for a name that is not one of the 39.
  static bool GetStyle(const QString& Name, QPalette& Palette, QString& StyleSheet);

  // Activates the style `Name` (letter case ignored); "Windows" brings back the system look.
  // A name of no style keeps the look in use and, with ShowError, says so in an error
  // message. Whether the named look is the one in use now.
  static bool TrySetStyle(const QString& Name, bool ShowError = true);
  // The name of the style in use, as the manager spells it; "Windows" when none is.
  static QString ActiveStyleName();
  // From now on menus keep the system's colours whatever style is active; other windows,
  // dialogs and tool tips follow the style.
  static void RemoveMenusFromSystemHooks();
};

}  // namespace Lumetra::Platform
