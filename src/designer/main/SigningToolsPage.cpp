#include "designer/main/SigningToolsPage.h"

#include <QTreeWidget>
#include <QVBoxLayout>

#include "shared/ProgramConfig.h"
#include "shared/SigningTools.h"

namespace Lumetra::Designer {

TSigningToolsPage::TSigningToolsPage(QWidget* Parent)
    : QWidget(Parent), FSigningToolsListView(new QTreeWidget(this)) {
  FSigningToolsListView->setObjectName(QStringLiteral("SigningToolsListView"));
  FSigningToolsListView->setColumnCount(2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FSigningToolsListView);
}

void TSigningToolsPage::LoadSigningToolsList(const Shared::TSigningToolsConfig& Config) {
  FSigningToolsListView->clear();
  for (const Shared::TSigningTool& tool : Shared::TSigningTools::ReadAll(Config.SigningTools))
    new QTreeWidgetItem(FSigningToolsListView, {tool.Name, tool.CommandLine});
}

void TSigningToolsPage::StoreSigningToolsList(Shared::TSigningToolsConfig& Config) const {
  Config.SigningTools.clear();
  for (int i = 0; i < FSigningToolsListView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = FSigningToolsListView->topLevelItem(i);
    Config.SigningTools.append(Shared::TSigningTools::Entry({item->text(0), item->text(1)}));
  }
}

}  // namespace Lumetra::Designer
