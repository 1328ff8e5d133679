// What a widget's text reads on the screen, as the accessibility layer tells it to a screen
// reader: a label's rich text without its markup, a tab's caption without its shortcut marks.
#pragma once

#include <QAccessible>
#include <QLabel>
#include <QString>
#include <QTabBar>

namespace Lumetra::Tests {

inline QString ShownText(QLabel& Label) {
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&Label);
  return shown ? shown->text(QAccessible::Name) : QString();
}

// The caption of the tab `Index` of `Bar`.
inline QString ShownText(QTabBar& Bar, int Index) {
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&Bar);
  QAccessibleInterface* tab = bar ? bar->child(Index) : nullptr;
  return tab ? tab->text(QAccessible::Name) : QString();
}

}  // namespace Lumetra::Tests
