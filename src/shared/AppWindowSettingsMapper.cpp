#include "shared/AppWindowSettingsMapper.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/system/ServerWindowPlace.h"
#include "shared/AppSettingsFile.h"

namespace Lumetra::Shared {

namespace {

// Whether the window fills more than its normal place: maximized or in full screen.
bool Expanded(Qt::WindowStates States) {
  return States & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

// After a host's change the window is checked this often for its normal place, for up to
// RestoreMs: the window manager answers in its own time. The place counts as taken only when it
// has held for RestoreSettleMs after the last request: a busy window manager's answer may come
// well after the request.
constexpr int RestoreCheckMs = 50;
constexpr int RestoreMs = 5000;
constexpr int RestoreSettleMs = 500;

// Runs `Change` with `Flag` set, which tells the mapper that the window's events come from it.
template <typename TChange>
void Quietly(bool& Flag, TChange Change) {
  const bool was = Flag;
  Flag = true;
  Change();
  Flag = was;
}

}  // namespace

Qt::WindowFlags TAppWindowSettingsMapper::BorderFlags(int WindowBorder) {
  const Qt::WindowFlags decorated = Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                    Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
  switch (WindowBorder) {
    case 0:
      return Qt::Window | Qt::FramelessWindowHint;
    case 1:
      return Qt::Window | decorated | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    case 3:
      return Qt::Dialog | decorated;
    case 4:
    case 5:
      return Qt::Tool | decorated;
    default:
      return Qt::Window;
  }
}

bool TAppWindowSettingsMapper::BorderIsSizeable(int WindowBorder) {
  return !(WindowBorder == 1 || WindowBorder == 3 || WindowBorder == 4);
}

TAppWindowSettingsMapper::TAppWindowSettingsMapper(QWidget* Window) : FWindow(Window) {}

void TAppWindowSettingsMapper::Apply(const TAppSettings& Settings) {
  // The stored sizes include the frame. Until the window manager has framed the window they
  // are taken for the client area; FitFrame then takes the frame off.
  FOuterSize = QSize(qMax(1, Settings.Width), qMax(1, Settings.Height));
  FOuterMinimum = QSize(qMax(0, Settings.MinWidth), qMax(0, Settings.MinHeight));
  // A maximum below the minimum cannot hold with it: the minimum wins, as it does for a new
  // place and size, and the window keeps a size the window manager can give it.
  const auto maximum = [](int Maximum, int Minimum) {
    return Maximum > 0 ? qMax(Maximum, Minimum) : 0;
  };
  FOuterMaximum = QSize(maximum(Settings.MaxWidth, FOuterMinimum.width()),
                        maximum(Settings.MaxHeight, FOuterMinimum.height()));
  FWindow->resize(FOuterSize);
  ApplySizeLimits(QSize(0, 0));

  FCentred = Settings.WindowPosition == 0;
  if (FCentred) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      FWindow->move(screen->virtualGeometry().center() -
                    QPoint(FWindow->width() / 2, FWindow->height() / 2));
  }

  Qt::WindowFlags flags;
  Qt::WindowStates states = Qt::WindowNoState;
  FFullScreen = Settings.WindowStyle == 1;
  if (FFullScreen) {
    flags = Qt::Window | Qt::FramelessWindowHint;
    states = Qt::WindowMaximized;
    FWindowBorder = 0;
  } else {
    FWindowBorder = Settings.WindowBorder;
    flags = BorderFlags(Settings.WindowBorder);
    FFixedSize = !BorderIsSizeable(Settings.WindowBorder);
    if (Settings.WindowState == 1) states = Qt::WindowMaximized;
  }
  if (Settings.WindowOrder == 1) flags |= Qt::WindowStaysOnTopHint;
  FollowNormalGeometry();
  FWindow->setWindowFlags(flags);
  FStartStates = states;
  // A window that starts maximized is not locked until it is normal.
  ApplySizeLock(states);
  FWindow->setWindowState(states);
}

void TAppWindowSettingsMapper::WindowEvent(const QEvent* Event) {
  switch (Event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      FitFrame();
      WatchNormalGeometry(Event);
      break;
    default:
      break;
  }
  // The start state (maximized) is given again once the window is up: the window manager may
  // not have taken it from the hidden window, and the toolkit makes the window anew when a
  // native child joins it after the first show, which may lose it on the old window's way out.
  const bool firstShow = Event->type() == QEvent::Show && !FShown;
  if (Event->type() == QEvent::Show) FShown = true;
  const bool madeAnew = Event->type() == QEvent::WinIdChange && FShown && !FStartStatesRenewed;
  if (madeAnew) FStartStatesRenewed = true;
  if ((firstShow || madeAnew) && FStartStates != Qt::WindowNoState) {
    QPointer<QWidget> window(FWindow);
    const Qt::WindowStates states = FStartStates;
    QTimer::singleShot(0, FWindow, [this, window, states] {
      if (!window) return;
      // The mapper lives as long as its window.
      ApplySizeLock(states);
      window->setWindowState(states);
      if (QWindow* handle = window->windowHandle()) handle->setWindowStates(states);
    });
  }
}

void TAppWindowSettingsMapper::FitFrame() {
  // A window that starts maximized keeps its stored size for its normal state: resizing it
  // here would undo a maximizing still under way.
  if (FFrameFitted || FStartStates != Qt::WindowNoState || !FWindow->isVisible() ||
      FWindow->windowState() != Qt::WindowNoState)
    return;
  if (!Framed()) return;
  const QSize frame = FrameSize();
  FFrameFitted = true;
  Quietly(FChanging, [&] {
    ApplySizeLimits(frame);
    FNormalSize = QSize(qMax(1, FOuterSize.width() - frame.width()),
                        qMax(1, FOuterSize.height() - frame.height()));
    ApplySizeLock(FWindow->windowState());
    FWindow->resize(FNormalSize);
    if (FCentred) {
      if (const QScreen* screen = QGuiApplication::primaryScreen())
        FWindow->move(screen->virtualGeometry().center() -
                      QPoint(FOuterSize.width() / 2, FOuterSize.height() / 2));
    }
  });
  FollowNormalGeometry();
}

void TAppWindowSettingsMapper::ApplySizeLock(Qt::WindowStates States) {
  Quietly(FChanging, [&] {
    if (FFixedSize && !Expanded(States)) {
      const QSize size = FNormalSize;
      FWindow->setFixedSize(size);
    } else {
      ApplySizeLimits(FrameSize());
    }
  });
}

void TAppWindowSettingsMapper::WatchNormalGeometry(const QEvent* Event) {
  if (FChanging) return;
  // The window manager, not the host, changed the state: the lock follows it.
  if (Event->type() == QEvent::WindowStateChange && FFixedSize)
    ApplySizeLock(FWindow->windowState());
  if (FRestorePending || !FWindow->isVisible() || FWindow->windowState() != Qt::WindowNoState)
    return;
  FollowNormalGeometry();
}

void TAppWindowSettingsMapper::FollowNormalGeometry() {
  FNormalSize = FWindow->size();
  FNormalFramePosition = FWindow->pos();
}

void TAppWindowSettingsMapper::RestoreNormalGeometry() {
  if (!FRestorePending || FRestoreSince.elapsed() > RestoreMs) {
    FRestorePending = false;
    FRestoreTimer->stop();
    return;
  }
  QWindow* handle = FWindow->windowHandle();
  if (!handle || !FWindow->isVisible() || FWindow->windowState() != Qt::WindowNoState) return;
  // The frame as the window manager has it now (asked anew: the toolkit does not always hear
  // when it changes, as when a maximized window gets its border back).
  const QMargins margins = handle->frameMargins();
  if (FWindowBorder != 0 && margins.isNull()) return;  // not framed yet
  // A window shown anew, or made normal while the window manager was still taking it, may be
  // maximized there still: that goes first, and its answer is awaited.
  if (Platform::DropServerExpandedStates(*handle)) {
    FRestoreAsked.start();
    return;
  }
  const QRect normal(FNormalFramePosition + QPoint(margins.left(), margins.top()), FNormalSize);
  // Where the window is, as the server has it: the toolkit takes a place it asked for as taken.
  const QRect now = Platform::ServerWindowGeometry(*handle).value_or(FWindow->geometry());
  if (now == normal) {
    // The window is where it should be when the place still holds a while after the last
    // request: a busy window manager's answer to an earlier one may come late.
    if (FRestoreAsked.elapsed() >= RestoreSettleMs) {
      FRestorePending = false;
      FRestoreTimer->stop();
    }
    return;
  }
  if (FRestoreRequest.isValid()) {
    // Not moved since the last request: its answer is awaited a while, then it goes again.
    if (now == FRestoreFrom && FRestoreAsked.elapsed() < RestoreSettleMs) return;
    // A window manager may take the place asked for as that of the frame rather than of the
    // client area (the toolkit does not always know the new frame when it asks): the frame's
    // offset is then taken off the next request. A request taken just as asked needs none.
    // Any other answer (one to an earlier change, or a place of the window manager's own
    // choosing) says nothing of how requests are taken: the request goes again as it was.
    const QPoint miss = now.topLeft() - FRestoreRequest.topLeft();
    const QPoint offset(margins.left(), margins.top());
    if (miss == offset || miss == -offset)
      FRestoreBias += miss;
    else if (miss.isNull())
      FRestoreBias = QPoint();
  }
  FRestoreRequest = normal.translated(-FRestoreBias);
  FRestoreFrom = now;
  Quietly(FChanging, [&] {
    // The widget passes on no place that the toolkit believes already taken.
    if (FWindow->geometry() == FRestoreRequest)
      handle->setGeometry(FRestoreRequest);
    else
      FWindow->setGeometry(FRestoreRequest);
  });
  FRestoreAsked.start();
}

void TAppWindowSettingsMapper::BeginRestore() {
  FRestorePending = true;
  FRestoreSince.start();
  FRestoreAsked.start();
  FRestoreRequest = QRect();
  FRestoreBias = QPoint();
  if (!FRestoreTimer) {
    FRestoreTimer = new QTimer(FWindow);
    FRestoreTimer->setInterval(RestoreCheckMs);
    QObject::connect(FRestoreTimer, &QTimer::timeout, FWindow, [this] { RestoreNormalGeometry(); });
  }
  FRestoreTimer->start();
}

QSize TAppWindowSettingsMapper::FrameSize() const {
  return FWindow->frameGeometry().size() - FWindow->geometry().size();
}

bool TAppWindowSettingsMapper::Framed() const {
  const QSize frame = FrameSize();
  return frame.width() > 0 || frame.height() > 0;
}

namespace {

// A stored limit (0: none) for the client area inside `FrameSide`.
int InnerLimit(int Outer, int FrameSide, int None) {
  return Outer > 0 ? qMax(1, Outer - FrameSide) : None;
}

}  // namespace

QSize TAppWindowSettingsMapper::MinimumSize(const QSize& Frame) const {
  return QSize(InnerLimit(FOuterMinimum.width(), Frame.width(), 0),
               InnerLimit(FOuterMinimum.height(), Frame.height(), 0));
}

QSize TAppWindowSettingsMapper::MaximumSize(const QSize& Frame) const {
  return QSize(InnerLimit(FOuterMaximum.width(), Frame.width(), QWIDGETSIZE_MAX),
               InnerLimit(FOuterMaximum.height(), Frame.height(), QWIDGETSIZE_MAX));
}

void TAppWindowSettingsMapper::ApplySizeLimits(const QSize& Frame) {
  FWindow->setMinimumSize(MinimumSize(Frame));
  FWindow->setMaximumSize(MaximumSize(Frame));
}

void TAppWindowSettingsMapper::ChangeWindowFlags(Qt::WindowFlags Flags) {
  const bool visible = FWindow->isVisible();
  // The window is shown anew, and the window manager may place it elsewhere than it was.
  if (visible) BeginRestore();
  Quietly(FChanging, [&] {
    FWindow->setWindowFlags(Flags);
    if (visible) FWindow->show();
  });
}

void TAppWindowSettingsMapper::SetWindowBorder(int Value) {
  FWindowBorder = Value >= 0 && Value <= 5 ? Value : 2;
  FFixedSize = !BorderIsSizeable(FWindowBorder);
  // The normal size, not that of the moment: a window on its way back from maximized still
  // shows the maximized size.
  ApplySizeLock(FWindow->windowState());
  ChangeWindowFlags(BorderFlags(FWindowBorder) |
                    (FWindow->windowFlags() & Qt::WindowStaysOnTopHint));
}

void TAppWindowSettingsMapper::SetWindowState(Qt::WindowStates Value) {
  // The lock goes before the window manager is asked to maximize, and comes back after the
  // window has been asked back to normal (resizing a maximized window would make it normal
  // without the window manager knowing).
  const bool toNormal = !Expanded(Value);
  const bool back = toNormal && Expanded(FWindow->windowState());
  if (!toNormal) ApplySizeLock(Value);
  if (back) BeginRestore();
  Quietly(FChanging, [&] { FWindow->setWindowState(Value); });
  if (toNormal) ApplySizeLock(Value);
  // The normal size at once, as a fixed border's lock gives it: a window shown anew before the
  // window manager has answered would be framed at the maximized size.
  if (back) Quietly(FChanging, [&] { FWindow->resize(FNormalSize); });
}

void TAppWindowSettingsMapper::SetWindowRect(const QRect& Outer) {
  // The client area inside the frame the window has now.
  const QRect outer = FWindow->frameGeometry();
  const QRect inner = FWindow->geometry();
  const QRect client =
      Outer.adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                     inner.right() - outer.right(), inner.bottom() - outer.bottom());
  FRestorePending = false;
  if (FRestoreTimer) FRestoreTimer->stop();
  const Qt::WindowStates states = FWindow->windowState();
  if (FFixedSize && !Expanded(states)) {
    // The lock moves to the new size in one step: a window manager that sees the size free
    // for a moment may keep the frame of a resizable window.
    const QSize frame = FrameSize();
    FNormalSize = client.size().boundedTo(MaximumSize(frame)).expandedTo(MinimumSize(frame));
    ApplySizeLock(states);
    Quietly(FChanging, [&] { FWindow->setGeometry(QRect(client.topLeft(), FNormalSize)); });
  } else {
    Quietly(FChanging, [&] {
      ApplySizeLimits(FrameSize());
      FWindow->setGeometry(client);
    });
  }
  if (!Expanded(FWindow->windowState())) FollowNormalGeometry();
  ApplySizeLock(FWindow->windowState());
}

bool TAppWindowSettingsMapper::StaysOnTop() const {
  return FWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TAppWindowSettingsMapper::SetStaysOnTop(bool Value) {
  if (Value == StaysOnTop()) return;
  ChangeWindowFlags(Value ? FWindow->windowFlags() | Qt::WindowStaysOnTopHint
                          : FWindow->windowFlags() & ~Qt::WindowStaysOnTopHint);
}

}  // namespace Lumetra::Shared
