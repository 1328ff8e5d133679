#include "platform/webview/QtWebView.h"

#include <QFileInfo>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "platform/webview/AppRequestInterceptor.h"
#include "platform/webview/AppScheme.h"
#include "platform/webview/AppSchemeHandler.h"
#include "platform/webview/WebMessageBridge.h"

namespace Lumetra::Platform {

TQtWebView::TQtWebView(const QString& UserDataFolder)
    : FSchemeHandler(std::make_unique<TAppSchemeHandler>()),
      FInterceptor(std::make_unique<TAppRequestInterceptor>()),
      FChannel(std::make_unique<QWebChannel>()) {
  FProfile = std::make_unique<QWebEngineProfile>(QLatin1String(ProfileName));
  FProfile->setPersistentStoragePath(UserDataFolder + QStringLiteral("Storage"));
  FProfile->setCachePath(UserDataFolder + QStringLiteral("Cache"));
  FProfile->installUrlSchemeHandler(AppSchemeName, FSchemeHandler.get());

  FView = new QWebEngineView();
  FPage = new QWebEnginePage(FProfile.get(), FView);
  FPage->setUrlRequestInterceptor(FInterceptor.get());

  FBridge = std::make_unique<TWebMessageBridge>(FPage.data());
  FBridge->OnMessage = [this](const TWebMessage& Message) {
    if (OnWebMessageReceived) OnWebMessageReceived(Message);
  };
  FChannel->registerObject(QLatin1String(TWebMessageBridge::ChannelObjectName), FBridge.get());
  FPage->setWebChannel(FChannel.get(), QWebEngineScript::MainWorld);

  QWebEngineScript messaging;
  messaging.setName(QStringLiteral("chrome.webview"));
  messaging.setSourceCode(TWebMessageBridge::PageScript());
  messaging.setInjectionPoint(QWebEngineScript::DocumentCreation);
  messaging.setWorldId(QWebEngineScript::MainWorld);
  messaging.setRunsOnSubFrames(false);
  FPage->scripts().insert(messaging);

  QObject::connect(FPage, &QWebEnginePage::loadFinished, FPage, [this](bool Success) {
    if (OnNavigationCompleted) OnNavigationCompleted(Success);
  });
  FView->setPage(FPage);
}

TQtWebView::~TQtWebView() {
  delete FView.data();
  delete FPage.data();
}

QWidget* TQtWebView::Widget() const { return FView.data(); }

void TQtWebView::Navigate(const QString& Address) {
  if (!FPage) return;
  // A path (absolute, or relative to the current folder) names a local file.
  QUrl address(Address);
  if (Address.startsWith(QLatin1Char('/')) || address.isRelative())
    address = QUrl::fromLocalFile(QFileInfo(Address).absoluteFilePath());
  if (FSchemeHandler->HasFileHandler()) address = FileAddressToAppAddress(address);
  FPage->load(address);
}

QString TQtWebView::Address() const {
  return FPage ? AppAddressToFileAddress(FPage->url()).toString(QUrl::FullyEncoded) : QString();
}

void TQtWebView::SetFileHandler(TWebFileHandler Handler) {
  FInterceptor->SetServing(bool(Handler));
  FSchemeHandler->SetFileHandler(std::move(Handler));
}

void TQtWebView::AddScriptToExecuteOnDocumentCreated(const QString& Script) {
  if (!FPage) return;
  QWebEngineScript script;
  script.setName(QStringLiteral("document-created-%1").arg(++FAddedScripts));
  script.setSourceCode(Script);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  FPage->scripts().insert(script);
}

void TQtWebView::ExecuteScript(const QString& Script,
                               std::function<void(const QString& ResultAsJson)> Done) {
  if (!FPage) return;
  if (!Done) {
    FPage->runJavaScript(Script);
    return;
  }
  FPage->runJavaScript(Script, [Done = std::move(Done)](const QVariant& Result) {
    Done(VariantToJson(Result));
  });
}

void TQtWebView::PostWebMessageAsJson(const QString& Json) { FBridge->Post(Json); }

}  // namespace Lumetra::Platform
