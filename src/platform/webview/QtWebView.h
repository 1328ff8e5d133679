// The browser engine on Linux: a Qt WebEngine view and its page in a named, persistent
// profile whose data lies in the user-data folder the caller gives. The app's `file:///`
// addresses are served through the app scheme (see AppScheme.h) and the page messaging of
// `window.chrome.webview` runs over a web channel.
//
// What the engine leaves to its host is done here as the hosts expect of a browser: further
// windows open as windows of their own, downloads go to the user's download folder, element
// full screen is accepted, and the zoom, key and context-menu settings hold.
//
// The app's origin is kept for the app's own documents: only they (and the host) are served
// local files, only their downloads are saved (see RequestLog.h), and a window of the app's
// files opens only when one of them asked for it.
//
// Programs call PrepareWebEngine() first thing in main, before their application object.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "platform/webview/RequestLog.h"
#include "platform/webview/WebView.h"

class QUrl;
class QWidget;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWebEngineDownloadRequest;
class QWebEngineNewWindowRequest;
class QWebEngineUrlRequestInfo;

namespace Lumetra::Platform {

class TAppRequestInterceptor;
class TAppSchemeHandler;
class TViewInputFilter;
class TWebMessageBridge;

class TQtWebView : public IWebView {
 public:
  // The name of the profile every view uses.
  static constexpr char ProfileName[] = "Default";

  // `UserDataFolder` (ending with "/") holds the profile's storage and cache.
  explicit TQtWebView(const QString& UserDataFolder);
  ~TQtWebView() override;
  TQtWebView(const TQtWebView&) = delete;
  TQtWebView& operator=(const TQtWebView&) = delete;

  // The widget that shows the page, to be placed by the host (it may take ownership: the
  // view then ends with its parent, and this object no longer reaches it).
  QWidget* Widget() const override;
  void ApplySettings(const TWebViewSettings& Settings) override;
  QString DocumentTitle() const override;
  double ZoomFactor() const override;
  void SetZoomFactor(double Value) override;

  // The windows this view has opened for its pages' further windows and still open.
  QList<QWidget*> PopupWindows() const;
  // The developer-tools window, once opened.
  QWidget* DevToolsWindow() const;
  // The folder downloads are saved in, with a trailing "/": the user's download folder.
  static QString DownloadFolder();
  // `FileName` in `Folder`, or the first of "name (1).ext", "name (2).ext", ... that names
  // no existing file.
  static QString UniqueFilePath(const QString& Folder, const QString& FileName);

  void Navigate(const QString& Address) override;
  QString Address() const override;
  bool CanGoBack() const override;
  bool CanGoForward() const override;
  void GoBack() override;
  void GoForward() override;
  void Reload() override;
  void SetFileHandler(TWebFileHandler Handler) override;
  void AddScriptToExecuteOnDocumentCreated(const QString& Script) override;
  void ExecuteScript(const QString& Script,
                     std::function<void(const QString& ResultAsJson)> Done = {}) override;
  void ExecuteAppScript(
      const QString& Body,
      std::function<void(const std::optional<QString>& ResultAsJson)> Done = {}) override;
  void PostWebMessageAsJson(const QString& Json, const QString& Document) override;

 private:
  // Connects the handling that every page of this view shares: further windows,
  // permissions, full screen.
  void ConnectPage(QWebEnginePage* Page);
  // A window of the app's files, opened hidden, whose first request is still to come.
  struct TPendingPopup {
    QPointer<QWebEngineView> View;
    TNewWindowRequest Request;
    QString Key;
  };
  void NewWindowRequested(QWebEngineNewWindowRequest& Request);
  // A pop-up window of this view's profile, not shown yet.
  QWebEngineView* NewPopup();
  static void ShowPopup(QWebEngineView* Popup, const QSize& Size);
  // Every request of this view's pages passes here first; true blocks it.
  bool RequestStarting(QWebEngineUrlRequestInfo& Info);
  // True for a local file address that the settings' LocalFileFolders keep out.
  bool IsRefusedLocalFile(const QUrl& Address) const;
  // The host decides on a window of the app's files once it is known who asked for it.
  void DecidePopup(TPendingPopup& Popup);
  bool IsAppDownload(QWebEngineDownloadRequest* Download);
  void DownloadRequested(QWebEngineDownloadRequest* Download);
  // A view of this view's profile with the current input settings.
  QWebEngineView* NewView(QWidget* Parent);
  void ApplyInputSettings(QWebEngineView* View) const;
  void ShowDevTools();

  // What the app-document script answers in a document that is not the app's own.
  const QString FForeignDocumentMark;
  // Destroyed in the reverse order: the view and its page before the profile, the profile
  // before the handlers it uses.
  std::unique_ptr<TAppSchemeHandler> FSchemeHandler;
  std::unique_ptr<TAppRequestInterceptor> FInterceptor;
  std::unique_ptr<QWebChannel> FChannel;
  std::unique_ptr<TWebMessageBridge> FBridge;
  std::unique_ptr<QWebEngineProfile> FProfile;
  QPointer<QWebEngineView> FView;
  QPointer<QWebEnginePage> FPage;
  QList<QPointer<QWebEngineView>> FPopups;
  std::vector<TPendingPopup> FPendingPopups;
  TRequestLog FRequests;
  QPointer<QWebEngineView> FDevTools;
  TWebViewSettings FSettings;
  bool FWebMessagesEnabled = true;
  int FAddedScripts = 0;
};

}  // namespace Lumetra::Platform
