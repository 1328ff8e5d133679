#include "designer/preview/AppIndexDockForm.h"

#include <QAction>
#include <QIcon>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

#include "browser/BrowserForm.h"
#include "browser/bridge/BridgeFunctions.h"
#include "browser/bridge/BrowserExternalModule.h"
#include "designer/preview/PreviewBridgeHost.h"
#include "designer/widgets/ActionIcon.h"

namespace Lumetra::Designer {

namespace {

// The tool bar's distance from the form's top edge.
constexpr int ToolBarTopMargin = 3;

}  // namespace

TAppIndexDockForm::TAppIndexDockForm(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("AppIndexDockForm"));
  setLayoutDirection(Qt::LeftToRight);
  resize(636, 470);
  FormCreate();
}

TAppIndexDockForm::~TAppIndexDockForm() { FormDestroy(); }

void TAppIndexDockForm::FormCreate() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, ToolBarTopMargin, 0, 0);
  layout->setSpacing(0);

  FActionToolBar = new THistoryToolBar(this, "Go to the index page");
  FActionToolBar->setObjectName(QStringLiteral("ActionToolBar"));
  FActionToolBar->setFloatable(false);
  FActionToolBar->setBackgroundRole(QPalette::Window);
  layout->addWidget(FActionToolBar);
  connect(FActionToolBar->GoHomeAction(), &QAction::triggered, this,
          &TAppIndexDockForm::GoHomeActionExecute);

  const QString reloadHint = FTranslator.T("Reload the page");
  FReloadAction = new QAction(ActionIcon(*this, "view-refresh", QStyle::SP_BrowserReload),
                              FTranslator.T("Reload"), this);
  FReloadAction->setObjectName(QStringLiteral("ReloadAction"));
  FReloadAction->setToolTip(reloadHint);
  FReloadAction->setStatusTip(reloadHint);
  connect(FReloadAction, &QAction::triggered, this, &TAppIndexDockForm::ReloadActionExecute);
  FReloadAction->setShortcut(QKeySequence(Qt::Key_F5));
  FReloadAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(FReloadAction);

  // The browser host fills the form below the tool bar. It stays in designer mode (no
  // archive, not the run time) and answers the app folder's files only once the app module
  // turns request handling on.
  FBrowserForm = new Browser::TBrowserForm(this);
  FBrowserForm->setObjectName(QStringLiteral("BrowserForm"));
  layout->addWidget(FBrowserForm, 1);
  FBrowserForm->setVisible(true);
  FBrowserForm->SetWithExternal(true);
  FBrowserForm->SetShowProgressBar(true);
  // The bar runs until the first navigation has completed.
  FBrowserForm->ProgressBar()->setVisible(true);

  // The bridge: the browser form's own module, in designer mode (no archive, no app
  // settings), acting on the designer's window.
  FBridgeHost = std::make_unique<TPreviewBridgeHost>(this);
  FBrowserExternalModule = &FBrowserForm->External();
  FBrowserExternalModule->SetMainForm(FBridgeHost.get());
  FBrowserExternalModule->SetBrowserForm(FBrowserForm);
  FBrowserExternalModule->OnAppCloseRequest = [this](Browser::TBrowserExternalModule*) {
    HandleAppCloseRequest();
  };
  FBrowserExternalModule->FocusBrowser = [this] { FocusBrowser(); };
  FBrowserForm->OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
    FBrowserForm->ExternalWebMessageReceived(Message);
  };
  FActionToolBar->SetBrowserForm(FBrowserForm);
}

void TAppIndexDockForm::FormDestroy() {
  FHomePage = {};
  if (FBrowserExternalModule) {
    // The module goes with the browser form; until then it calls nothing of this form.
    FBrowserExternalModule->OnAppCloseRequest = {};
    FBrowserExternalModule->FocusBrowser = {};
    FBrowserExternalModule->SetMainForm(nullptr);
    FBrowserExternalModule = nullptr;
  }
  if (FBrowserForm) {
    FBrowserForm->OnHistoryChanged = {};
    delete FBrowserForm;
    FBrowserForm = nullptr;
  }
  FBridgeHost.reset();
}

// --- Navigation ---

QAction* TAppIndexDockForm::GoBackAction() const { return FActionToolBar->GoBackAction(); }
QAction* TAppIndexDockForm::GoHomeAction() const { return FActionToolBar->GoHomeAction(); }
QAction* TAppIndexDockForm::GoForwardAction() const { return FActionToolBar->GoForwardAction(); }

void TAppIndexDockForm::GoHomeActionExecute() {
  const QString home = HomePage();
  if (!FBrowserForm || home.isEmpty()) return;
  // The full path as it is: the browser form makes it a file address, which the app folder's
  // serving answers. A browser that exists opens it, shown or not; before the browser exists
  // it becomes the start page of the browser being created.
  FBrowserForm->Navigate(home);
}

void TAppIndexDockForm::ReloadActionExecute() {
  if (Platform::IWebView* browser = FBrowserForm ? FBrowserForm->Browser() : nullptr)
    browser->Reload();
}

// --- The bridge's requests ---

void TAppIndexDockForm::HandleAppCloseRequest() {
  // The bridge's own notice for kvo.app.close(), shown as it shows those of the runtime-only
  // functions; the call gets no reply and the preview stays open.
  Browser::TBrowserExternalModule::ShowRuntimeOnlyNotice(
      *Browser::TBridgeFunctions::Find(Browser::TBridgeFunctionId::AppClose));
}

void TAppIndexDockForm::FocusBrowser() {
  Platform::IWebView* browser = FBrowserForm ? FBrowserForm->Browser() : nullptr;
  if (QWidget* view = browser ? browser->Widget() : nullptr) view->setFocus(Qt::MouseFocusReason);
}

}  // namespace Lumetra::Designer
