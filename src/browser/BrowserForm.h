// The browser host: the one window that shows web pages in every program. A host embeds it as
// a borderless child filling its client area, sets its properties and calls
// InitializeBrowser; the form creates its browser once the process's engine loader is ready,
// gives every document one script before the document's own (the bridge script when asked
// for, drag-and-drop blockers, the app's own script at run time, a click notice in the
// designer), applies the browser settings, shows a progress bar during navigations when asked
// to, and answers the app's `file:///` requests from the archive or the app's folder.
//
// Hosting: create the form, put it in the host's container, set the properties; optionally
// replace the web-message handler (OnWebMessageReceived: the bridge's handler in the runtime
// and the preview) and hook OnDocumentTitleChanged; set StartPageURL and call
// InitializeBrowser. Later pages: Navigate. The creation itself, the progress bar, the click
// notice and the filling of the parent are those of every browser form (WebViewHostForm.h).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "browser/WebViewHostForm.h"
#include "browser/bridge/BrowserExternalModule.h"
#include "platform/webview/WebView.h"

namespace Lumetra::Browser {

class TAppArchive;

class TBrowserForm : public TWebViewHostForm {
  Q_OBJECT

 public:
  // The origin of the app's pages in the engine (the app scheme with its one host).
  static QString AppOrigin();

  // The command line with which a compiled app starts a further window of itself: the app's
  // ID and the page address, each in double quotes, one blank between them.
  static QString NewWindowCommandLine(const QString& AppID, const QString& Address);

  explicit TBrowserForm(QWidget* Parent = nullptr);
  ~TBrowserForm() override;

  // Opens `Address` in the browser; before the browser exists, it becomes the start page and
  // the browser's creation is started.
  void Navigate(const QString& Address);
  // Runs `Script` in the current document (nothing without a browser).
  void ExecuteScript(const QString& Script,
                     std::function<void(const QString& ResultAsJson)> Done = {});
  // Runs the function body `Body` in the current document only when it is one of the app's
  // own; `Done` gets its result, or nothing when another document is shown (see
  // IWebView::ExecuteAppScript). Without a browser nothing runs and `Done` is not called.
  void ExecuteAppScript(const QString& Body,
                        std::function<void(const std::optional<QString>& ResultAsJson)> Done = {});
  // Sends a JSON value to the message listeners of the document `Document` (a message's
  // Document), only while that document is shown (nothing without a browser).
  void PostWebMessageAsJson(const QString& Json, const QString& Document);
  // The current document's title; empty without a browser.
  QString DocumentTitle() const;

  // The bridge dispatcher that this form keeps for its host.
  TBrowserExternalModule& External() { return FExternal; }
  // Hands a web message to External() (the handler the runtime and the preview put in
  // OnWebMessageReceived).
  void ExternalWebMessageReceived(const Platform::TWebMessage& Message);
  // A web message as the bridge dispatcher takes it.
  static TBridgeMessage ToBridgeMessage(const Platform::TWebMessage& Message);

  // The handler of the pages' web messages: the form's own (the designer's click notice)
  // unless the host replaces it.
  std::function<void(const Platform::TWebMessage& Message)> OnWebMessageReceived;
  // The document's title has changed; DocumentTitle() tells it.
  std::function<void()> OnDocumentTitleChanged;
  // The browser's history may have changed (see IWebView::OnHistoryChanged).
  std::function<void()> OnHistoryChanged;
  // An element of the page has put the form's window into full screen (true) or out of it.
  std::function<void(bool FullScreen)> OnFullScreenChanged;

  // --- Properties ---

  // The running app's archive (not owned), served from when set; none in the designer.
  const TAppArchive* ExeZip() const { return FExternal.ExeZip(); }
  void SetExeZip(const TAppArchive* Value) { FExternal.SetExeZip(Value); }
  // True only in the runtime host.
  bool IsRuntime() const { return FIsRuntime; }
  void SetIsRuntime(bool Value) { FIsRuntime = Value; }
  // The app's ID: the first argument of the second-window command line.
  const QString& RuntimeAppID() const { return FRuntimeAppID; }
  void SetRuntimeAppID(const QString& Value) { FRuntimeAppID = Value; }
  // Put the bridge script at the head of the document script.
  bool WithExternal() const { return FWithExternal; }
  void SetWithExternal(bool Value) { FWithExternal = Value; }
  // The archive folder that holds the app's files.
  const QString& AppDirName() const { return FAppDirName; }
  void SetAppDirName(const QString& Value) { FAppDirName = Value; }
  // The disk folder of the app's files, with a trailing "/" (at first the running program's
  // folder).
  const QString& AppDirPath() const { return FExternal.AppDirPath(); }
  void SetAppDirPath(const QString& Value) { FExternal.SetAppDirPath(Value); }
  // Developer tools and the browser's keys.
  bool AllowDebug() const { return FAllowDebug; }
  void SetAllowDebug(bool Value) { FAllowDebug = Value; }
  // The user's zoom (pinch, Ctrl+wheel, zoom keys).
  bool AllowZoom() const { return FAllowZoom; }
  void SetAllowZoom(bool Value) { FAllowZoom = Value; }
  // The app's own script, added at run time only.
  const QString& WebviewJavascript() const { return FWebviewJavascript; }
  void SetWebviewJavascript(const QString& Value) { FWebviewJavascript = Value; }
  // The browser's context menus.
  bool AllowContextMenu() const { return FAllowContextMenu; }
  void SetAllowContextMenu(bool Value) { FAllowContextMenu = Value; }
  // The address opened as soon as the browser exists.
  const QString& StartPageURL() const { return FStartPageURL; }
  void SetStartPageURL(const QString& Value) { FStartPageURL = Value; }
  // Answer `file:///` requests from the archive or the folders; off, the engine loads them
  // by itself. A change takes effect at the next request.
  bool HandleRequests() const { return FHandleRequests; }
  void SetHandleRequests(bool Value);
  // Show ProgressBar while a navigation runs.
  bool ShowProgressBar() const { return FShowProgressBar; }
  void SetShowProgressBar(bool Value) { FShowProgressBar = Value; }

  // The document script for the current properties, as the browser is given it.
  QString DocumentCreatedScript() const;

 protected:
  void BrowserCreated() override;

 private:
  void BrowserAfterCreated();
  void AddDocumentCreatedScript();
  void BrowserNavigationStarting();
  void BrowserNavigationCompleted(bool Success);
  void BrowserNewWindowRequested(Platform::TNewWindowRequest& Request);
  void BrowserPermissionRequested(Platform::TPermissionRequest& Request);
  void BrowserFullScreenRequested(bool FullScreen);
  void BrowserWebMessageReceived(const Platform::TWebMessage& Message);
  // Puts the app's file serving in place of the engine's own loading, or takes it away.
  void UpdateFileHandler();

  TBrowserExternalModule FExternal;
  Qt::WindowStates FStatesBeforeFullScreen;

  bool FIsRuntime = false;
  QString FRuntimeAppID;
  bool FWithExternal = false;
  QString FAppDirName;
  bool FAllowDebug = false;
  bool FAllowZoom = false;
  QString FWebviewJavascript;
  bool FAllowContextMenu = false;
  QString FStartPageURL;
  bool FHandleRequests = false;
  bool FShowProgressBar = false;
};

}  // namespace Lumetra::Browser
