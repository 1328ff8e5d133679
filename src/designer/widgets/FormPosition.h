// The place of a designer window on the screen: the main window's and the dialogs' saved place
// (a TFormPosition of the program configuration), put back when the window shows and kept when
// it closes, and the placing itself, which keeps a window within the screen's free area. The
// windows that remember where the user left them all do it through these functions.
//
// Left and Top are the position of the window's outer frame, Width and Height its inner size.
// The frame's thickness is the window manager's and is not known before the window shows, so
// the size is kept without it: a restored window neither grows nor shrinks by its frame from
// one use to the next, and its frame comes back where it was.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace Lumetra::Shared {
class TFormPosition;
}

namespace Lumetra::Designer {

// Nothing when no place was saved yet (Width 0). A saved State of 2 maximizes `Form`; any other
// State places it (PlaceForm) with its frame at the saved Left and Top and the saved size.
void RestoreFormPosition(QWidget& Form, const Shared::TFormPosition& Position);
// Saves `Form`'s frame position, inner size and window state (0 normal, 1 minimized, 2
// maximized).
void StoreFormPosition(const QWidget& Form, Shared::TFormPosition& Position);

// Puts `Form`'s frame at `FramePosition` with an inner size of `ClientSize`, fitted into the
// free area (without task bars and panels) of the screen at that place: made as small as needed
// and moved as little as needed to lie inside it. Until the window manager has put its frame
// around the window, the frame counts as none; once the frame is known the window is placed
// again with it, once.
void PlaceForm(QWidget& Form, QPoint FramePosition, QSize ClientSize);

// Where a window frame `Frame` goes on a screen whose free area is `Available`: where it is
// when it fits there; otherwise made as small as needed to fit and moved as little as needed to
// lie inside the area. An empty area leaves the frame as it is.
QRect FitIntoArea(const QRect& Frame, const QRect& Available);

}  // namespace Lumetra::Designer
