// Which widget the latest mouse press in the program went to. A page's click notice travels
// from the page's process and arrives after the click, late on a busy machine: by then the user
// may have pressed the mouse elsewhere, and the notice must not take the focus from there.
#pragma once

class QWidget;

namespace Lumetra::Browser {

class TLatestMousePress {
 public:
  TLatestMousePress() = delete;

  // Starts watching the program's mouse presses, once; later calls do nothing. Needs the
  // application object.
  static void Watch();
  // Whether the latest mouse press since Watch went to `Widget` or a widget inside it. Also
  // true when no press has been seen, or the widget it went to is gone: nothing says the
  // user has pressed elsewhere.
  static bool WentInto(const QWidget* Widget);
};

}  // namespace Lumetra::Browser
