// The "Signing tools" group of the program options: the list of the configured signing tools
// (name and command line) with Add, Edit and Remove, and the tip under it. Add and Edit run the
// dialog that adds or edits one tool (TAddSigningToolForm); Edit and Remove act on the selected
// tool and are enabled only while one is selected.
//
// The list is the page's own copy: it reaches the configuration only when the options are
// stored (StoreSigningToolsList), and is filled from it only at the options' first load.
#pragma once

#include <QWidget>

#include "shared/Translator.h"

class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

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

  QLabel* const SigningToolsLabel;
  QPushButton* const AddSigningToolButton;
  QPushButton* const EditSigningToolButton;
  QPushButton* const RemoveSigningToolButton;
  QAction* const AddToolAction;
  QAction* const EditToolAction;
  QAction* const RemoveToolAction;
  QLabel* const SingningToolsTipText;

  // Add: the dialog in add mode; on OK a new tool at the end of the list.
  void AddToolActionExecute();
  // Edit and a double click on the list: the dialog in edit mode for the selected tool.
  void EditToolActionExecute();
  void SigningToolsListViewDblClick();
  // Remove: after a Yes to the confirmation the selected tool goes; the first one that remains
  // becomes the selected one.
  void RemoveToolActionExecute();
  // Edit and Remove are enabled only while a tool is selected.
  void EditToolActionUpdate();
  void RemoveToolActionUpdate();

 private:
  void EditSelectedSigningTool();
  QTreeWidgetItem* SelectedItem() const;
  // The names of the list, in its order.
  QStringList SigningToolNames() const;
  void UpdateToolActions();

  Shared::TTranslator FTranslator;
  QTreeWidget* FSigningToolsListView = nullptr;
};

}  // namespace Lumetra::Designer
