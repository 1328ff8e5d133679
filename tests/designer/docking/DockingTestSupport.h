// What the tests of dock sites share: letting the window's dock layout settle.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QRect>
#include <QTabBar>
#include <QWidget>
#include <optional>
#include <tuple>
#include <vector>

#include "support/EventLoopWait.h"

namespace Lumetra::Designer::Tests {

// Where every widget of every window is, whether it shows, and which tab each tab bar selects.
inline auto LayoutSnapshot() {
  std::vector<std::tuple<const QWidget*, QRect, bool, int>> snapshot;
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    snapshot.emplace_back(window, window->geometry(), window->isVisible(), -1);
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
      const auto* bar = qobject_cast<const QTabBar*>(widget);
      snapshot.emplace_back(widget, widget->geometry(), widget->isVisible(),
                            bar ? bar->currentIndex() : -1);
    }
  }
  return snapshot;
}

// Runs the event loop until shown, hidden and moved panels are laid out: the dock layout
// applies its changes from the event loop, so the layout has settled once a run of the event
// loop has moved, resized, shown, hidden and selected nothing.
inline void SettleLayout() {
  std::optional<decltype(LayoutSnapshot())> before;
  const bool settled = Lumetra::Tests::WaitUntil([&before] {
    auto now = LayoutSnapshot();
    const bool same = before && *before == now;
    before = std::move(now);
    return same;
  });
  if (!settled) ADD_FAILURE() << "the dock layout did not settle";
}

}  // namespace Lumetra::Designer::Tests
