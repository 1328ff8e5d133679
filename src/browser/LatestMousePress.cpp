#include "browser/LatestMousePress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace Lumetra::Browser {

namespace {

// Sees every event the application delivers and keeps the widget the latest press went to. A
// press a widget leaves alone goes on to its parent: that is the same press, and the widget kept
// is the first one.
class TPressWatcher : public QObject {
 public:
  using QObject::QObject;

  QPointer<QWidget> Pressed;
  quint64 PressedAt = 0;
  bool Seen = false;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if ((Event->type() != QEvent::MouseButtonPress &&
         Event->type() != QEvent::MouseButtonDblClick) ||
        !Watched->isWidgetType())
      return false;
    auto* widget = static_cast<QWidget*>(Watched);
    const quint64 at = static_cast<const QInputEvent*>(Event)->timestamp();
    const bool passedOn = Seen && Pressed && at == PressedAt && widget->isAncestorOf(Pressed);
    if (!passedOn) {
      Pressed = widget;
      PressedAt = at;
      Seen = true;
    }
    return false;
  }
};

TPressWatcher* Watcher = nullptr;

}  // namespace

void TLatestMousePress::Watch() {
  QCoreApplication* application = QCoreApplication::instance();
  if (Watcher || !application) return;
  // Owned by the application: it goes when the application goes.
  Watcher = new TPressWatcher(application);
  QObject::connect(Watcher, &QObject::destroyed, [] { Watcher = nullptr; });
  application->installEventFilter(Watcher);
}

bool TLatestMousePress::WentInto(const QWidget* Widget) {
  if (!Watcher || !Watcher->Seen || !Watcher->Pressed) return true;
  return Widget && (Watcher->Pressed == Widget || Widget->isAncestorOf(Watcher->Pressed));
}

}  // namespace Lumetra::Browser
