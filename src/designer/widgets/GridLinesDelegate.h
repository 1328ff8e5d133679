// The cells of a report view with grid lines: each cell is drawn as the view's style draws it,
// then framed on its right and bottom edges, so that the rows and columns read as a grid.
#pragma once

#include <QStyledItemDelegate>

namespace Lumetra::Designer {

class TGridLinesDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override;
};

}  // namespace Lumetra::Designer
