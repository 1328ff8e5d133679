// The browser engine on Linux: a Qt WebEngine view and its page in a named, persistent
// profile whose data lies in the user-data folder the caller gives. The app's `file:///`
// addresses are served through the app scheme (see AppScheme.h) and the page messaging of
// `window.chrome.webview` runs over a web channel.
//
// Programs call PrepareWebEngine() first thing in main, before their application object.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "platform/webview/WebView.h"

class QWidget;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace Lumetra::Platform {

class TAppRequestInterceptor;
class TAppSchemeHandler;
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
  QWidget* Widget() const;

  void Navigate(const QString& Address) override;
  QString Address() const override;
  void SetFileHandler(TWebFileHandler Handler) override;
  void AddScriptToExecuteOnDocumentCreated(const QString& Script) override;
  void ExecuteScript(const QString& Script,
                     std::function<void(const QString& ResultAsJson)> Done = {}) override;
  void PostWebMessageAsJson(const QString& Json) override;

 private:
  // Destroyed in the reverse order: the view and its page before the profile, the profile
  // before the handlers it uses.
  std::unique_ptr<TAppSchemeHandler> FSchemeHandler;
  std::unique_ptr<TAppRequestInterceptor> FInterceptor;
  std::unique_ptr<QWebChannel> FChannel;
  std::unique_ptr<TWebMessageBridge> FBridge;
  std::unique_ptr<QWebEngineProfile> FProfile;
  QPointer<QWebEngineView> FView;
  QPointer<QWebEnginePage> FPage;
  int FAddedScripts = 0;
};

}  // namespace Lumetra::Platform
