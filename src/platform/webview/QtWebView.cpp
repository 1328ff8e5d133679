#include "platform/webview/QtWebView.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>
#include <cmath>
#include <iterator>

#include "platform/files/LocalFolders.h"
#include "platform/webview/AppRequestInterceptor.h"
#include "platform/webview/AppScheme.h"
#include "platform/webview/AppSchemeHandler.h"
#include "platform/webview/DocumentScript.h"
#include "platform/webview/FetchShim.h"
#include "platform/webview/ViewInputFilter.h"
#include "platform/webview/WebMessageBridge.h"

namespace Lumetra::Platform {

namespace {

// The zoom factors the zoom keys step through.
constexpr qreal ZoomSteps[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                               1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

qreal NextZoom(qreal Current, bool In) {
  if (In) {
    for (qreal step : ZoomSteps)
      if (step > Current + 0.001) return step;
    return ZoomSteps[std::size(ZoomSteps) - 1];
  }
  for (auto it = std::rbegin(ZoomSteps); it != std::rend(ZoomSteps); ++it)
    if (*it < Current - 0.001) return *it;
  return ZoomSteps[0];
}

TPermissionKind PermissionKind(QWebEnginePage::Feature Feature) {
  switch (Feature) {
    case QWebEnginePage::Notifications:
      return TPermissionKind::Notifications;
    case QWebEnginePage::Geolocation:
      return TPermissionKind::Geolocation;
    case QWebEnginePage::MediaAudioCapture:
      return TPermissionKind::Microphone;
    case QWebEnginePage::MediaVideoCapture:
      return TPermissionKind::Camera;
    case QWebEnginePage::MediaAudioVideoCapture:
      return TPermissionKind::MicrophoneAndCamera;
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
      return TPermissionKind::ScreenCapture;
    case QWebEnginePage::MouseLock:
      break;
  }
  return TPermissionKind::Other;
}

TRequestLog::TKind RequestKind(QWebEngineUrlRequestInfo::ResourceType Type) {
  switch (Type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
      return TRequestLog::TKind::MainFrame;
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeObject:
      return TRequestLog::TKind::SubFrame;
    default:
      return TRequestLog::TKind::Resource;
  }
}

bool IsOfAppScheme(const QUrl& Address) {
  return IsFileAddress(Address) || IsAppAddress(Address) || IsLocalFileAddress(Address);
}

// The app-scheme form of an address, without its fragment, for comparing requests.
QString RequestKey(const QUrl& Address) {
  return FileAddressToAppAddress(Address)
      .adjusted(QUrl::RemoveFragment)
      .toString(QUrl::FullyEncoded);
}

}  // namespace

TQtWebView::TQtWebView(const QString& UserDataFolder)
    : FForeignDocumentMark(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      FSchemeHandler(std::make_unique<TAppSchemeHandler>()),
      FInterceptor(std::make_unique<TAppRequestInterceptor>()),
      FChannel(std::make_unique<QWebChannel>()) {
  FProfile = std::make_unique<QWebEngineProfile>(QLatin1String(ProfileName));
  FProfile->setPersistentStoragePath(UserDataFolder + QStringLiteral("Storage"));
  FProfile->setCachePath(UserDataFolder + QStringLiteral("Cache"));
  FProfile->installUrlSchemeHandler(AppSchemeName, FSchemeHandler.get());
  // fetch() of the app's own addresses, in every document before any other script.
  InstallFetchShim(*FProfile);
  // On the profile, so that it also sees the first navigation of a pop-up window, which the
  // engine starts before the window's page is known.
  FProfile->setUrlRequestInterceptor(FInterceptor.get());
  FInterceptor->OnRequest = [this](QWebEngineUrlRequestInfo& Info) {
    return RequestStarting(Info);
  };

  QObject::connect(FProfile.get(), &QWebEngineProfile::downloadRequested, FProfile.get(),
                   [this](QWebEngineDownloadRequest* Download) { DownloadRequested(Download); });

  FView = NewView(nullptr);
  FPage = new QWebEnginePage(FProfile.get(), FView);
  ConnectPage(FPage);

  // The channel and its relay live in an isolated world: no script of any page reaches the
  // transport or the host's object, and a reply is delivered by the relay of the document it
  // is addressed to only.
  FBridge = std::make_unique<TWebMessageBridge>();
  FBridge->OnMessage = [this](const TWebMessage& Message) {
    if (FWebMessagesEnabled && OnWebMessageReceived) OnWebMessageReceived(Message);
  };
  FChannel->registerObject(QLatin1String(TWebMessageBridge::ChannelObjectName), FBridge.get());
  FPage->setWebChannel(FChannel.get(), QWebEngineScript::ApplicationWorld);

  FPage->scripts().insert(DocumentScript(QStringLiteral("chrome.webview relay"),
                                         TWebMessageBridge::RelayScript(),
                                         QWebEngineScript::ApplicationWorld, false));
  FPage->scripts().insert(DocumentScript(QStringLiteral("chrome.webview"),
                                         TWebMessageBridge::PageScript(),
                                         QWebEngineScript::MainWorld, false));

  QObject::connect(FPage, &QWebEnginePage::loadStarted, FPage, [this] {
    FRequests.MainDocumentStarting();
    if (OnNavigationStarting) OnNavigationStarting();
  });
  QObject::connect(FPage, &QWebEnginePage::loadFinished, FPage, [this](bool Success) {
    FRequests.MainDocumentLoaded(Success);
    if (OnHistoryChanged) OnHistoryChanged();
    if (OnNavigationCompleted) OnNavigationCompleted(Success);
  });
  // The engine tells of no history change as such; each committed address (a step in the
  // history, a move to an anchor included) is one.
  QObject::connect(FPage, &QWebEnginePage::urlChanged, FPage, [this] {
    if (OnHistoryChanged) OnHistoryChanged();
  });
  QObject::connect(FPage, &QWebEnginePage::titleChanged, FPage, [this] {
    if (OnDocumentTitleChanged) OnDocumentTitleChanged();
  });
  QObject::connect(FPage, &QWebEnginePage::fullScreenRequested, FPage,
                   [this](QWebEngineFullScreenRequest Request) {
                     Request.accept();
                     if (OnFullScreenRequested) OnFullScreenRequested(Request.toggleOn());
                   });
  FView->setPage(FPage);
  ApplySettings(FSettings);
}

TQtWebView::~TQtWebView() {
  for (const QPointer<QWebEngineView>& popup : FPopups) delete popup.data();
  delete FDevTools.data();
  delete FView.data();
  delete FPage.data();
}

QWidget* TQtWebView::Widget() const { return FView.data(); }

QWebEngineView* TQtWebView::NewView(QWidget* Parent) {
  auto* view = new QWebEngineView(Parent);
  auto* input = new TViewInputFilter(view);
  input->setObjectName(QStringLiteral("input"));
  QPointer<QWebEngineView> guarded(view);
  input->OnAction = [this, guarded](TViewInputFilter::TAction Action) {
    if (!guarded || !guarded->page()) return;
    QWebEnginePage* page = guarded->page();
    switch (Action) {
      case TViewInputFilter::TAction::Reload:
        // The page as its files are now, nothing of it from the cache.
        page->triggerAction(QWebEnginePage::ReloadAndBypassCache);
        break;
      case TViewInputFilter::TAction::Back:
        page->triggerAction(QWebEnginePage::Back);
        break;
      case TViewInputFilter::TAction::Forward:
        page->triggerAction(QWebEnginePage::Forward);
        break;
      case TViewInputFilter::TAction::ZoomIn:
      case TViewInputFilter::TAction::ZoomOut:
        page->setZoomFactor(
            NextZoom(page->zoomFactor(), Action == TViewInputFilter::TAction::ZoomIn));
        break;
      case TViewInputFilter::TAction::ZoomReset:
        page->setZoomFactor(1.0);
        break;
      case TViewInputFilter::TAction::DevTools:
        // Only the main view's page has developer tools.
        if (guarded == FView) ShowDevTools();
        break;
    }
  };
  ApplyInputSettings(view);
  return view;
}

void TQtWebView::ApplyInputSettings(QWebEngineView* View) const {
  View->setContextMenuPolicy(FSettings.AreDefaultContextMenusEnabled ? Qt::DefaultContextMenu
                                                                     : Qt::NoContextMenu);
  if (auto* input =
          View->findChild<TViewInputFilter*>(QStringLiteral("input"), Qt::FindDirectChildrenOnly)) {
    input->ZoomEnabled = FSettings.IsZoomEnabled;
    input->BrowserKeysEnabled = FSettings.AreBrowserAcceleratorKeysEnabled;
    input->DevToolsEnabled = FSettings.AreDevToolsEnabled;
  }
}

void TQtWebView::ApplySettings(const TWebViewSettings& Settings) {
  FSettings = Settings;
  FWebMessagesEnabled = Settings.IsWebMessageEnabled;
  if (FPage) {
    QWebEngineSettings* settings = FPage->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, Settings.IsScriptEnabled);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled,
                           Settings.IsBuiltInErrorPageEnabled);
    // Element full screen, as browsers allow it.
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    // The engine shows script dialogs through its view by itself; it has no status bar and
    // no autofill or password store to turn off.
  }
  if (FView) ApplyInputSettings(FView);
  for (const QPointer<QWebEngineView>& popup : FPopups)
    if (popup) ApplyInputSettings(popup);
  if (!Settings.AreDevToolsEnabled && FDevTools) FDevTools->close();
}

QString TQtWebView::DocumentTitle() const {
  if (!FPage) return {};
  const QString title = FPage->title();
  // A document without a title is called by its address, which the host knows in its file
  // form.
  if (title == FPage->url().toString() || title == FPage->url().toString(QUrl::FullyEncoded))
    return Address();
  return title;
}

double TQtWebView::ZoomFactor() const { return FPage ? FPage->zoomFactor() : 1.0; }

void TQtWebView::SetZoomFactor(double Value) {
  // The engine refuses factors out of its range but takes a NaN as the zoom (and answers NaN
  // from then on): a factor that is not a finite number is refused here.
  if (FPage && std::isfinite(Value)) FPage->setZoomFactor(Value);
}

QList<QWidget*> TQtWebView::PopupWindows() const {
  QList<QWidget*> windows;
  for (const QPointer<QWebEngineView>& popup : FPopups)
    if (popup) windows.append(popup.data());
  return windows;
}

QWidget* TQtWebView::DevToolsWindow() const { return FDevTools.data(); }

void TQtWebView::ShowDevTools() {
  if (!FPage || !FSettings.AreDevToolsEnabled) return;
  if (!FDevTools) {
    FDevTools = new QWebEngineView();
    FDevTools->setAttribute(Qt::WA_DeleteOnClose);
    auto* page = new QWebEnginePage(FProfile.get(), FDevTools);
    FDevTools->setPage(page);
    FPage->setDevToolsPage(page);
    FDevTools->setWindowTitle(QStringLiteral("Developer Tools"));
    FDevTools->resize(900, 600);
  }
  FDevTools->show();
  FDevTools->raise();
  FDevTools->activateWindow();
}

void TQtWebView::ConnectPage(QWebEnginePage* Page) {
  QObject::connect(Page, &QWebEnginePage::newWindowRequested, Page,
                   [this](QWebEngineNewWindowRequest& Request) { NewWindowRequested(Request); });
  QObject::connect(Page, &QWebEnginePage::featurePermissionRequested, Page,
                   [this, Page](const QUrl& Origin, QWebEnginePage::Feature Feature) {
                     TPermissionRequest request;
                     request.Origin = OriginOf(Origin);
                     request.Kind = PermissionKind(Feature);
                     if (OnPermissionRequested) OnPermissionRequested(request);
                     Page->setFeaturePermission(Origin, Feature,
                                                request.Allow
                                                    ? QWebEnginePage::PermissionGrantedByUser
                                                    : QWebEnginePage::PermissionDeniedByUser);
                   });
}

void TQtWebView::NewWindowRequested(QWebEngineNewWindowRequest& Request) {
  const QUrl requested = Request.requestedUrl();
  TNewWindowRequest request;
  request.Address = AppAddressToFileAddress(requested).toString(QUrl::FullyEncoded);
  request.Size = Request.requestedGeometry().size();
  // While the view serves the app's files, a window of them waits, hidden, until its first
  // request shows which document asked for it (the engine does not say here): only the app's
  // own documents get the app's windows.
  const bool ofAppFiles = FSchemeHandler->HasFileHandler() && IsOfAppScheme(requested);
  if (!ofAppFiles) {
    if (OnNewWindowRequested) OnNewWindowRequested(request);
    if (request.Handled) return;
  }
  QWebEngineView* popup = NewPopup();
  Request.openIn(popup->page());
  if (ofAppFiles) {
    FPendingPopups.push_back({popup, request, RequestKey(requested)});
    return;
  }
  ShowPopup(popup, request.Size);
}

QWebEngineView* TQtWebView::NewPopup() {
  QWebEngineView* popup = NewView(nullptr);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  auto* page = new QWebEnginePage(FProfile.get(), popup);
  page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  ConnectPage(page);
  QPointer<QWebEngineView> guarded(popup);
  QObject::connect(page, &QWebEnginePage::windowCloseRequested, popup, &QWidget::close);
  QObject::connect(page, &QWebEnginePage::titleChanged, popup, &QWidget::setWindowTitle);
  QObject::connect(page, &QWebEnginePage::geometryChangeRequested, popup,
                   [guarded](const QRect& Geometry) {
                     if (guarded && Geometry.size().isValid() && !Geometry.size().isEmpty())
                       guarded->resize(Geometry.size());
                   });
  QObject::connect(page, &QWebEnginePage::fullScreenRequested, popup,
                   [guarded](QWebEngineFullScreenRequest FullScreen) {
                     FullScreen.accept();
                     if (!guarded) return;
                     if (FullScreen.toggleOn())
                       guarded->showFullScreen();
                     else
                       guarded->showNormal();
                   });
  popup->setPage(page);
  FPopups.removeAll(QPointer<QWebEngineView>());
  FPopups.append(popup);
  return popup;
}

void TQtWebView::ShowPopup(QWebEngineView* Popup, const QSize& Size) {
  Popup->resize(Size.isEmpty() ? QSize(800, 600) : Size);
  Popup->show();
}

bool TQtWebView::RequestStarting(QWebEngineUrlRequestInfo& Info) {
  const QUrl address = Info.requestUrl();
  const QUrl initiator = Info.initiator();
  if (IsRefusedLocalFile(address)) return true;
  const TRequestLog::TKind kind = RequestKind(Info.resourceType());
  FRequests.Note(address, initiator, kind);
  if (FSchemeHandler->HasFileHandler() && IsFileAddress(address) && IsAppInitiator(initiator))
    FRequests.Note(FileAddressToAppAddress(address), initiator, kind);
  if (kind != TRequestLog::TKind::MainFrame || FPendingPopups.empty()) return false;

  const QString key = RequestKey(address);
  if (RequestKey(Info.firstPartyUrl()) != key) return false;
  for (auto it = FPendingPopups.begin(); it != FPendingPopups.end(); ++it) {
    if (it->Key != key) continue;
    TPendingPopup popup = *it;
    FPendingPopups.erase(it);
    // A pop-up's first request names the document that opened it; an opaque one is named by
    // nobody here.
    popup.Request.Origin = initiator.isEmpty() ? QStringLiteral("null") : OriginOf(initiator);
    // Decided from the event loop: this runs inside the engine's request.
    QTimer::singleShot(0, FProfile.get(), [this, popup]() mutable { DecidePopup(popup); });
    return true;
  }
  return false;
}

void TQtWebView::DecidePopup(TPendingPopup& Popup) {
  if (!Popup.View) return;
  if (OnNewWindowRequested) OnNewWindowRequested(Popup.Request);
  if (Popup.Request.Handled || !IsAppOrigin(QUrl(Popup.Request.Origin))) {
    Popup.View->deleteLater();
    return;
  }
  Popup.View->page()->load(FileAddressToAppAddress(QUrl(Popup.Request.Address)));
  ShowPopup(Popup.View, Popup.Request.Size);
}

QString TQtWebView::DownloadFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/Downloads");
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString TQtWebView::UniqueFilePath(const QString& Folder, const QString& FileName) {
  const QString folder = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
  QString name = QFileInfo(FileName).fileName();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    name = QStringLiteral("download");
  if (!QFileInfo::exists(folder + name)) return folder + name;
  // "archive.tar.gz" becomes "archive (1).tar.gz"; a leading dot is part of the name.
  int dot = name.indexOf(QLatin1Char('.'), 1);
  const QString base = dot < 0 ? name : name.left(dot);
  const QString suffix = dot < 0 ? QString() : name.mid(dot);
  for (int n = 1;; ++n) {
    const QString candidate = folder + QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    if (!QFileInfo::exists(candidate)) return candidate;
  }
}

bool TQtWebView::IsAppDownload(QWebEngineDownloadRequest* Download) {
  QWebEnginePage* page = Download->page();
  if (!page || !IsAppAddress(page->url())) return false;
  // The scheme handler answers the app's own documents only; the engine makes no request of
  // this view for a download of the app scheme.
  if (Download->isSavePageDownload() || IsAppAddress(Download->url()) ||
      IsLocalFileAddress(Download->url()))
    return true;
  // Only the main page's frames are followed for the documents of other origins it holds.
  if (Download->url().scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0 &&
      page != FPage)
    return false;
  return FRequests.IsAppDownload(Download->url());
}

void TQtWebView::DownloadRequested(QWebEngineDownloadRequest* Download) {
  // Only the app's own documents may put files on the user's disk.
  if (!IsAppDownload(Download)) {
    Download->cancel();
    return;
  }
  const QString folder = DownloadFolder();
  QDir().mkpath(folder);
  const QString target = UniqueFilePath(folder, Download->downloadFileName());
  Download->setDownloadDirectory(folder);
  Download->setDownloadFileName(QFileInfo(target).fileName());
  Download->accept();
}

void TQtWebView::Navigate(const QString& Address) {
  if (!FPage) return;
  // A path (absolute, or relative to the current folder) names a local file.
  QUrl address(Address);
  if (Address.startsWith(QLatin1Char('/')) || address.isRelative())
    address = QUrl::fromLocalFile(QFileInfo(Address).absoluteFilePath());
  if (FSchemeHandler->HasFileHandler()) address = FileAddressToAppAddress(address);
  FPage->load(address);
}

bool TQtWebView::IsRefusedLocalFile(const QUrl& Address) const {
  // The engine has resolved the address's steps; a link that leads out is refused as well.
  // While the view serves the app's files, its file addresses are the app scheme's.
  return FSettings.LocalFileFolders && !FSchemeHandler->HasFileHandler() &&
         IsFileAddress(Address) &&
         !TLocalFolders::ContainsAddress(*FSettings.LocalFileFolders, Address);
}

bool TQtWebView::CanGoBack() const { return FPage && FPage->history()->canGoBack(); }

bool TQtWebView::CanGoForward() const { return FPage && FPage->history()->canGoForward(); }

void TQtWebView::GoBack() {
  if (CanGoBack()) FPage->history()->back();
}

void TQtWebView::GoForward() {
  if (CanGoForward()) FPage->history()->forward();
}

QString TQtWebView::Address() const {
  return FPage ? AppAddressToFileAddress(FPage->url()).toString(QUrl::FullyEncoded) : QString();
}

void TQtWebView::Reload() {
  if (FPage) FPage->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

void TQtWebView::SetFileHandler(TWebFileHandler Handler) {
  FInterceptor->SetServing(bool(Handler));
  FSchemeHandler->SetFileHandler(std::move(Handler));
}

void TQtWebView::AddScriptToExecuteOnDocumentCreated(const QString& Script) {
  if (!FPage) return;
  FPage->scripts().insert(DocumentScript(QStringLiteral("document-created-%1").arg(++FAddedScripts),
                                         Script, QWebEngineScript::MainWorld, true));
}

void TQtWebView::ExecuteScript(const QString& Script,
                               std::function<void(const QString& ResultAsJson)> Done) {
  if (!FPage) return;
  if (!Done) {
    FPage->runJavaScript(Script);
    return;
  }
  FPage->runJavaScript(
      Script, [Done = std::move(Done)](const QVariant& Result) { Done(VariantToJson(Result)); });
}

void TQtWebView::ExecuteAppScript(
    const QString& Body, std::function<void(const std::optional<QString>& ResultAsJson)> Done) {
  if (!FPage) return;
  // Decided in the page when the script runs: `window` and its `location` are not the page's
  // to redefine, so no document but the app's own runs the body or sees what it carries.
  const QString script = QStringLiteral("(function () {\nif (window.location.origin !== ") +
                         VariantToJson(AppOrigin()) + QStringLiteral(") return ") +
                         VariantToJson(FForeignDocumentMark) +
                         QStringLiteral(";\nreturn (function () {\n") + Body +
                         QStringLiteral("\n})();\n})()");
  if (!Done) {
    FPage->runJavaScript(script);
    return;
  }
  FPage->runJavaScript(
      script, [Done = std::move(Done), mark = FForeignDocumentMark](const QVariant& Result) {
        if (Result.typeId() == QMetaType::QString && Result.toString() == mark) {
          Done(std::nullopt);
          return;
        }
        Done(VariantToJson(Result));
      });
}

void TQtWebView::PostWebMessageAsJson(const QString& Json, const QString& Document) {
  FBridge->Post(Json, Document);
}

}  // namespace Lumetra::Platform
