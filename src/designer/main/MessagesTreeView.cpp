#include "designer/main/MessagesTreeView.h"

#include <QScrollBar>

namespace Lumetra::Designer {

TMessagesTreeView::TMessagesTreeView(QWidget* Parent) : QTreeWidget(Parent) {
  // One scroll step per row: the scroll bar's value is the topmost visible row.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void TMessagesTreeView::SetTopItem(QTreeWidgetItem* Item) {
  // Lays the rows out first, so that the range below counts the new row.
  executeDelayedItemsLayout();
  updateGeometries();
  int row = 0;
  for (QModelIndex index = model()->index(0, 0); index.isValid();
       index = indexBelow(index), ++row) {
    if (itemFromIndex(index) == Item) {
      verticalScrollBar()->setValue(row);
      return;
    }
  }
}

void TMessagesTreeView::updateGeometries() {
  QScrollBar* bar = verticalScrollBar();
  // The view's own range would pull the rows past its end back into the panel.
  const int top = bar->value();
  QTreeWidget::updateGeometries();
  int rows = 0;
  for (QModelIndex index = model()->index(0, 0); index.isValid(); index = indexBelow(index)) ++rows;
  if (rows - 1 > bar->maximum()) bar->setMaximum(rows - 1);
  bar->setValue(top);
}

}  // namespace Lumetra::Designer
