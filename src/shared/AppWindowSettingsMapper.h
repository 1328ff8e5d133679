// Gives a top-level window the window settings of an app: its size and size limits (stored with
// the frame, taken off once the window manager has framed the window), centring on the desktop,
// the border with its window flags and the fixed size of a border that cannot be resized, stay
// on top, the start state and full screen. The compiled app's main window and the designer's
// window test both show an app's window through it, so the two look and behave alike.
//
// A fixed border only stops the user from resizing the window. The host's own changes (a new
// place and size, a new state, a new border) go through the mapper, which lets them apply and
// then locks the size again at the normal size they leave. The lock holds in the normal state
// only: a window manager does not maximize a window whose size is fixed.
//
// The mapper does not watch the window by itself: the window calls WindowEvent from its event()
// after its own handling, which lets the mapper fit the frame, renew the start state, follow the
// window's normal place and size and give them back after a host's change.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QEvent;
class QTimer;
class QWidget;

namespace Lumetra::Shared {

struct TAppSettings;

class TAppWindowSettingsMapper {
 public:
  // The window flags of `WindowBorder` (0 none, 1 single, 2 sizeable, 3 dialog, 4 tool window,
  // 5 sizeable tool window; any other value: sizeable) and whether the border lets the user
  // resize the window.
  static Qt::WindowFlags BorderFlags(int WindowBorder);
  static bool BorderIsSizeable(int WindowBorder);

  // `Window` outlives the mapper (the window usually holds it as a member).
  explicit TAppWindowSettingsMapper(QWidget* Window);

  // Gives the window the window fields of `Settings` (Width, Height, the four limits,
  // WindowPosition, WindowStyle, WindowBorder, WindowOrder, WindowState); before it is shown.
  // The stored Top and Left never decide the first position: the window is centred on the
  // desktop, or put wherever the window manager puts a new window.
  void Apply(const TAppSettings& Settings);
  // To be called by the window's event() after its own handling of `Event`.
  void WindowEvent(const QEvent* Event);

  // Whether the settings asked for full screen (no border, maximized).
  bool FullScreen() const { return FFullScreen; }
  // The border in use (WindowBorder's values; 0 in full screen).
  int WindowBorder() const { return FWindowBorder; }
  // A new border (out of range: sizeable), keeping stay-on-top and the window's normal place and
  // size; a fixed border locks the normal size, a sizeable one gets the stored limits back.
  void SetWindowBorder(int Value);
  // A new state (none: normal) asked by the host; a window that comes back to normal comes back
  // to its normal place and size.
  void SetWindowState(Qt::WindowStates Value);
  // Places and sizes the window, `Outer` being its rectangle with the frame it has now; the
  // stored limits apply, a fixed border does not stop it.
  void SetWindowRect(const QRect& Outer);
  bool StaysOnTop() const;
  void SetStaysOnTop(bool Value);
  // The frame's share of the window's outer size; none while the window is not framed.
  QSize FrameSize() const;
  // Whether the window manager has put a frame around the window.
  bool Framed() const;

 private:
  // Once the window manager has framed the window: the stored sizes and limits become those of
  // the frame, and a centred window is centred with its frame.
  void FitFrame();
  // The stored size limits (0: none) given to the window, less `Frame`.
  void ApplySizeLimits(const QSize& Frame);
  QSize MinimumSize(const QSize& Frame) const;
  QSize MaximumSize(const QSize& Frame) const;
  // New window flags; a shown window is shown again, as the toolkit hides it for the change.
  void ChangeWindowFlags(Qt::WindowFlags Flags);
  // A fixed border's lock at the normal size while the window is in the normal state; the stored
  // limits otherwise.
  void ApplySizeLock(Qt::WindowStates States);
  // Follows the normal place and size while the window shows them; puts the window back there
  // after a host's change once the window manager has shown it in the normal state again.
  void WatchNormalGeometry(const QEvent* Event);
  // Takes the window's place and size as its normal ones.
  void FollowNormalGeometry();
  void RestoreNormalGeometry();
  void BeginRestore();

  QWidget* FWindow;
  int FWindowBorder = 2;
  bool FFullScreen = false;
  // The window's size and limits with its frame, as stored (0: no limit).
  QSize FOuterSize;
  QSize FOuterMinimum;
  QSize FOuterMaximum;
  bool FFixedSize = false;
  // The window's client size and its frame's top left in the normal state; the lock's size.
  QSize FNormalSize;
  QPoint FNormalFramePosition;
  // Set by a host's change until the window is back at its normal place and size, which a
  // timer checks: the window manager answers in its own time, and may place the window
  // elsewhere than asked.
  bool FRestorePending = false;
  // Since when the restore runs, and since the last request (or the start).
  QElapsedTimer FRestoreSince;
  QElapsedTimer FRestoreAsked;
  // The last place asked for, where the window was then, and how far from the places asked
  // for the window manager put the window so far.
  QRect FRestoreRequest;
  QRect FRestoreFrom;
  QPoint FRestoreBias;
  QTimer* FRestoreTimer = nullptr;
  // Set while the mapper changes the window itself: what the window reports then is no news.
  bool FChanging = false;
  bool FCentred = false;
  bool FFrameFitted = false;
  // The state the settings asked for, given again once to the window made anew.
  Qt::WindowStates FStartStates = Qt::WindowNoState;
  bool FShown = false;
  bool FStartStatesRenewed = false;
};

}  // namespace Lumetra::Shared
