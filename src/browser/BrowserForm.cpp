#include "browser/BrowserForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "browser/AppFileServer.h"
#include "browser/bridge/BridgeScript.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/shell/Shell.h"
#include "platform/webview/AppScheme.h"
#include "platform/webview/WVLoader.h"
#include "shared/JsonValue.h"

namespace Lumetra::Browser {

namespace {

const QLatin1String DragOverBlocker(
    "window.addEventListener(\"dragover\", function(e){e.preventDefault();},false);");
const QLatin1String DropBlocker(
    "window.addEventListener(\"drop\", function(e){e.preventDefault();}, false);");

// The script that has a designer page post the click notice.
QString ClickedNoticeScript() {
  return QStringLiteral(
             "window.addEventListener(\"click\", function () "
             "{window.chrome.webview.postMessage(\"") +
         QLatin1String(TBrowserForm::BrowserClickedNotice) + QStringLiteral("\");});");
}

}  // namespace

bool TBrowserForm::IsClickedNotice(const Platform::TWebMessage& Message) {
  return Message.WebMessageAsString &&
         *Message.WebMessageAsString == QLatin1String(BrowserClickedNotice);
}

bool TBrowserForm::IsClickedNotice(QStringView MessageJson) {
  const std::optional<Shared::TJsonValue> value = Shared::TJsonValue::Parse(MessageJson);
  return value && value->IsString() && value->Text() == QLatin1String(BrowserClickedNotice);
}

QString TBrowserForm::AppOrigin() { return Platform::AppOrigin(); }

QString TBrowserForm::NewWindowCommandLine(const QString& AppID, const QString& Address) {
  return QStringLiteral("\"%1\" \"%2\"").arg(AppID, Address);
}

TBrowserForm::TBrowserForm(QWidget* Parent) : QWidget(Parent) {
  if (!Parent) setWindowFlag(Qt::FramelessWindowHint);
  resize(658, 484);

  FBrowserWindow = new QWidget(this);
  FBrowserWindow->setObjectName(QStringLiteral("BrowserWindow"));
  auto* browserLayout = new QVBoxLayout(FBrowserWindow);
  browserLayout->setContentsMargins(0, 0, 0, 0);
  browserLayout->setSpacing(0);

  FProgressBar = new QProgressBar(this);
  FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  FProgressBar->setRange(0, 0);
  FProgressBar->setTextVisible(false);
  FProgressBar->setFixedHeight(4);
  FProgressBar->hide();

  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(0);
  formLayout->addWidget(FBrowserWindow, 1);
  formLayout->addWidget(FProgressBar);

  FBrowserTimer = new QTimer(this);
  FBrowserTimer->setObjectName(QStringLiteral("BrowserTimer"));
  FBrowserTimer->setInterval(BrowserTimerInterval);
  connect(FBrowserTimer, &QTimer::timeout, this, [this] { BrowserTimerTimer(); });

  SetAppDirPath(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
  FExternal.SetAppOrigin(AppOrigin());
  FExternal.PostWebMessageAsJson = [this](const QString& Json, const QString& Document) {
    PostWebMessageAsJson(Json, Document);
  };
  FExternal.FocusBrowser = [this] { FocusHost(); };
  OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
    BrowserWebMessageReceived(Message);
  };
  FollowParent();
}

TBrowserForm::~TBrowserForm() {
  // The view goes before the widgets that hold it.
  FBrowser.reset();
}

// --- Creating the browser ---

void TBrowserForm::InitializeBrowser() {
  if (FBrowser) return;
  Platform::TWVLoader& loader = Platform::TWVLoader::Global();
  if (loader.InitializationError()) {
    Platform::MessageDialogs().ShowMessage(
        loader.ErrorMessage(), QCoreApplication::applicationName(), Platform::TMessageKind::Custom,
        Platform::TMessageButton::Ok);
    return;
  }
  if (loader.Initialized()) {
    CreateBrowser();
    return;
  }
  FBrowserTimer->start();
}

void TBrowserForm::BrowserTimerTimer() {
  FBrowserTimer->stop();
  // A failed loader is not looked at here: the form keeps waiting without a message.
  if (!Platform::TWVLoader::Global().Initialized()) {
    FBrowserTimer->start();
    return;
  }
  CreateBrowser();
}

void TBrowserForm::CreateBrowser() {
  if (FBrowser) return;
  FBrowser = Platform::CreateWebView();
  if (!FBrowser) return;
  if (QWidget* view = FBrowser->Widget()) FBrowserWindow->layout()->addWidget(view);

  FBrowser->OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
    if (OnWebMessageReceived) OnWebMessageReceived(Message);
  };
  FBrowser->OnNavigationStarting = [this] { BrowserNavigationStarting(); };
  FBrowser->OnNavigationCompleted = [this](bool Success) { BrowserNavigationCompleted(Success); };
  FBrowser->OnDocumentTitleChanged = [this] {
    if (OnDocumentTitleChanged) OnDocumentTitleChanged();
  };
  FBrowser->OnHistoryChanged = [this] {
    if (OnHistoryChanged) OnHistoryChanged();
  };
  FBrowser->OnNewWindowRequested = [this](Platform::TNewWindowRequest& Request) {
    BrowserNewWindowRequested(Request);
  };
  FBrowser->OnPermissionRequested = [this](Platform::TPermissionRequest& Request) {
    BrowserPermissionRequested(Request);
  };
  FBrowser->OnFullScreenRequested = [this](bool FullScreen) {
    BrowserFullScreenRequested(FullScreen);
  };
  BrowserAfterCreated();
}

void TBrowserForm::BrowserAfterCreated() {
  AddDocumentCreatedScript();
  if (QWidget* view = FBrowser->Widget();
      view && FBrowserWindow->isVisible() && FBrowserWindow->isEnabled())
    view->setFocus();

  Platform::TWebViewSettings settings;
  settings.IsScriptEnabled = true;
  settings.IsWebMessageEnabled = true;
  settings.IsBuiltInErrorPageEnabled = true;
  settings.AreDefaultScriptDialogsEnabled = true;
  settings.AreDevToolsEnabled = FAllowDebug;
  settings.IsZoomEnabled = FAllowZoom;
  settings.AreBrowserAcceleratorKeysEnabled = FAllowDebug;
  settings.AreDefaultContextMenusEnabled = FAllowContextMenu;
  settings.IsStatusBarEnabled = false;
  settings.IsGeneralAutofillEnabled = false;
  settings.IsPasswordAutosaveEnabled = false;
  settings.LocalFileFolders = FLocalFileFolders;
  FBrowser->ApplySettings(settings);

  UpdateFileHandler();
  if (!FStartPageURL.isEmpty()) FBrowser->Navigate(FStartPageURL);
}

QString TBrowserForm::DocumentCreatedScript() const {
  const QChar cr(13);
  QString script;
  // window.kvo only where the page messaging is: never in a remote page or a local file from
  // outside the app's files.
  if (FWithExternal)
    script += cr + QStringLiteral("if (") + Platform::MessagingDocumentCondition() +
              QStringLiteral(") {") + cr + TBridgeScript::SharedJavascript() + cr +
              QLatin1Char('}');
  script += cr + DragOverBlocker;
  script += cr + DropBlocker;
  if (FIsRuntime && !FWebviewJavascript.trimmed().isEmpty()) script += cr + FWebviewJavascript;
  if (!FIsRuntime) script += cr + ClickedNoticeScript();
  return script;
}

void TBrowserForm::AddDocumentCreatedScript() {
  FBrowser->AddScriptToExecuteOnDocumentCreated(DocumentCreatedScript());
}

void TBrowserForm::SetHandleRequests(bool Value) {
  FHandleRequests = Value;
  UpdateFileHandler();
}

void TBrowserForm::UpdateFileHandler() {
  if (!FBrowser) return;
  if (!FHandleRequests) {
    FBrowser->SetFileHandler({});
    return;
  }
  FBrowser->SetFileHandler(
      [this](const QString& FileAddress) -> std::optional<Platform::TWebResponse> {
        // The properties are read at every request.
        const std::optional<TAppFileResponse> response = TAppFileServer::Serve(
            FHandleRequests, ExeZip(), FAppDirName, AppDirPath(), FileAddress);
        if (!response) return std::nullopt;
        return TAppFileServer::ToWebResponse(*response);
      });
}

// --- What the host asks of the browser ---

void TBrowserForm::Navigate(const QString& Address) {
  if (FBrowser) {
    FBrowser->Navigate(Address);
    return;
  }
  FStartPageURL = Address;
  InitializeBrowser();
}

void TBrowserForm::ExecuteScript(const QString& Script,
                                 std::function<void(const QString& ResultAsJson)> Done) {
  if (FBrowser) FBrowser->ExecuteScript(Script, std::move(Done));
}

void TBrowserForm::ExecuteAppScript(
    const QString& Body, std::function<void(const std::optional<QString>& ResultAsJson)> Done) {
  if (FBrowser) FBrowser->ExecuteAppScript(Body, std::move(Done));
}

void TBrowserForm::PostWebMessageAsJson(const QString& Json, const QString& Document) {
  if (FBrowser) FBrowser->PostWebMessageAsJson(Json, Document);
}

QString TBrowserForm::DocumentTitle() const {
  return FBrowser ? FBrowser->DocumentTitle() : QString();
}

// --- The browser's events ---

void TBrowserForm::BrowserNavigationStarting() {
  if (FShowProgressBar) FProgressBar->show();
}

void TBrowserForm::BrowserNavigationCompleted(bool Success) {
  Q_UNUSED(Success);
  if (FShowProgressBar) FProgressBar->hide();
}

void TBrowserForm::BrowserNewWindowRequested(Platform::TNewWindowRequest& Request) {
  // In the designer, and for every other address, the browser opens its own window.
  if (!FIsRuntime || !Request.Address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
    return;
  // Nothing opens in this instance; a further instance starts only for the app's own
  // documents, never for a frame or page of another origin or a local file from outside the
  // app's files.
  Request.Handled = true;
  if (!Platform::IsAppOrigin(QUrl(Request.Origin))) return;
  // The program starts again as a further window of the app: the arguments of
  // NewWindowCommandLine, handed over one by one.
  Platform::Shell().OpenProgram(QCoreApplication::applicationFilePath(),
                                {FRuntimeAppID, Request.Address});
}

void TBrowserForm::BrowserPermissionRequested(Platform::TPermissionRequest& Request) {
  // Only the app's own pages (the archive's or, in the preview, the app folder's, both served
  // through the app scheme) get what they ask for.
  Request.Allow = Request.Origin.compare(AppOrigin(), Qt::CaseInsensitive) == 0;
}

void TBrowserForm::BrowserFullScreenRequested(bool FullScreen) {
  QWidget* top = window();
  if (FullScreen) {
    if (!top->isFullScreen()) FStatesBeforeFullScreen = top->windowState();
    top->setWindowState(FStatesBeforeFullScreen | Qt::WindowFullScreen);
  } else {
    top->setWindowState(FStatesBeforeFullScreen & ~Qt::WindowFullScreen);
  }
  if (top->isVisible()) top->show();
  if (OnFullScreenChanged) OnFullScreenChanged(FullScreen);
}

void TBrowserForm::BrowserWebMessageReceived(const Platform::TWebMessage& Message) {
  if (!FIsRuntime && IsClickedNotice(Message)) FocusHost();
}

void TBrowserForm::ExternalWebMessageReceived(const Platform::TWebMessage& Message) {
  FExternal.BrowserWebMessageReceived(ToBridgeMessage(Message));
}

TBridgeMessage TBrowserForm::ToBridgeMessage(const Platform::TWebMessage& Message) {
  TBridgeMessage message;
  message.JsonText = Message.WebMessageAsJson;
  message.FromAppDocument = Message.FromAppFiles;
  message.Document = Message.Document;
  // An app page's address is given in its file:/// form; its origin is the app scheme's.
  message.SourceOrigin =
      Message.FromAppFiles
          ? AppOrigin()
          : QUrl(Message.Source)
                .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                .toString();
  return message;
}

void TBrowserForm::FocusHost() {
  QWidget* parent = parentWidget();
  if (QWidget* host = parent ? parent->parentWidget() : nullptr) host->setFocus();
}

// --- Filling the parent ---

bool TBrowserForm::event(QEvent* Event) {
  if (Event->type() == QEvent::ParentChange) FollowParent();
  return QWidget::event(Event);
}

bool TBrowserForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FWatchedParent && Event->type() == QEvent::Resize && !FWatchedParent->layout())
    setGeometry(FWatchedParent->contentsRect());
  return QWidget::eventFilter(Watched, Event);
}

void TBrowserForm::FollowParent() {
  if (FWatchedParent == parentWidget()) return;
  if (FWatchedParent) FWatchedParent->removeEventFilter(this);
  FWatchedParent = parentWidget();
  if (!FWatchedParent) return;
  FWatchedParent->installEventFilter(this);
  if (!FWatchedParent->layout()) setGeometry(FWatchedParent->contentsRect());
}

}  // namespace Lumetra::Browser
