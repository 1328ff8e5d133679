/*
 * Turns a table of named colour sets into full palettes and, for dark styles, tool-tip style
 * sheets, and switches the whole application between them and the look it had before. Process-wide
 * state reached through State() records that original look once, just before the first switch or
 * menu hook. The same state holds the active table entry, or null for the system look. TrySetStyle
 * installs the outlined Fusion proxy when leaving the system look and then sets palette and sheet;
 * going back recreates the recorded style by name. A separate application event filter pins menus
 * to the recorded system palette.
 */
#include "platform/styles/StyleManager.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <cmath>
#include <iterator>

#include "platform/dialogs/MessageDialogs.h"
#include "platform/styles/OutlinedStyle.h"

namespace Lumetra::Platform {

namespace {

// A style is a handful of colours from which its whole palette is derived.
struct TStyleColours {
  // Name is matched without regard to letter case. Dark picks the factors PaletteOf uses and
  // decides whether a tool-tip style sheet is made.
  const char* Name;
  bool Dark;
  QRgb Window;     // forms and panels
  QRgb Base;       // edit boxes and lists
  QRgb Text;       // all text on the above
  QRgb Button;     // buttons, tool tips
  QRgb Highlight;  // the accent: selection and focus
  QRgb Link;
};

// Light styles first, then dark ones; every pair of text and background is easy to read.
constexpr TStyleColours Styles[] = {
    {"Harbor Light", false, 0xEEF2F6, 0xFFFFFF, 0x1B2430, 0xE1E7EE, 0x2F6FB3, 0x1F5FA8},
    {"Rice Paper", false, 0xF7F7F5, 0xFFFFFF, 0x202020, 0xECECE8, 0x6B4FA0, 0x5B3E94},
    {"Linen", false, 0xF4EFE6, 0xFFFDF8, 0x2E2A24, 0xE8E0D2, 0xA0522D, 0x8B4513},
    {"Birch", false, 0xF2F1EC, 0xFFFFFF, 0x26302A, 0xE2E4DC, 0x4F7F52, 0x2F6B35},
    {"Meadow", false, 0xEAF3E6, 0xFBFFF8, 0x1E2B1C, 0xD8E8D0, 0x3C8D2F, 0x2D6E22},
    {"Dune", false, 0xF3E9D8, 0xFFF9EE, 0x3A2E1E, 0xE6D6BC, 0xC27C0E, 0x7A4F00},
    {"Seashell", false, 0xFBF1EE, 0xFFFFFF, 0x3A2522, 0xF2DFD9, 0xD0605E, 0xA33B39},
    {"Frost Morning", false, 0xEDF4F8, 0xFFFFFF, 0x18303F, 0xDCE8EF, 0x2A8BB8, 0x1B6A91},
    {"Citrus Light", false, 0xFAF8E8, 0xFFFFFF, 0x2C2A14, 0xEFEBCB, 0x8DA100, 0x5E6B00},
    {"Blush Pink", false, 0xF8EEF2, 0xFFFFFF, 0x35202A, 0xEEDAE3, 0xB0406E, 0x8E2F57},
    {"Pistachio", false, 0xEEF4E4, 0xFFFFFF, 0x263020, 0xDDE8CF, 0x6E9B3A, 0x4C7322},
    {"Clay Light", false, 0xF1E6E0, 0xFFFAF7, 0x3B2A24, 0xE3D0C6, 0xB5583A, 0x93442B},
    {"Fjord Light", false, 0xE9EFF1, 0xFFFFFF, 0x1F2D33, 0xD6E0E4, 0x3D7A8C, 0x2A5E6E},
    {"Lilac Mist", false, 0xF1EEF7, 0xFFFFFF, 0x2B2436, 0xE2DCEE, 0x7B5EA7, 0x5F4389},
    {"Sunbaked Sand", false, 0xEDE6DA, 0xFBF8F2, 0x33302A, 0xDDD3C2, 0x9C6B30, 0x7A5020},
    {"Porcelain Blue", false, 0xEEF1F7, 0xFFFFFF, 0x1E2640, 0xDEE3F0, 0x3552A0, 0x27408A},
    {"Mint Breeze", false, 0xE8F5F1, 0xFFFFFF, 0x17332C, 0xD3EBE3, 0x1F9A7A, 0x137058},
    {"Honey Glaze", false, 0xFBF3DF, 0xFFFDF5, 0x33290F, 0xF1E2BA, 0xD99A00, 0x7A5700},
    {"Overcast", false, 0xE6E8EA, 0xF7F8F9, 0x212529, 0xD5D9DD, 0x5C6B7A, 0x3D4D5E},
    {"Windows10 SlateGray", true, 0x353B43, 0x2A2F36, 0xE4E7EB, 0x3E454F, 0x4A8AD4, 0x7FB2F0},
    {"Harbor Night", true, 0x1E2530, 0x161C25, 0xDCE3EC, 0x2A3341, 0x3D7FD0, 0x82B4F2},
    {"Basalt", true, 0x2A2A2A, 0x1F1F1F, 0xE6E6E6, 0x363636, 0xC9932E, 0xE8B65A},
    {"Ember", true, 0x2B1F1C, 0x211816, 0xF0E2DC, 0x3A2A26, 0xD9572B, 0xF08A63},
    {"Deep Forest", true, 0x1C2620, 0x151D18, 0xDDE8DF, 0x27352C, 0x3F9E5A, 0x7ACB8F},
    {"Midnight Teal", true, 0x16272B, 0x101E21, 0xD6ECEE, 0x21373C, 0x1FA3A8, 0x62D0D4},
    {"Ink Blue", true, 0x141C33, 0x0E1427, 0xDCE2F5, 0x1E2945, 0x4C6EDB, 0x8CA5F5},
    {"Plum Night", true, 0x261C2B, 0x1C1420, 0xEEDFF2, 0x35283B, 0xA256C2, 0xCC96E2},
    {"Volcanic", true, 0x231E1E, 0x1A1616, 0xEFE3E1, 0x322A2A, 0xD23B3B, 0xF07C7C},
    {"Moss Dark", true, 0x252A1E, 0x1C2017, 0xE6EBDD, 0x333A29, 0x8AA83B, 0xB7D16E},
    {"Roasted Bean", true, 0x2A221D, 0x201A16, 0xEFE4DA, 0x3A2F28, 0xB9834F, 0xDDAE80},
    {"Violet Hour", true, 0x1D1B26, 0x15141C, 0xE3E1EE, 0x2A2836, 0x7569D6, 0xA89FF0},
    {"Storm Petrel", true, 0x262B30, 0x1D2125, 0xE1E6EA, 0x333940, 0x5B9BB5, 0x93C4D8},
    {"Trench Blue", true, 0x0F1418, 0x0A0E11, 0xD3DCE2, 0x1A2127, 0x2D8CC4, 0x6CB8E6},
    {"Wine Cellar", true, 0x2A1A1F, 0x1F1317, 0xF0DEE3, 0x3B252C, 0xB03A5B, 0xE07A96},
    {"Pine Night", true, 0x17231F, 0x111A17, 0xD9E9E2, 0x22332D, 0x2E8F6D, 0x6FC9A6},
    {"Ironwood", true, 0x2C2B28, 0x22211F, 0xE8E6E1, 0x3A3935, 0x7E9CB0, 0xA9C3D4},
    {"Dusk Orange", true, 0x2B2420, 0x211B18, 0xF2E6DC, 0x3B322C, 0xE07B1F, 0xF5A55C},
    {"Indigo Night", true, 0x1A1830, 0x121125, 0xE0DEF5, 0x262445, 0x5B4FD0, 0x9B91F0},
    {"Peat", true, 0x26231F, 0x1D1A17, 0xE9E3DA, 0x34302B, 0x9E7A4A, 0xCFAE7F},
};

QColor Blend(const QColor& A, const QColor& B, double ShareOfB) {
  // Each channel is mixed linearly and rounded: 255 blended toward 238 with ShareOfB 0.6 gives 255
  // - 10.2 + 0.5, truncated to 245. A share of 0 returns A and a share of 1 returns B.
  const auto mix = [ShareOfB](int X, int Y) { return int(X + (Y - X) * ShareOfB + 0.5); };
  return QColor(mix(A.red(), B.red()), mix(A.green(), B.green()), mix(A.blue(), B.blue()));
}

double Luminance(const QColor& Colour) {
  const auto channel = [](double C) {
    // Each gamma-encoded channel in [0, 1] is linearised before the weighted sum, giving a
    // relative luminance from 0 for black to 1 for white.
    return C <= 0.03928 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(Colour.redF()) + 0.7152 * channel(Colour.greenF()) +
         0.0722 * channel(Colour.blueF());
}

// White or black, whichever reads better on `Background`.
QColor TextOn(const QColor& Background) {
  const double light = Luminance(Background);
  // Compares the contrast of white, 1.05/(L+0.05), with that of black, (L+0.05)/0.05. The two meet
  // near L = 0.18, so at L = 0.2 black wins (5 against 4.2), and a tie goes to white.
  return (1.05) / (light + 0.05) >= (light + 0.05) / 0.05 ? QColor(Qt::white) : QColor(Qt::black);
}

QPalette PaletteOf(const TStyleColours& Style) {
  const QColor window(Style.Window), base(Style.Base), text(Style.Text), button(Style.Button),
      highlight(Style.Highlight), link(Style.Link);
  QPalette palette;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Window, window);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Base, base);
    // Each fraction pulls a derived colour partway toward the other colour. Alternate rows sit 60%
    // of the way from base to window, placeholders halfway from text to base, and visited links
    // 35% of the way toward text.
    palette.setColor(group, QPalette::AlternateBase, Blend(base, window, 0.6));
    palette.setColor(group, QPalette::ToolTipBase, button);
    palette.setColor(group, QPalette::ToolTipText, text);
    palette.setColor(group, QPalette::PlaceholderText, Blend(text, base, 0.5));
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::Button, button);
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::BrightText,
                     Style.Dark ? QColor(Qt::white) : QColor(Qt::black));
    // Light, Midlight, Mid and Dark are graded from the button colour, with separate factors for
    // dark and light styles; Shadow is plain black on dark styles.
    palette.setColor(group, QPalette::Light, button.lighter(Style.Dark ? 135 : 125));
    palette.setColor(group, QPalette::Midlight, button.lighter(Style.Dark ? 118 : 110));
    palette.setColor(group, QPalette::Mid, button.darker(Style.Dark ? 125 : 130));
    palette.setColor(group, QPalette::Dark, button.darker(Style.Dark ? 160 : 170));
    palette.setColor(group, QPalette::Shadow, Style.Dark ? QColor(0, 0, 0) : button.darker(300));
    palette.setColor(group, QPalette::Highlight, highlight);
    // Selected text is whichever of white or black contrasts more with the accent.
    palette.setColor(group, QPalette::HighlightedText, TextOn(highlight));
    palette.setColor(group, QPalette::Link, link);
    palette.setColor(group, QPalette::LinkVisited, Blend(link, text, 0.35));
  }
  // These are set after the loop so they replace the Disabled values it wrote: disabled text sits
  // halfway to the window, and the disabled accent sits halfway toward it.
  const QColor faded = Blend(text, window, 0.5);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, faded);
  palette.setColor(QPalette::Disabled, QPalette::Highlight, Blend(highlight, window, 0.5));
  return palette;
}

QString StyleSheetOf(const TStyleColours& Style) {
  // Some desktops draw tool tips in their own colours; dark styles keep theirs readable.
  if (!Style.Dark) return {};
  // The sheet is appended after any sheet the application already had, so a rule here wins over an
  // earlier one for the same selector.
  return QStringLiteral("QToolTip { color: %1; background-color: %2; border: 1px solid %3; }")
      .arg(QColor(Style.Text).name(), QColor(Style.Button).name(), QColor(Style.Highlight).name());
}

const TStyleColours* FindStyle(const QString& Name) {
  // Returns the first case-insensitive match in table order, and null for any other name,
  // including the system name.
  for (const TStyleColours& style : Styles)
    if (Name.compare(QLatin1String(style.Name), Qt::CaseInsensitive) == 0) return &style;
  return nullptr;
}

// What the program looked like before the first style was activated.
struct TSystemLook {
  // Once set it stays set, so only the look before the first capture is ever recorded.
  bool Captured = false;
  QString StyleName;
  QPalette Palette;
  QString StyleSheet;
};

struct TManagerState {
  TSystemLook System;
  // TrySetStyle compares this by pointer, so asking for the active style again changes nothing.
  const TStyleColours* Active = nullptr;  // none: the system look
  // Keeps a second event filter from being installed.
  bool MenusUnhooked = false;
};

TManagerState& State() {
  // One instance serves the whole process and is created on first use.
  static TManagerState state;
  return state;
}

void CaptureSystemLook() {
  TSystemLook& system = State().System;
  // Without an application there is nothing to record, and Captured stays false so that a later
  // call can try again.
  if (system.Captured || !qApp) return;
  system.Captured = true;
  system.StyleSheet = qApp->styleSheet();
  // Under a style sheet the application's style is the sheet's wrapper, which has no name.
  if (!system.StyleSheet.isEmpty()) qApp->setStyleSheet(QString());
  system.StyleName = QApplication::style()->name();
  // The sheet is put back at once, so the look in use does not change.
  if (!system.StyleSheet.isEmpty()) qApp->setStyleSheet(system.StyleSheet);
  system.Palette = QApplication::palette();
}

// The system colours as a palette of its own: every colour set, so that none of them comes
// from the application's palette.
QPalette FixedSystemPalette() {
  const QPalette& system = State().System.Palette;
  QPalette fixed;
  // Walking every group and role sets each colour explicitly, so the result keeps the recorded
  // colours when the application palette changes later.
  for (int group = 0; group < QPalette::NColorGroups; ++group)
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto g = QPalette::ColorGroup(group);
      const auto r = QPalette::ColorRole(role);
      fixed.setColor(g, r, system.color(g, r));
    }
  return fixed;
}

void KeepInTheSystemLook(QMenu& Menu) {
  // A menu whose palette is already set, including by an earlier call here, keeps that palette.
  if (!Menu.testAttribute(Qt::WA_SetPalette)) Menu.setPalette(FixedSystemPalette());
}

// Gives every menu the system colours before it is first shown. (The toolkit's palettes per
// class of widget give way to the application's palette, so each menu gets its own.)
class TMenuLookFilter : public QObject {
 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Polish)
      if (auto* menu = qobject_cast<QMenu*>(Watched)) KeepInTheSystemLook(*menu);
    // Returning false lets every event, Polish included, go on to its target.
    return false;
  }
};

}  // namespace

// TrySetStyle also matches this name case-insensitively, and there it selects the recorded system
// look rather than a table entry.
QString TStyleManager::SystemStyleName() { return QStringLiteral("Windows"); }

const QStringList& TStyleManager::StyleNames() {
  // Built once, in table order: the light styles, then the dark ones.
  static const QStringList names = [] {
    QStringList list;
    for (const TStyleColours& style : Styles) list << QString::fromLatin1(style.Name);
    return list;
  }();
  return names;
}

bool TStyleManager::IsStyleName(const QString& Name) { return FindStyle(Name) != nullptr; }

bool TStyleManager::GetStyle(const QString& Name, QPalette& Palette, QString& StyleSheet) {
  const TStyleColours* style = FindStyle(Name);
  if (!style) return false;
  Palette = PaletteOf(*style);
  StyleSheet = StyleSheetOf(*style);
  return true;
}

QString TStyleManager::ActiveStyleName() {
  const TStyleColours* active = State().Active;
  return active ? QString::fromLatin1(active->Name) : SystemStyleName();
}

bool TStyleManager::TrySetStyle(const QString& Name, bool ShowError) {
  TManagerState& state = State();
  // The system name is tested before the table, so it selects the recorded look even though no
  // table entry has that name.
  const bool system = Name.compare(SystemStyleName(), Qt::CaseInsensitive) == 0;
  const TStyleColours* style = system ? nullptr : FindStyle(Name);
  if (!system && !style) {
    if (ShowError)
      MessageDialogs().ShowMessage(
          QStringLiteral("The visual style \"%1\" is not available.").arg(Name), ProgramTitle(),
          TMessageKind::Error, TMessageButton::Ok);
    return false;
  }
  // This is checked before qApp, so selecting the active look again succeeds even without an
  // application.
  if (style == state.Active) return true;  // already the look in use
  if (!qApp) return false;
  // The capture must come before the first change below, or the recorded look would be the styled
  // one.
  CaptureSystemLook();
  if (style) {
    // The proxy is installed only when coming from the system look; switching between two table
    // styles keeps the proxy already in place. The application takes ownership of the style.
    if (!state.Active) QApplication::setStyle(new TOutlinedStyle);
    QApplication::setPalette(PaletteOf(*style));
    const QString own = StyleSheetOf(*style);
    qApp->setStyleSheet(state.System.StyleSheet.isEmpty() ? own
                                                          : state.System.StyleSheet + '\n' + own);
  } else {
    // The style is recreated from the recorded name. If the factory returns null, the current
    // style stays and only the palette and sheet go back.
    if (QStyle* original = QStyleFactory::create(state.System.StyleName))
      QApplication::setStyle(original);
    QApplication::setPalette(state.System.Palette);
    qApp->setStyleSheet(state.System.StyleSheet);
  }
  state.Active = style;
  return true;
}

void TStyleManager::RemoveMenusFromSystemHooks() {
  if (!qApp || State().MenusUnhooked) return;
  CaptureSystemLook();
  State().MenusUnhooked = true;
  // The filter is static so it outlives this call, and the MenusUnhooked flag keeps it from being
  // installed twice.
  static TMenuLookFilter filter;
  qApp->installEventFilter(&filter);
  // Menus that already exist were polished before the filter was installed, so they get the system
  // palette here.
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* menu = qobject_cast<QMenu*>(widget)) KeepInTheSystemLook(*menu);
}

}  // namespace Lumetra::Platform
