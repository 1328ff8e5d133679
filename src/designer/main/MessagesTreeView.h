// The tree of the messages panel. Beyond a plain tree view it scrolls so far that any row, the
// last one too, can be the topmost visible row: a new compiler line goes to the top of the
// panel even when the panel is taller than the lines below it.
#pragma once

#include <QTreeWidget>

namespace Lumetra::Designer {

class TMessagesTreeView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TMessagesTreeView(QWidget* Parent = nullptr);

  // Scrolls so that `Item` is the topmost visible row (its parents must be expanded).
  void SetTopItem(QTreeWidgetItem* Item);

 protected:
  void updateGeometries() override;
};

}  // namespace Lumetra::Designer
