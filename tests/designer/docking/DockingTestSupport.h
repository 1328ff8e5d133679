// What the tests of dock sites share: letting the window's dock layout settle.
#pragma once

#include <QTest>

namespace Lumetra::Designer::Tests {

// Runs the event loop a few times, so that shown, hidden and moved panels are laid out (the
// dock layout applies its changes from the event loop).
inline void SettleLayout() {
  for (int i = 0; i < 5; ++i) QTest::qWait(10);
}

}  // namespace Lumetra::Designer::Tests
