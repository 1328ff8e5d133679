// The saved place of a designer dialog (a TFormPosition of the program configuration): put back
// when the dialog shows, kept when it closes. The dialogs that remember where the user left
// them all do it through these two functions.
//
// Left and Top are the position of the window's outer frame, Width and Height its inner size.
// The frame's thickness is the window manager's and is not known before the window shows, so
// the size is kept without it: a restored window neither grows nor shrinks by its frame from
// one use to the next.
#pragma once

class QWidget;

namespace Lumetra::Shared {
class TFormPosition;
}

namespace Lumetra::Designer {

// Nothing when no place was saved yet (Width 0). A saved State of 2 maximizes `Form`; any other
// State gives it the saved position and size.
void RestoreFormPosition(QWidget& Form, const Shared::TFormPosition& Position);
// Saves `Form`'s position, size and window state (0 normal, 1 minimized, 2 maximized).
void StoreFormPosition(const QWidget& Form, Shared::TFormPosition& Position);

}  // namespace Lumetra::Designer
