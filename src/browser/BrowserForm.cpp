#include "browser/BrowserForm.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QUrl>

#include "browser/AppFileServer.h"
#include "browser/bridge/BridgeScript.h"
#include "platform/shell/Shell.h"
#include "platform/webview/AppScheme.h"

namespace Lumetra::Browser {

QString TBrowserForm::AppOrigin() { return Platform::AppOrigin(); }

QString TBrowserForm::NewWindowCommandLine(const QString& AppID, const QString& Address) {
  return QStringLiteral("\"%1\" \"%2\"").arg(AppID, Address);
}

TBrowserForm::TBrowserForm(QWidget* Parent) : TWebViewHostForm(Parent) {
  SetAppDirPath(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
  FExternal.SetAppOrigin(AppOrigin());
  FExternal.PostWebMessageAsJson = [this](const QString& Json, const QString& Document) {
    PostWebMessageAsJson(Json, Document);
  };
  FExternal.FocusBrowser = [this] { FocusHost(); };
  OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
    BrowserWebMessageReceived(Message);
  };
}

TBrowserForm::~TBrowserForm() {
  // The view goes while the members its handlers use are still there.
  DestroyBrowser();
}

// --- Creating the browser ---

void TBrowserForm::BrowserCreated() {
  Platform::IWebView* browser = Browser();
  browser->OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
    if (OnWebMessageReceived) OnWebMessageReceived(Message);
  };
  browser->OnNavigationStarting = [this] { BrowserNavigationStarting(); };
  browser->OnNavigationCompleted = [this](bool Success) { BrowserNavigationCompleted(Success); };
  browser->OnDocumentTitleChanged = [this] {
    if (OnDocumentTitleChanged) OnDocumentTitleChanged();
  };
  browser->OnHistoryChanged = [this] {
    if (OnHistoryChanged) OnHistoryChanged();
  };
  browser->OnNewWindowRequested = [this](Platform::TNewWindowRequest& Request) {
    BrowserNewWindowRequested(Request);
  };
  browser->OnPermissionRequested = [this](Platform::TPermissionRequest& Request) {
    BrowserPermissionRequested(Request);
  };
  browser->OnFullScreenRequested = [this](bool FullScreen) {
    BrowserFullScreenRequested(FullScreen);
  };
  BrowserAfterCreated();
}

void TBrowserForm::BrowserAfterCreated() {
  AddDocumentCreatedScript();
  FocusBrowser();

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
  settings.LocalFileFolders = LocalFileFolders();
  Browser()->ApplySettings(settings);

  UpdateFileHandler();
  if (!FStartPageURL.isEmpty()) Browser()->Navigate(FStartPageURL);
}

QString TBrowserForm::DocumentCreatedScript() const {
  const QChar cr(13);
  QString script;
  // window.kvo only where the page messaging is: never in a remote page or a local file from
  // outside the app's files.
  if (FWithExternal) script += cr + ForMessagingDocuments(TBridgeScript::SharedJavascript());
  script += cr + DragOverBlocker();
  script += cr + DropBlocker();
  if (FIsRuntime && !FWebviewJavascript.trimmed().isEmpty()) script += cr + FWebviewJavascript;
  if (!FIsRuntime) script += cr + ClickedNoticeScript();
  return script;
}

void TBrowserForm::AddDocumentCreatedScript() {
  Browser()->AddScriptToExecuteOnDocumentCreated(DocumentCreatedScript());
}

void TBrowserForm::SetHandleRequests(bool Value) {
  FHandleRequests = Value;
  UpdateFileHandler();
}

void TBrowserForm::UpdateFileHandler() {
  if (!Browser()) return;
  if (!FHandleRequests) {
    Browser()->SetFileHandler({});
    return;
  }
  Browser()->SetFileHandler(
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
  if (Browser()) {
    Browser()->Navigate(Address);
    return;
  }
  FStartPageURL = Address;
  InitializeBrowser();
}

void TBrowserForm::ExecuteScript(const QString& Script,
                                 std::function<void(const QString& ResultAsJson)> Done) {
  if (Browser()) Browser()->ExecuteScript(Script, std::move(Done));
}

void TBrowserForm::ExecuteAppScript(
    const QString& Body, std::function<void(const std::optional<QString>& ResultAsJson)> Done) {
  if (Browser()) Browser()->ExecuteAppScript(Body, std::move(Done));
}

void TBrowserForm::PostWebMessageAsJson(const QString& Json, const QString& Document) {
  if (Browser()) Browser()->PostWebMessageAsJson(Json, Document);
}

QString TBrowserForm::DocumentTitle() const {
  return Browser() ? Browser()->DocumentTitle() : QString();
}

// --- The browser's events ---

void TBrowserForm::BrowserNavigationStarting() {
  if (FShowProgressBar) ProgressBar()->show();
}

void TBrowserForm::BrowserNavigationCompleted(bool Success) {
  Q_UNUSED(Success);
  if (FShowProgressBar) ProgressBar()->hide();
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
  // The view hands over each message from the event loop.
  message.FromEventLoop = true;
  // An app page's address is given in its file:/// form; its origin is the app scheme's.
  message.SourceOrigin =
      Message.FromAppFiles
          ? AppOrigin()
          : QUrl(Message.Source)
                .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                .toString();
  return message;
}

}  // namespace Lumetra::Browser
