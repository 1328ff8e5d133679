#include "designer/widgets/FormPosition.h"

#include <QWidget>

#include "shared/ProgramConfig.h"

namespace Lumetra::Designer {

namespace {

constexpr qint32 NormalState = 0;
constexpr qint32 MinimizedState = 1;
constexpr qint32 MaximizedState = 2;

}  // namespace

void RestoreFormPosition(QWidget& Form, const Shared::TFormPosition& Position) {
  if (Position.Width == 0) return;
  if (Position.State == MaximizedState) {
    Form.setWindowState((Form.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    return;
  }
  Form.move(Position.Left, Position.Top);
  Form.resize(Position.Width, Position.Height);
}

void StoreFormPosition(const QWidget& Form, Shared::TFormPosition& Position) {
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
