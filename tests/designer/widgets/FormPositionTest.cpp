// The saved place of a dialog: put back only when one was saved, maximized for State 2, and
// kept with the window's state.
#include <gtest/gtest.h>

#include <QWidget>

#include "designer/widgets/FormPosition.h"
#include "shared/ProgramConfig.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Designer;
using Lumetra::Shared::TFormPosition;

namespace {

// Fills every field of the saved place in one call, so each case below differs from the others
// only in Width and State.
void Set(TFormPosition& Position, int Left, int Top, int Width, int Height, int State) {
  Position.Left = Left;
  Position.Top = Top;
  Position.Width = Width;
  Position.Height = Height;
  Position.State = State;
}

}  // namespace

// The form starts at (10,20) sized 300x200 and the saved place is (40,50) sized 420x260. A Width
// of 0 leaves the start geometry even with State 2. Width 420 with State 0 or 1 moves the form to
// the saved place and never minimizes it. Width 420 with State 2 maximizes it instead.
TEST(FormPosition, RestoredOnlyWhenAWidthWasStored) {
  const struct {
    const char* Case;
    int Width;
    int State;
    QRect Expected;  // the window's place and size afterwards
    bool Maximized;
  } cases[] = {
      {"never saved", 0, 0, QRect(10, 20, 300, 200), false},
      {"never saved, maximized state", 0, 2, QRect(10, 20, 300, 200), false},
      {"saved", 420, 0, QRect(40, 50, 420, 260), false},
      {"saved minimized", 420, 1, QRect(40, 50, 420, 260), false},
      {"saved maximized", 420, 2, QRect(10, 20, 300, 200), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    QWidget form;
    form.setGeometry(10, 20, 300, 200);
    TFormPosition position;
    Set(position, 40, 50, c.Width, 260, c.State);
    RestoreFormPosition(form, position);
    EXPECT_EQ(form.isMaximized(), c.Maximized);
    EXPECT_FALSE(form.isMinimized());
    // A maximized window's geometry comes from the window system, so only the unmaximized cases
    // compare place and size.
    if (!c.Maximized) {
      EXPECT_EQ(form.pos(), c.Expected.topLeft());
      EXPECT_EQ(form.size(), c.Expected.size());
    }
  }
}

TEST(FormPosition, StoresThePlaceSizeAndState) {
  QWidget form;
  form.move(33, 44);
  form.resize(321, 123);
  TFormPosition position;
  StoreFormPosition(form, position);
  EXPECT_EQ(QRect(position.Left, position.Top, position.Width, position.Height),
            QRect(33, 44, 321, 123));
  EXPECT_EQ(position.State, 0);
  // After the normal window stored State 0, maximized must store 2 and minimized 1; the pairs run
  // in that order on the same form and position.
  for (const auto& [state, stored] :
       {std::pair{Qt::WindowMaximized, 2}, std::pair{Qt::WindowMinimized, 1}}) {
    form.setWindowState(state);
    StoreFormPosition(form, position);
    EXPECT_EQ(position.State, stored);
  }

  // What is stored comes back as it was.
  QWidget again;
  // The loop left State at 1, so the stored place is set again with State 0 and restored onto a
  // fresh widget to show the round trip gives back (33,44) 321x123.
  Set(position, 33, 44, 321, 123, 0);
  RestoreFormPosition(again, position);
  EXPECT_EQ(again.geometry(), QRect(33, 44, 321, 123));
}
