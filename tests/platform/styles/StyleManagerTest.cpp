/*
 * Checks the named looks of TStyleManager. Its 39 names must be distinct even ignoring letter
 * case, and each palette must pass a contrast ratio computed here. Activation by name must restyle
 * shown windows, reject an unknown name with one error dialog, and restore the system look under
 * the name Windows. TRecordingMessageDialogs records the dialogs, which the tests read from
 * dialogs.Shown. The last two tests check that menus keep the system palette in either order of
 * unhooking them and setting a style.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSet>
#include <QStyle>
#include <QWidget>
#include <cmath>

#include "platform/dialogs/RecordingMessageDialogs.h"
#include "platform/styles/OutlinedStyle.h"
#include "platform/styles/StyleManager.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Platform;
using Lumetra::Tests::TRecordingMessageDialogs;

namespace {

double Luminance(const QColor& Colour) {
  // Linearises an sRGB channel in 0..1: values up to 0.03928 scale linearly, and larger ones
  // follow a 2.4 power curve.
  const auto channel = [](double C) {
    return C <= 0.03928 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
  };
  // Green weighs most: pure green has luminance 0.7152, pure blue only 0.0722.
  return 0.2126 * channel(Colour.redF()) + 0.7152 * channel(Colour.greenF()) +
         0.0722 * channel(Colour.blueF());
}

double Contrast(const QColor& A, const QColor& B) {
  const double a = Luminance(A), b = Luminance(B);
  // The ratio runs from 1 for equal colours to 21: white on black gives (1 + 0.05) / (0 + 0.05) =
  // 21. The 0.05 keeps the ratio finite for black.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QPalette PaletteOf(const QString& Name) {
  QPalette palette;
  QString sheet;
  // EXPECT, since gtest's ASSERT only works in functions returning void. The palette is returned
  // however GetStyle left it, and the sheet is dropped.
  EXPECT_TRUE(TStyleManager::GetStyle(Name, palette, sheet)) << Name.toStdString();
  return palette;
}

}  // namespace

TEST(StyleManager, ThirtyNineDistinctNamedStyles) {
  const QStringList& names = TStyleManager::StyleNames();
  // 39 looks, not counting the system one.
  EXPECT_EQ(names.size(), 39);
  QSet<QString> folded;
  for (const QString& name : names) folded.insert(name.toLower());
  EXPECT_EQ(folded.size(), names.size());  // unique, also ignoring letter case
  EXPECT_TRUE(names.contains("Windows10 SlateGray"));
  EXPECT_FALSE(folded.contains("windows"));  // the system look is not one of them
  EXPECT_EQ(TStyleManager::SystemStyleName(), QStringLiteral("Windows"));

  struct TCase {
    const char* Name;
    bool IsStyle;
  };
  // Matching ignores letter case but nothing else: a trailing space or a dropped space fails, and
  // the system name Windows is not a style name.
  const TCase cases[] = {
      {"Windows10 SlateGray", true},
      {"WINDOWS10 SLATEGRAY", true},
      {"windows10 slategray", true},
      {"Windows10 SlateGray ", false},
      {"Windows10SlateGray", false},
      {"Windows", false},
      {"", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(TStyleManager::IsStyleName(c.Name), c.IsStyle) << c.Name;
}

// Real, distinct and readable looks, light and dark.
TEST(StyleManager, EveryStyleIsReadable) {
  int dark = 0;
  QList<QPalette> seen;
  for (const QString& name : TStyleManager::StyleNames()) {
    SCOPED_TRACE(name.toStdString());
    const QPalette p = PaletteOf(name);
    // Each text role must reach at least 4.5:1 against its background.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::Text, QPalette::Base},
        {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::Link, QPalette::Base},
    };
    for (const auto& [text, background] : pairs)
      EXPECT_GE(Contrast(p.color(text), p.color(background)), 4.5) << text << " on " << background;
    // Disabled text is fainter than normal text, yet still visible.
    const double normal =
        Contrast(p.color(QPalette::Active, QPalette::Text), p.color(QPalette::Window));
    const double disabled =
        Contrast(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Window));
    EXPECT_LT(disabled, normal);
    EXPECT_GT(disabled, 1.5);
    // A window luminance below 0.2 counts a style as dark; at least 10 of the 39 must be dark and
    // at least 10 light.
    if (Luminance(p.color(QPalette::Window)) < 0.2) ++dark;
    // Each palette must differ from every earlier one, so no two names share a look.
    for (const QPalette& other : seen) EXPECT_FALSE(other == p);
    seen << p;
  }
  EXPECT_GE(dark, 10);
  EXPECT_GE(TStyleManager::StyleNames().size() - dark, 10);
}

TEST(StyleManager, ActivationIgnoresLetterCaseAndRestylesEveryWindow) {
  TRecordingMessageDialogs dialogs;
  QWidget window;
  window.show();
  // Before any activation the system look is active, under the name Windows.
  EXPECT_EQ(TStyleManager::ActiveStyleName(), QStringLiteral("Windows"));

  // The second argument decides whether errors are shown. The mixed-case name is accepted, and the
  // canonical name is stored.
  ASSERT_TRUE(TStyleManager::TrySetStyle("windows10 SLATEGRAY", true));
  EXPECT_EQ(TStyleManager::ActiveStyleName(), QStringLiteral("Windows10 SlateGray"));
  const QPalette slate = PaletteOf("Windows10 SlateGray");
  // Both the shown window and the application palette take the new colours.
  EXPECT_EQ(window.palette().color(QPalette::Window), slate.color(QPalette::Window));
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), slate.color(QPalette::Highlight));

  // Again the same: nothing changes. Then another one: the same windows follow.
  EXPECT_TRUE(TStyleManager::TrySetStyle("Windows10 SlateGray", true));
  EXPECT_EQ(TStyleManager::ActiveStyleName(), QStringLiteral("Windows10 SlateGray"));
  // Switching to another style restyles the same, already shown window.
  const QString light = TStyleManager::StyleNames().first();
  ASSERT_TRUE(TStyleManager::TrySetStyle(light, true));
  EXPECT_EQ(TStyleManager::ActiveStyleName(), light);
  EXPECT_EQ(window.palette().color(QPalette::Window), PaletteOf(light).color(QPalette::Window));
  // Fusion, under the outlines of the dark looks.
  const auto* outlined = dynamic_cast<const TOutlinedStyle*>(QApplication::style());
  ASSERT_NE(outlined, nullptr);
  EXPECT_EQ(outlined->baseStyle()->name().toLower(), QStringLiteral("fusion"));
  // No dialog for any valid activation.
  EXPECT_TRUE(dialogs.Shown.empty());
}

TEST(StyleManager, UnknownNameKeepsTheLookAndReportsOnce) {
  TRecordingMessageDialogs dialogs;
  // Set quietly first, so there is a known look to keep.
  ASSERT_TRUE(TStyleManager::TrySetStyle("Windows10 SlateGray", false));
  const QPalette before = QApplication::palette();
  const QString sheetBefore = qApp->styleSheet();

  EXPECT_FALSE(TStyleManager::TrySetStyle("No Such Look", true));
  // Exactly one error dialog, and it names the bad name.
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_TRUE(dialogs.Shown[0].Text.contains("No Such Look"));
  EXPECT_EQ(dialogs.Shown[0].Kind, TMessageKind::Error);
  EXPECT_EQ(TStyleManager::ActiveStyleName(), QStringLiteral("Windows10 SlateGray"));
  // Palette and sheet equal their earlier values, so the failed call changed nothing.
  EXPECT_TRUE(QApplication::palette() == before);
  EXPECT_EQ(qApp->styleSheet(), sheetBefore);

  // Without ShowError nothing is said; an empty name is no style either.
  EXPECT_FALSE(TStyleManager::TrySetStyle("No Such Look", false));
  EXPECT_FALSE(TStyleManager::TrySetStyle("", false));
  // Still only the one dialog from before.
  EXPECT_EQ(dialogs.Shown.size(), 1u);
}

TEST(StyleManager, WindowsRestoresTheSystemLook) {
  TRecordingMessageDialogs dialogs;
  // Set before any style, so it counts as the program's own sheet.
  qApp->setStyleSheet("QLabel { margin: 1px; }");  // the program's own sheet survives
  const QPalette systemPalette = QApplication::palette();
  const QString systemStyle = QApplication::style()->name();
  QWidget window;
  window.show();
  const QColor systemWindow = window.palette().color(QPalette::Window);

  // Before any style, "Windows" is already the look.
  EXPECT_TRUE(TStyleManager::TrySetStyle("Windows", true));
  ASSERT_TRUE(TStyleManager::TrySetStyle("Harbor Night", true));
  EXPECT_NE(window.palette().color(QPalette::Window), systemWindow);
  // The style's sheet comes after the program's, which stays at the start.
  EXPECT_TRUE(qApp->styleSheet().startsWith("QLabel { margin: 1px; }"));

  ASSERT_TRUE(TStyleManager::TrySetStyle("windows", true));  // letter case ignored here too
  EXPECT_EQ(TStyleManager::ActiveStyleName(), QStringLiteral("Windows"));
  // Palette, style name, sheet and window colour all return to the values recorded before any
  // style.
  EXPECT_TRUE(QApplication::palette() == systemPalette);
  EXPECT_EQ(QApplication::style()->name(), systemStyle);
  EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QLabel { margin: 1px; }"));
  EXPECT_EQ(window.palette().color(QPalette::Window), systemWindow);
  EXPECT_TRUE(dialogs.Shown.empty());
}

namespace {

// Menus shown under a dark style keep the system colours while other windows follow the
// style, whether the menus are unhooked before or after the style is set. Each test runs in a
// process of its own, so each order starts from the system look.
void CheckMenusKeepTheSystemColours(bool RemoveFirst) {
  const QColor systemWindow = QApplication::palette().color(QPalette::Window);
  QMenu earlier;  // made before either call, shown only afterwards
  earlier.addAction("Item");
  if (RemoveFirst) TStyleManager::RemoveMenusFromSystemHooks();
  ASSERT_TRUE(TStyleManager::TrySetStyle("Basalt", false));
  if (!RemoveFirst) TStyleManager::RemoveMenusFromSystemHooks();
  QMenu later;
  later.addAction("Item");
  QWidget window;
  window.show();
  // Both menus are popped up only after unhooking, whenever they were made, and must show the
  // system window colour.
  for (QMenu* menu : {&earlier, &later}) {
    menu->popup(QPoint(10, 10));
    EXPECT_EQ(menu->palette().color(QPalette::Window), systemWindow);
    menu->close();
  }
  // The plain window follows Basalt, so only the menus keep the system colours.
  EXPECT_EQ(window.palette().color(QPalette::Window), PaletteOf("Basalt").color(QPalette::Window));
  // Another style later: still the system colours.
  ASSERT_TRUE(TStyleManager::TrySetStyle("Ember", false));
  later.popup(QPoint(10, 10));
  EXPECT_EQ(later.palette().color(QPalette::Window), systemWindow);
}

}  // namespace

TEST(StyleManager, MenusUnhookedBeforeTheStyleKeepTheSystemColours) {
  // The menus are unhooked before Basalt is set.
  CheckMenusKeepTheSystemColours(true);
}

TEST(StyleManager, MenusUnhookedAfterTheStyleKeepTheSystemColours) {
  // The menus are unhooked after Basalt is set.
  CheckMenusKeepTheSystemColours(false);
}
