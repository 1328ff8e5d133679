/*
 * Shows the configured signing tools as rows of a two-column list and lets the user add, edit and
 * remove them. LoadSigningToolsList fills the rows from the configuration and
 * StoreSigningToolsList writes them back, so between those calls the rows are the only working
 * copy. Add and Edit run TAddSigningToolForm modally, handing it every row's name and the edited
 * row's position (-1 when adding). Each change of selection or rows calls UpdateToolActions, which
 * enables Edit and Remove from whether a row is selected.
 */
#include "designer/main/SigningToolsPage.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "designer/forms/AddSigningToolForm.h"
#include "designer/help/ProgramHelpDockForm.h"
#include "designer/widgets/ActionButton.h"
#include "designer/widgets/GridLinesDelegate.h"
#include "platform/dialogs/MessageDialogs.h"
#include "shared/MessageDialog.h"
#include "shared/ProgramConfig.h"
#include "shared/SigningTools.h"

namespace Lumetra::Designer {

namespace {

// Column indices used by Load, Store, Edit and SigningToolNames; they must stay in the order of
// the header labels set below.
constexpr int NameColumn = 0;
constexpr int CommandLineColumn = 1;

// The removal's question is in English whatever the interface language (the box around it is
// localised).
constexpr const char* RemoveQuestion = "Confirm you want to delete the selected signing tool?";

// The dialog's Help button shows its topic in the designer's help panel.
void ShowHelpTopic(const QString& Topic, const QString& Anchor) {
  // With no help panel in existence, the Help request is dropped.
  if (ProgramHelpDockForm) ProgramHelpDockForm->ShowHelpTopic(Topic, Anchor);
}

}  // namespace

// Every widget and action is created in the initialiser list with the page as parent, so all are
// deleted with the page and the list view already exists when the label takes it as its buddy.
TSigningToolsPage::TSigningToolsPage(QWidget* Parent)
    : QWidget(Parent),
      SigningToolsLabel(new QLabel(this)),
      AddSigningToolButton(new QPushButton(this)),
      EditSigningToolButton(new QPushButton(this)),
      RemoveSigningToolButton(new QPushButton(this)),
      AddToolAction(new QAction(this)),
      EditToolAction(new QAction(this)),
      RemoveToolAction(new QAction(this)),
      SingningToolsTipText(new QLabel(this)),
      FSigningToolsListView(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("SigningToolsPage"));

  SigningToolsLabel->setObjectName(QStringLiteral("SigningToolsLabel"));
  SigningToolsLabel->setText(FTranslator.T("Signing tools list"));
  // The label's mnemonic moves the keyboard focus to the list.
  SigningToolsLabel->setBuddy(FSigningToolsListView);

  // A report view: one row per tool, whole rows selected, nothing edited in place, the columns
  // as wide as their contents and not sorted by a click on their header.
  FSigningToolsListView->setObjectName(QStringLiteral("SigningToolsListView"));
  FSigningToolsListView->setColumnCount(2);
  FSigningToolsListView->setHeaderLabels({FTranslator.T("Name"), FTranslator.T("Command line")});
  // No expand arrows or child rows: the tree is used as a flat list.
  FSigningToolsListView->setRootIsDecorated(false);
  FSigningToolsListView->setItemsExpandable(false);
  FSigningToolsListView->setUniformRowHeights(true);
  // With single selection, the first selected item that SelectedItem returns is the only one.
  FSigningToolsListView->setSelectionMode(QAbstractItemView::SingleSelection);
  FSigningToolsListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FSigningToolsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FSigningToolsListView->setSortingEnabled(false);
  // The delegate is parented to the list, which deletes it.
  FSigningToolsListView->setItemDelegate(new TGridLinesDelegate(FSigningToolsListView));
  QHeaderView* header = FSigningToolsListView->header();
  header->setSectionsClickable(false);
  header->setSectionsMovable(false);
  header->setStretchLastSection(false);
  // Without a stretched last section, each column keeps the width of its longest text.
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Enables or disables Edit and Remove on every selection change.
  connect(FSigningToolsListView, &QTreeWidget::itemSelectionChanged, this,
          &TSigningToolsPage::UpdateToolActions);
  // The double-click has already selected the row it hit, so editing the selected row edits the
  // clicked one.
  connect(FSigningToolsListView, &QTreeWidget::itemDoubleClicked, this,
          &TSigningToolsPage::SigningToolsListViewDblClick);

  InitAction(*AddToolAction, "AddToolAction", FTranslator.T("Add tool"),
             FTranslator.T("Press here to add a new signing tool"));
  InitAction(*EditToolAction, "EditToolAction", FTranslator.T("Edit tool"),
             FTranslator.T("Press here to edit the selected signing tool"));
  InitAction(*RemoveToolAction, "RemoveToolAction", FTranslator.T("Remove"),
             FTranslator.T("Press here to remove the selected signing tool"));
  connect(AddToolAction, &QAction::triggered, this, &TSigningToolsPage::AddToolActionExecute);
  connect(EditToolAction, &QAction::triggered, this, &TSigningToolsPage::EditToolActionExecute);
  connect(RemoveToolAction, &QAction::triggered, this, &TSigningToolsPage::RemoveToolActionExecute);
  InitActionButton(*AddSigningToolButton, "AddSigningToolButton", *AddToolAction);
  InitActionButton(*EditSigningToolButton, "EditSigningToolButton", *EditToolAction);
  InitActionButton(*RemoveSigningToolButton, "RemoveSigningToolButton", *RemoveToolAction);
  // The list is still empty here, so Edit and Remove start disabled.
  UpdateToolActions();

  SingningToolsTipText->setObjectName(QStringLiteral("SingningToolsTipText"));
  SingningToolsTipText->setWordWrap(true);
  SingningToolsTipText->setText(FTranslator.T(
      "You can establish here one or more signing tools in order to be selected later from your "
      "apps options to properly sign digitally your apps executables.  Press F1 for more "
      "information and details."));

  // The group: the label over the list, the buttons beside it; the tip under the group.
  auto* group = new QGroupBox(FTranslator.T("Signing tools"), this);
  group->setObjectName(QStringLiteral("SigningToolsGroupBox"));
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(AddSigningToolButton);
  buttons->addWidget(EditSigningToolButton);
  buttons->addWidget(RemoveSigningToolButton);
  // The stretch keeps the buttons together at the top beside the list.
  buttons->addStretch(1);
  auto* list = new QHBoxLayout;
  list->addWidget(FSigningToolsListView, 1);
  list->addLayout(buttons);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(SigningToolsLabel);
  // The list takes the group's extra height; the tip under the group keeps its natural height.
  groupLayout->addLayout(list, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group, 1);
  layout->addWidget(SingningToolsTipText);
}

void TSigningToolsPage::LoadSigningToolsList(const Shared::TSigningToolsConfig& Config) {
  // Clearing deletes the current items, so a second load replaces the rows instead of adding to
  // them.
  FSigningToolsListView->clear();
  for (const Shared::TSigningTool& tool : Shared::TSigningTools::ReadAll(Config.SigningTools))
    new QTreeWidgetItem(FSigningToolsListView, {tool.Name, tool.CommandLine});
  // The clear removed any selection, so Edit and Remove become disabled.
  UpdateToolActions();
}

void TSigningToolsPage::StoreSigningToolsList(Shared::TSigningToolsConfig& Config) const {
  // The configuration is rebuilt from scratch: an empty list stores an empty tool list.
  Config.SigningTools.clear();
  for (int i = 0; i < FSigningToolsListView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = FSigningToolsListView->topLevelItem(i);
    Config.SigningTools.append(
        Shared::TSigningTools::Entry({item->text(NameColumn), item->text(CommandLineColumn)}));
  }
}

void TSigningToolsPage::AddToolActionExecute() {
  TAddSigningToolForm form;
  // With three rows this passes their three names and -1, because no existing row is being edited.
  form.SetSigningToolNames(SigningToolNames(), -1);
  form.OnHelp = ShowHelpTopic;
  // Cancel leaves the list as it was.
  if (form.ShowModal() != Shared::TModalResult::Ok) return;
  // The new row goes to the end and is not selected.
  new QTreeWidgetItem(FSigningToolsListView,
                      {form.SigningToolNameEdit->text(), form.SigningToolCmdEdit->text()});
  UpdateToolActions();
}

void TSigningToolsPage::EditToolActionExecute() { EditSelectedSigningTool(); }

void TSigningToolsPage::SigningToolsListViewDblClick() { EditSelectedSigningTool(); }

void TSigningToolsPage::EditSelectedSigningTool() {
  QTreeWidgetItem* item = SelectedItem();
  if (!item) return;
  TAddSigningToolForm form;
  form.SetActLikeEditForm(true);
  form.setWindowTitle(FTranslator.T("Edit signing tool"));
  // Editing the second of three rows passes the three names in list order and index 1.
  form.SetSigningToolNames(SigningToolNames(), FSigningToolsListView->indexOfTopLevelItem(item));
  form.SigningToolNameEdit->setText(item->text(NameColumn));
  form.SigningToolCmdEdit->setText(item->text(CommandLineColumn));
  form.OnHelp = ShowHelpTopic;
  // On Cancel the row keeps its old texts.
  if (form.ShowModal() != Shared::TModalResult::Ok) return;
  // The row is changed in place and stays selected, so the enabled state of the actions needs no
  // update.
  item->setText(NameColumn, form.SigningToolNameEdit->text());
  item->setText(CommandLineColumn, form.SigningToolCmdEdit->text());
}

void TSigningToolsPage::RemoveToolActionExecute() {
  QTreeWidgetItem* item = SelectedItem();
  if (!item) return;
  // Only Yes goes on; No, or closing the box, keeps the tool.
  if (Platform::MessageDialogs().ShowMessage(
          QString::fromLatin1(RemoveQuestion),
          Shared::TMessageDialog(FTranslator).Title(Shared::TMsgDlgType::Confirmation),
          Platform::TMessageKind::Confirmation,
          Platform::TMessageButton::Yes | Platform::TMessageButton::No) !=
      Platform::TMessageButton::Yes)
    return;
  // Deleting the item also removes it from the list.
  delete item;
  // If rows remain, making the first one current also selects it under single selection, so Edit
  // and Remove stay enabled; after the last row is removed, nothing is selected and both become
  // disabled.
  if (FSigningToolsListView->topLevelItemCount() > 0)
    FSigningToolsListView->setCurrentItem(FSigningToolsListView->topLevelItem(0));
  UpdateToolActions();
}

void TSigningToolsPage::EditToolActionUpdate() {
  EditToolAction->setEnabled(SelectedItem() != nullptr);
}

void TSigningToolsPage::RemoveToolActionUpdate() {
  RemoveToolAction->setEnabled(SelectedItem() != nullptr);
}

void TSigningToolsPage::UpdateToolActions() {
  EditToolActionUpdate();
  RemoveToolActionUpdate();
}

QTreeWidgetItem* TSigningToolsPage::SelectedItem() const {
  // Single selection means this list holds at most one item.
  const QList<QTreeWidgetItem*> selected = FSigningToolsListView->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

QStringList TSigningToolsPage::SigningToolNames() const {
  QStringList names;
  // Sorting is off, so top-level order is the displayed order and matches the indices given to the
  // form.
  for (int i = 0; i < FSigningToolsListView->topLevelItemCount(); ++i)
    names << FSigningToolsListView->topLevelItem(i)->text(NameColumn);
  return names;
}

}  // namespace Lumetra::Designer
