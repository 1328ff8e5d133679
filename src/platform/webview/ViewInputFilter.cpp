/*
 * Installs itself as an event filter on a view and on every widget below it, including widgets
 * added later. It consumes zoom wheel and gesture input while zoom is off. KeyAction turns keys
 * into actions according to the three enable flags, and eventFilter claims those keys and passes
 * the action to OnAction.
 */
#include "platform/webview/ViewInputFilter.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

namespace Lumetra::Platform {

TViewInputFilter::TViewInputFilter(QWidget* View) : QObject(View) { Watch(View); }

void TViewInputFilter::Watch(QObject* Object) {
  // A non-widget child is skipped, and the widgets below it are skipped with it.
  if (!Object->isWidgetType()) return;
  Object->installEventFilter(this);
  for (QObject* child : Object->children()) Watch(child);
}

bool TViewInputFilter::KeyAction(const QKeyEvent& Key, TAction& Action) const {
  // Only these four modifiers count, so a keypad flag does not stop F5 from matching NoModifier.
  const Qt::KeyboardModifiers modifiers =
      Key.modifiers() &
      (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const int key = Key.key();
  if (DevToolsEnabled &&
      ((key == Qt::Key_F12 && modifiers == Qt::NoModifier) ||
       (key == Qt::Key_I && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)))) {
    Action = TAction::DevTools;
    return true;
  }
  if (BrowserKeysEnabled) {
    if ((key == Qt::Key_F5 && modifiers == Qt::NoModifier) ||
        (key == Qt::Key_R && modifiers == Qt::ControlModifier)) {
      Action = TAction::Reload;
      return true;
    }
    // Only Alt alone navigates; Alt together with any other modifier falls through.
    if (modifiers == Qt::AltModifier && (key == Qt::Key_Left || key == Qt::Key_Right)) {
      Action = key == Qt::Key_Left ? TAction::Back : TAction::Forward;
      return true;
    }
  }
  // Ctrl with "+" or "=" (the same key on many layouts, with or without Shift), "-" and "0".
  if (ZoomEnabled && (modifiers & Qt::ControlModifier) &&
      !(modifiers & (Qt::AltModifier | Qt::MetaModifier))) {
    if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
      Action = TAction::ZoomIn;
      return true;
    }
    if (key == Qt::Key_Minus) {
      Action = TAction::ZoomOut;
      return true;
    }
    if (key == Qt::Key_0) {
      Action = TAction::ZoomReset;
      return true;
    }
  }
  return false;
}

bool TViewInputFilter::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ChildAdded:
      // Each watched widget reports its own ChildAdded, so widgets added at any depth get watched.
      Watch(static_cast<QChildEvent*>(Event)->child());
      break;
    case QEvent::Wheel:
      // The engine zooms on Ctrl+wheel by itself.
      if (!ZoomEnabled && (static_cast<QWheelEvent*>(Event)->modifiers() & Qt::ControlModifier))
        return true;
      break;
    case QEvent::NativeGesture: {
      const auto type = static_cast<QNativeGestureEvent*>(Event)->gestureType();
      if (!ZoomEnabled && (type == Qt::ZoomNativeGesture || type == Qt::SmartZoomNativeGesture))
        return true;
      break;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
      TAction action;
      if (!KeyAction(*static_cast<QKeyEvent*>(Event), action)) break;
      // Claimed on the override so no shortcut takes the key, acted upon on the press.
      Event->accept();
      // The action runs only on the press, so one keystroke acts once even though both of its
      // events are consumed.
      if (Event->type() == QEvent::KeyPress && OnAction) OnAction(action);
      return true;
    }
    default:
      break;
  }
  // Events that were not consumed go on to the engine's widget unchanged.
  return QObject::eventFilter(Watched, Event);
}

}  // namespace Lumetra::Platform
