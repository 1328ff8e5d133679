#include "designer/help/ProgramDocsDockForm.h"

#include <QAction>
#include <QDockWidget>
#include <QIcon>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "designer/main/ActionIcon.h"
#include "platform/files/LocalFolders.h"
#include "shared/ProgramPaths.h"

namespace Lumetra::Designer {

TProgramDocsDockForm::TProgramDocsDockForm(std::optional<TDockPageInfo::TPage> Page,
                                           QWidget* Parent)
    : QWidget(Parent),
      GoBackAction(new QAction(this)),
      GoHomeAction(Page ? new QAction(this) : nullptr),
      GoForwardAction(new QAction(this)),
      FPage(Page) {
  if (!Parent) setWindowFlag(Qt::FramelessWindowHint);

  GoBackAction->setObjectName(QStringLiteral("GoBackAction"));
  GoBackAction->setText(T("Go back"));
  GoBackAction->setIcon(ActionIcon(*this, "go-previous", QStyle::SP_ArrowBack));
  connect(GoBackAction, &QAction::triggered, this, &TProgramDocsDockForm::GoBackActionExecute);
  GoForwardAction->setObjectName(QStringLiteral("GoForwardAction"));
  GoForwardAction->setText(T("Go forward"));
  GoForwardAction->setIcon(ActionIcon(*this, "go-next", QStyle::SP_ArrowForward));
  connect(GoForwardAction, &QAction::triggered, this,
          &TProgramDocsDockForm::GoForwardActionExecute);

  FToolBar = new QToolBar(this);
  FToolBar->setObjectName(QStringLiteral("ToolBar"));
  FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  FToolBar->setMovable(false);
  FToolBar->addAction(GoBackAction);
  if (GoHomeAction) {
    GoHomeAction->setObjectName(QStringLiteral("GoHomeAction"));
    GoHomeAction->setText(T("Home"));
    GoHomeAction->setIcon(ActionIcon(*this, "go-home", QStyle::SP_DirHomeIcon));
    connect(GoHomeAction, &QAction::triggered, this, &TProgramDocsDockForm::GoHomeActionExecute);
    FToolBar->addAction(GoHomeAction);
  }
  FToolBar->addAction(GoForwardAction);

  FBrowserForm = new Browser::TBrowserForm();
  FBrowserForm->setObjectName(QStringLiteral("BrowserForm"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FToolBar);
  layout->addWidget(FBrowserForm, 1);
  FBrowserForm->show();

  FBrowserForm->SetWithExternal(FPage.has_value());
  FBrowserForm->SetShowProgressBar(true);
  FBrowserForm->SetLocalFileFolders(DocumentFolders());
  FBrowserForm->OnHistoryChanged = [this] { UpdateHistoryActions(); };
  if (FPage) {
    FBrowserForm->SetStartPageURL(FileAddress(StartPagePath()));
    FBrowserForm->OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
      DocksWebMessageReceived(Message);
    };
  }
  UpdateHistoryActions();
}

TProgramDocsDockForm::~TProgramDocsDockForm() = default;

QStringList TProgramDocsDockForm::DocumentFolders() {
  const QString program = Shared::TProgramPaths::GetProgramDirPath();
  return {program + QStringLiteral("Help/"), program + QStringLiteral("Welcome/"),
          program + QStringLiteral("About/")};
}

bool TProgramDocsDockForm::IsOwnDocument(const QString& Source) {
  return Platform::TLocalFolders::ContainsAddress(DocumentFolders(), QUrl(Source));
}

QString TProgramDocsDockForm::FileAddress(const QString& Path, const QString& Fragment) {
  QUrl address = QUrl::fromLocalFile(Path);
  if (!Fragment.isEmpty()) address.setFragment(Fragment);
  return address.toString(QUrl::FullyEncoded);
}

QString TProgramDocsDockForm::StartPagePath() const {
  if (!FPage) return {};
  switch (*FPage) {
    case TDockPageInfo::TPage::Help:
      return Shared::TProgramPaths::GetProgramHelpFilePath(TDockPageInfo::InterfaceLanguage(),
                                                           QStringLiteral("index.html"));
    case TDockPageInfo::TPage::Welcome:
      return Shared::TProgramPaths::GetWelcomeIndexHtml();
    case TDockPageInfo::TPage::About:
      return Shared::TProgramPaths::GetAboutIndexHtml();
  }
  return {};
}

QWidget* TProgramDocsDockForm::DockPanel() const {
  for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget())
    if (qobject_cast<QDockWidget*>(parent)) return parent;
  return parentWidget();
}

void TProgramDocsDockForm::ShowDockPanel() {
  QWidget* panel = DockPanel();
  if (!panel) return;
  if (!panel->isVisible()) panel->show();
  panel->raise();
}

// --- Tool bar ---

void TProgramDocsDockForm::GoBackActionExecute() {
  if (Platform::IWebView* browser = FBrowserForm->Browser()) browser->GoBack();
}

void TProgramDocsDockForm::GoForwardActionExecute() {
  if (Platform::IWebView* browser = FBrowserForm->Browser()) browser->GoForward();
}

void TProgramDocsDockForm::GoHomeActionExecute() {
  const QString start = StartPagePath();
  if (start.isEmpty()) return;
  // Navigate opens it in the browser, or makes it the start page and creates the browser.
  FBrowserForm->Navigate(FileAddress(start));
}

void TProgramDocsDockForm::UpdateHistoryActions() {
  const Platform::IWebView* browser = FBrowserForm->Browser();
  GoBackAction->setEnabled(browser && browser->CanGoBack());
  GoForwardAction->setEnabled(browser && browser->CanGoForward());
}

// --- The pages' messages ---

void TProgramDocsDockForm::DocksWebMessageReceived(const Platform::TWebMessage& Message) {
  // Only the program's own pages: a remote page the browser was led to, or a local file from
  // elsewhere, is neither answered nor lets its clicks move the focus.
  if (!FPage || !IsOwnDocument(Message.Source)) return;
  if (Browser::TBrowserForm::IsClickedNotice(Message)) {
    if (QWidget* panel = DockPanel()) panel->setFocus();
    return;
  }
  const std::optional<QString> uuid = TDockPageInfo::PageInfoRequestUuid(Message.WebMessageAsJson);
  if (!uuid) return;
  FBrowserForm->PostWebMessageAsJson(TDockPageInfo::Reply(*FPage, *uuid, TDockPageInfo::Current()),
                                     Message.Document);
}

}  // namespace Lumetra::Designer
