// The "Signing tools" group of the program options: the list of the configured signing tools
// (name and command line) with Add, Edit and Remove, and the dialog that adds or edits one.
// The list is the page's own copy: it reaches the configuration only when the options are
// stored (StoreSigningToolsList), and is filled from it only at the options' first load.
#pragma once

#include <QWidget>

class QTreeWidget;

namespace Lumetra::Shared {
class TSigningToolsConfig;
}

namespace Lumetra::Designer {

class TSigningToolsPage : public QWidget {
  Q_OBJECT

 public:
  explicit TSigningToolsPage(QWidget* Parent = nullptr);

  // Clears the list and adds one item per well-formed entry of `Config`, in its order.
  void LoadSigningToolsList(const Shared::TSigningToolsConfig& Config);
  // Empties `Config` and adds, for every item in list order, name + "¶" + command line.
  void StoreSigningToolsList(Shared::TSigningToolsConfig& Config) const;

  // The list: the name is an item's text in column 0, the command line in column 1.
  QTreeWidget* SigningToolsListView() const { return FSigningToolsListView; }

 private:
  QTreeWidget* FSigningToolsListView = nullptr;
};

}  // namespace Lumetra::Designer
