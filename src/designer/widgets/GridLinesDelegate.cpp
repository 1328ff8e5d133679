/*
 * Draws each cell as the style would, then a Midlight line along its right and bottom edges; the
 * neighbouring cells draw the left and top, so each side gets a single line.
 */
#include "designer/widgets/GridLinesDelegate.h"

#include <QPainter>

namespace Lumetra::Designer {

void TGridLinesDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                               const QModelIndex& Index) const {
  QStyledItemDelegate::paint(Painter, Option, Index);
  Painter->save();
  Painter->setPen(Option.palette.color(QPalette::Midlight));
  const QRect cell = Option.rect;
  Painter->drawLine(cell.topRight(), cell.bottomRight());
  Painter->drawLine(cell.bottomLeft(), cell.bottomRight());
  Painter->restore();
}

}  // namespace Lumetra::Designer
