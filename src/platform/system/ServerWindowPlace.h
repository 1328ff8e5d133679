// Where the display server and its window manager have a window now, asked of the server
// itself, and its expanded states taken back there.
#pragma once

#include <QRect>
#include <optional>

class QWindow;

namespace Lumetra::Platform {

// The client area of `Window` in screen coordinates as the display server has it at this
// moment. The toolkit takes a place it asks for as the window's own until the window manager
// answers, and hears nothing when a window manager leaves a window where it already was: this
// asks the server in a round trip. Empty when the window has no native window yet or the
// display is not an X11 one.
std::optional<QRect> ServerWindowGeometry(const QWindow& Window);

// Takes maximized and full screen off `Window` where the window manager still has them, and
// says whether it had. The toolkit keeps the states it finds on a hidden window when it shows
// it again, and a change of state asked while the window manager is still taking the window
// goes to the window's property, which a managed window's manager no longer reads: such a
// window comes back maximized though the toolkit has it normal. Both ways are taken: the
// property is rewritten and the window manager is asked. False on a display that is not X11.
bool DropServerExpandedStates(const QWindow& Window);

}  // namespace Lumetra::Platform
