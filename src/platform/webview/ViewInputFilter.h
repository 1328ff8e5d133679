// The keyboard, wheel and gesture input of one engine view, seen before the engine: it blocks
// the user's zoom when zoom is off and gives the browser keys (reload, history, zoom steps,
// developer tools) their meaning when they are on. The engine takes its input in a child
// widget of the view that it may replace; the filter follows each new child.
#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace Lumetra::Platform {

class TViewInputFilter : public QObject {
  Q_OBJECT
 public:
  enum class TAction { Reload, Back, Forward, ZoomIn, ZoomOut, ZoomReset, DevTools };

  // Filters the input of `View` and of every child it has or gets.
  explicit TViewInputFilter(QWidget* View);

  bool ZoomEnabled = false;
  bool BrowserKeysEnabled = false;
  bool DevToolsEnabled = false;

  // Runs the action of a browser key.
  std::function<void(TAction Action)> OnAction;

  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Watch(QObject* Object);
  // The action of the key, when it has one in the current settings.
  bool KeyAction(const QKeyEvent& Key, TAction& Action) const;
};

}  // namespace Lumetra::Platform
