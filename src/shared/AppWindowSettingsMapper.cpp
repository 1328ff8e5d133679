#include "shared/AppWindowSettingsMapper.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "shared/AppSettingsFile.h"

namespace Lumetra::Shared {

namespace {

// Whether the window fills more than its normal place: maximized or in full screen.
bool Expanded(Qt::WindowStates States) {
  return States & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

// How often a host's change puts the window back at its normal place before it gives up.
constexpr int RestoreTries = 3;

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
  FOuterMaximum = QSize(qMax(0, Settings.MaxWidth), qMax(0, Settings.MaxHeight));
  FOuterMinimum = QSize(qMax(0, Settings.MinWidth), qMax(0, Settings.MinHeight));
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
  FNormalSize = FWindow->size();
  FNormalFramePosition = FWindow->pos();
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
      FollowNormalGeometry(Event);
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
  FNormalSize = FWindow->size();
  FNormalFramePosition = FWindow->pos();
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

void TAppWindowSettingsMapper::FollowNormalGeometry(const QEvent* Event) {
  if (FChanging) return;
  // The window manager, not the host, changed the state: the lock follows it.
  if (Event->type() == QEvent::WindowStateChange && FFixedSize)
    ApplySizeLock(FWindow->windowState());
  if (!FWindow->isVisible() || FWindow->windowState() != Qt::WindowNoState) return;
  if (FRestorePending) {
    RestoreNormalGeometry();
    return;
  }
  FNormalSize = FWindow->size();
  FNormalFramePosition = FWindow->pos();
}

void TAppWindowSettingsMapper::RestoreNormalGeometry() {
  if (!FRestorePending || !FWindow->isVisible() || FWindow->windowState() != Qt::WindowNoState)
    return;
  // A framed window is placed by its frame, which the window manager gives it in its own time.
  if (FWindowBorder != 0 && !Framed()) return;
  if ((FWindow->pos() == FNormalFramePosition && FWindow->size() == FNormalSize) ||
      FRestoreTries <= 0) {
    FRestorePending = false;
    return;
  }
  --FRestoreTries;
  const QPoint frameOffset = FWindow->geometry().topLeft() - FWindow->pos();
  Quietly(FChanging,
          [&] { FWindow->setGeometry(QRect(FNormalFramePosition + frameOffset, FNormalSize)); });
}

void TAppWindowSettingsMapper::BeginRestore() {
  FRestorePending = true;
  FRestoreTries = RestoreTries;
}

QSize TAppWindowSettingsMapper::FrameSize() const {
  return FWindow->frameGeometry().size() - FWindow->geometry().size();
}

bool TAppWindowSettingsMapper::Framed() const {
  const QSize frame = FrameSize();
  return frame.width() > 0 || frame.height() > 0;
}

void TAppWindowSettingsMapper::ApplySizeLimits(const QSize& Frame) {
  const auto inner = [](int Outer, int FrameSide, int None) {
    return Outer > 0 ? qMax(1, Outer - FrameSide) : None;
  };
  FWindow->setMinimumSize(inner(FOuterMinimum.width(), Frame.width(), 0),
                          inner(FOuterMinimum.height(), Frame.height(), 0));
  FWindow->setMaximumSize(inner(FOuterMaximum.width(), Frame.width(), QWIDGETSIZE_MAX),
                          inner(FOuterMaximum.height(), Frame.height(), QWIDGETSIZE_MAX));
}

void TAppWindowSettingsMapper::ChangeWindowFlags(Qt::WindowFlags Flags) {
  const bool visible = FWindow->isVisible();
  // The window is shown anew, and the window manager may place it elsewhere than it was.
  if (visible) BeginRestore();
  Quietly(FChanging, [&] {
    FWindow->setWindowFlags(Flags);
    if (visible) FWindow->show();
  });
  RestoreNormalGeometry();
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
  if (!toNormal) ApplySizeLock(Value);
  if (toNormal && Expanded(FWindow->windowState())) BeginRestore();
  Quietly(FChanging, [&] { FWindow->setWindowState(Value); });
  if (toNormal) ApplySizeLock(Value);
  RestoreNormalGeometry();
}

void TAppWindowSettingsMapper::SetWindowRect(const QRect& Outer) {
  // The client area inside the frame the window has now.
  const QRect outer = FWindow->frameGeometry();
  const QRect inner = FWindow->geometry();
  const QRect client =
      Outer.adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                     inner.right() - outer.right(), inner.bottom() - outer.bottom());
  FRestorePending = false;
  Quietly(FChanging, [&] {
    ApplySizeLimits(FrameSize());
    FWindow->setGeometry(client);
  });
  if (!Expanded(FWindow->windowState())) {
    FNormalSize = FWindow->size();
    FNormalFramePosition = FWindow->pos();
  }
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
