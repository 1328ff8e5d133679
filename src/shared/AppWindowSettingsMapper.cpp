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
    if (FFixedSize) FWindow->setFixedSize(FWindow->size());
    if (Settings.WindowState == 1) states = Qt::WindowMaximized;
  }
  if (Settings.WindowOrder == 1) flags |= Qt::WindowStaysOnTopHint;
  FWindow->setWindowFlags(flags);
  FStartStates = states;
  FWindow->setWindowState(states);
}

void TAppWindowSettingsMapper::WindowEvent(const QEvent* Event) {
  switch (Event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      FitFrame();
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
    QTimer::singleShot(0, FWindow, [window, states] {
      if (!window) return;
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
  const QSize frame = FrameSize();
  if (frame.width() <= 0 && frame.height() <= 0) return;  // not framed (yet)
  FFrameFitted = true;
  const auto inner = [&frame](const QSize& Outer) {
    return QSize(qMax(1, Outer.width() - frame.width()), qMax(1, Outer.height() - frame.height()));
  };
  ApplySizeLimits(frame);
  if (FFixedSize)
    FWindow->setFixedSize(inner(FOuterSize));
  else
    FWindow->resize(inner(FOuterSize));
  if (FCentred) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      FWindow->move(screen->virtualGeometry().center() -
                    QPoint(FOuterSize.width() / 2, FOuterSize.height() / 2));
  }
}

QSize TAppWindowSettingsMapper::FrameSize() const {
  return FWindow->frameGeometry().size() - FWindow->geometry().size();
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
  FWindow->setWindowFlags(Flags);
  if (visible) FWindow->show();
}

void TAppWindowSettingsMapper::SetWindowBorder(int Value) {
  FWindowBorder = Value >= 0 && Value <= 5 ? Value : 2;
  FFixedSize = !BorderIsSizeable(FWindowBorder);
  if (FFixedSize)
    FWindow->setFixedSize(FWindow->size());
  else
    ApplySizeLimits(FrameSize());
  ChangeWindowFlags(BorderFlags(FWindowBorder) |
                    (FWindow->windowFlags() & Qt::WindowStaysOnTopHint));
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
