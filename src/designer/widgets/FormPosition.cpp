#include "designer/widgets/FormPosition.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "shared/ProgramConfig.h"

namespace Lumetra::Designer {

namespace {

constexpr qint32 NormalState = 0;
constexpr qint32 MinimizedState = 1;
constexpr qint32 MaximizedState = 2;

// The frame the window manager has put around `Form`; none before it has.
QMargins FrameMargins(const QWidget& Form) {
  return Form.windowHandle() ? Form.windowHandle()->frameMargins() : QMargins();
}

// The free area of the screen at `Point`, else of the form's own screen.
QRect AvailableArea(const QWidget& Form, QPoint Point) {
  QScreen* screen = QGuiApplication::screenAt(Point);
  if (!screen) screen = Form.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// Places the form with the frame it has now; returns that frame.
QMargins Place(QWidget& Form, QPoint FramePosition, QSize ClientSize) {
  const QMargins frame = FrameMargins(Form);
  const QRect wanted(FramePosition, ClientSize.grownBy(frame));
  const QRect placed = FitIntoArea(wanted, AvailableArea(Form, FramePosition));
  Form.resize(placed.size().shrunkBy(frame));
  // Before its window exists a form's position is its frame's; a window that exists but has no
  // frame yet is told that the position is its frame's, so that the window manager puts the
  // frame there rather than the inner area.
  Form.move(placed.topLeft());
  if (QWindow* window = Form.windowHandle(); window && frame.isNull())
    window->setFramePosition(placed.topLeft());
  return frame;
}

// Places its form again, once, when the window manager's frame has become known (it shows or
// moves with another frame than the one it was placed with).
class TFramePlacement : public QObject {
 public:
  TFramePlacement(QWidget& Form, QPoint FramePosition, QSize ClientSize)
      : QObject(&Form), FForm(&Form), FFramePosition(FramePosition), FClientSize(ClientSize) {
    setObjectName(QLatin1String(Name));
    FPlacedFrame = Place(Form, FramePosition, ClientSize);
    Form.installEventFilter(this);
  }

  static constexpr const char* Name = "LumetraFramePlacement";

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == FForm && (Event->type() == QEvent::Move || Event->type() == QEvent::Show))
      PlaceWithFrame();
    return false;
  }

 private:
  void PlaceWithFrame() {
    if (!FForm || !FForm->isVisible() || FForm->windowState() != Qt::WindowNoState ||
        FrameMargins(*FForm) == FPlacedFrame)
      return;
    FForm->removeEventFilter(this);
    Place(*FForm, FFramePosition, FClientSize);
    deleteLater();
  }

  QPointer<QWidget> FForm;
  const QPoint FFramePosition;
  const QSize FClientSize;
  QMargins FPlacedFrame;
};

}  // namespace

QRect FitIntoArea(const QRect& Frame, const QRect& Available) {
  if (Available.isEmpty() || Available.contains(Frame)) return Frame;
  QRect fitted(Frame.topLeft(), Frame.size().boundedTo(Available.size()));
  if (fitted.right() > Available.right()) fitted.moveRight(Available.right());
  if (fitted.bottom() > Available.bottom()) fitted.moveBottom(Available.bottom());
  if (fitted.left() < Available.left()) fitted.moveLeft(Available.left());
  if (fitted.top() < Available.top()) fitted.moveTop(Available.top());
  return fitted;
}

void PlaceForm(QWidget& Form, QPoint FramePosition, QSize ClientSize) {
  // A later place replaces one still waiting for the frame.
  delete Form.findChild<QObject*>(QLatin1String(TFramePlacement::Name), Qt::FindDirectChildrenOnly);
  new TFramePlacement(Form, FramePosition, ClientSize);
}

void RestoreFormPosition(QWidget& Form, const Shared::TFormPosition& Position) {
  if (Position.Width == 0) return;
  if (Position.State == MaximizedState) {
    Form.setWindowState((Form.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    return;
  }
  PlaceForm(Form, QPoint(Position.Left, Position.Top), QSize(Position.Width, Position.Height));
}

void StoreFormPosition(const QWidget& Form, Shared::TFormPosition& Position) {
  // A top-level widget's position is its frame's.
  const QPoint place = Form.pos();
  Position.Left = place.x();
  Position.Top = place.y();
  Position.Width = Form.width();
  Position.Height = Form.height();
  const Qt::WindowStates state = Form.windowState();
  Position.State = state.testFlag(Qt::WindowMinimized)   ? MinimizedState
                   : state.testFlag(Qt::WindowMaximized) ? MaximizedState
                                                         : NormalState;
}

}  // namespace Lumetra::Designer
