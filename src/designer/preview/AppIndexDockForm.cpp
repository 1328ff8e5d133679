#include "designer/preview/AppIndexDockForm.h"

#include <QAction>
#include <QIcon>
#include <QProgressBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "browser/BrowserForm.h"
#include "browser/bridge/BridgeFunctions.h"
#include "browser/bridge/BrowserExternalModule.h"
#include "designer/main/ActionIcon.h"
#include "designer/preview/PreviewBridgeHost.h"
#include "designer/project/AppModule.h"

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

QString TAppIndexDockForm::T(const char* Text) const {
  return FTranslator.GetText(QString::fromUtf8(Text));
}

void TAppIndexDockForm::FormCreate() {
  FAppModuleRef = nullptr;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, ToolBarTopMargin, 0, 0);
  layout->setSpacing(0);

  FActionToolBar = new QToolBar(this);
  FActionToolBar->setObjectName(QStringLiteral("ActionToolBar"));
  FActionToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  FActionToolBar->setMovable(false);
  FActionToolBar->setFloatable(false);
  FActionToolBar->setBackgroundRole(QPalette::Window);
  layout->addWidget(FActionToolBar);

  const auto makeAction = [this](const char* Name, const char* Caption, const char* Hint,
                                 const QIcon& Icon, void (TAppIndexDockForm::*Execute)()) {
    auto* action = new QAction(Icon, T(Caption), this);
    action->setObjectName(QLatin1String(Name));
    action->setToolTip(T(Hint));
    action->setStatusTip(T(Hint));
    connect(action, &QAction::triggered, this, Execute);
    return action;
  };
  FGoBackAction = makeAction("GoBackAction", "Go back", "Go back",
                             ActionIcon(*this, "go-previous", QStyle::SP_ArrowBack),
                             &TAppIndexDockForm::GoBackActionExecute);
  FGoHomeAction = makeAction("GoHomeAction", "Home", "Go to the index page",
                             ActionIcon(*this, "go-home", QStyle::SP_DirHomeIcon),
                             &TAppIndexDockForm::GoHomeActionExecute);
  FGoForwardAction = makeAction("GoForwardAction", "Go forward", "Go forward",
                                ActionIcon(*this, "go-next", QStyle::SP_ArrowForward),
                                &TAppIndexDockForm::GoForwardActionExecute);
  FActionToolBar->addAction(FGoBackAction);
  FActionToolBar->addAction(FGoHomeAction);
  FActionToolBar->addAction(FGoForwardAction);

  FReloadAction = makeAction("ReloadAction", "Reload", "Reload the page",
                             ActionIcon(*this, "view-refresh", QStyle::SP_BrowserReload),
                             &TAppIndexDockForm::ReloadActionExecute);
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
  FBrowserForm->OnHistoryChanged = [this] {
    GoBackActionUpdate();
    GoForwardActionUpdate();
  };
  GoBackActionUpdate();
  GoForwardActionUpdate();
}

void TAppIndexDockForm::FormDestroy() {
  FAppModuleRef = nullptr;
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

void TAppIndexDockForm::GoBackActionExecute() {
  if (Platform::IWebView* browser = FBrowserForm ? FBrowserForm->Browser() : nullptr)
    browser->GoBack();
}

void TAppIndexDockForm::GoForwardActionExecute() {
  if (Platform::IWebView* browser = FBrowserForm ? FBrowserForm->Browser() : nullptr)
    browser->GoForward();
}

void TAppIndexDockForm::GoBackActionUpdate() {
  const Platform::IWebView* browser = FBrowserForm ? FBrowserForm->Browser() : nullptr;
  FGoBackAction->setEnabled(browser && browser->CanGoBack());
}

void TAppIndexDockForm::GoForwardActionUpdate() {
  const Platform::IWebView* browser = FBrowserForm ? FBrowserForm->Browser() : nullptr;
  FGoForwardAction->setEnabled(browser && browser->CanGoForward());
}

QString TAppIndexDockForm::HomePage() const {
  return FAppModuleRef ? FAppModuleRef->IndexHtmlFilePath() : QString();
}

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
