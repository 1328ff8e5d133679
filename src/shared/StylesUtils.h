// The app themes a user chooses from: the visual styles of the style manager by their names,
// "Windows" being the system's own look. Used by the bridge's theme functions (list, read and
// change the running app's theme) and by the designer's app options (list and preview).
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include "shared/MessageError.h"

class QLabel;

namespace Lumetra::Shared {

// A theme preview that cannot be drawn: the system look, or a name of no style.
class TStylesUtilsError : public TMessageError {
 public:
  using TMessageError::TMessageError;
};

class TStylesUtils {
 public:
  TStylesUtils() = delete;

  // The name of the style in use; "Windows" when none is.
  static QString GetActiveTheme();
  // Empties `ThemesList` and fills it with every theme name: "Windows" first, then the style
  // manager's styles in its own order; with `Sorted`, the whole list in alphabetical order,
  // letter case ignored.
  static void GetAvailables(QStringList& ThemesList, bool Sorted);
  // Activates the theme `ThemeName`. A name of no style keeps the look in use; with
  // `ShowError`, an error message says so.
  static void TrySetStyle(const QString& ThemeName, bool ShowError);
  // Paints a sample window of the style `ThemeName`, its caption the theme name, into the
  // label's picture, as large as the label's contents. Raises TStylesUtilsError for exactly
  // "Windows" ("Not available "Windows" preview.") and for a name of no style; either way the
  // label keeps its picture.
  static void DrawThemePreview(const QString& ThemeName, QLabel& TargetImage);
  // The sample window of DrawThemePreview as an image of `Size`; the same errors.
  static QImage ThemePreview(const QString& ThemeName, const QSize& Size);
};

}  // namespace Lumetra::Shared
