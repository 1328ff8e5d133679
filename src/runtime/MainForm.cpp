/*
 * Builds and runs the app's single window around an embedded browser host: FormCreate wires the
 * host and its bridge module from the start-up state, applies the window settings and loads the
 * start page, while the icon is decoded on a worker thread. Close attempts go through
 * FormCloseQuery, which asks the page's close hook and arms a timer so that a silent page cannot
 * keep the window open; CloseAnyway and the bridge's close request both set FCanClose and call
 * close() again. FormClose tears the browser host down once, guarded by FClosed, from either
 * closeEvent or the destructor. Most bridge host calls forward to the window settings mapper or to
 * QWidget.
 */
#include "runtime/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <future>

#include "browser/AppArchive.h"
#include "browser/BrowserForm.h"
#include "browser/bridge/BrowserExternalModule.h"
#include "runtime/AppIcon.h"
#include "runtime/ExeZipLoader.h"
#include "shared/AppArchiveLayout.h"
#include "shared/ExeUtils.h"

namespace Lumetra::Runtime {

namespace {

// Runs the page's close hook and tells whether it ran to its end.
constexpr char CloseQueryProbe[] =
    "try { kvo.events.onCloseQuery(); return 1; } catch (e) { return 0; }";

}  // namespace

QString TMainForm::StartPage(const QStringList& Arguments, const QString& AppID,
                             const QString& IndexHtml) {
  if (IsSecondWindowStart(Arguments, AppID)) return Arguments.at(1);
  return QStringLiteral("file:///%1").arg(IndexHtml);
}

TMainForm::TMainForm(QWidget* Parent) : Shared::TForm(Parent) { FormCreate(); }

// FormClose is guarded by FClosed, so a window already torn down through closeEvent is not torn
// down twice.
TMainForm::~TMainForm() { FormClose(); }

void TMainForm::FormCreate() {
  const TAppState& state = AppState();
  const Shared::TAppSettings& settings = state.AppIni;
  FCanClose = false;
  FDynamicAppTitle = settings.DynamicAppTitle;
  // The program path comes first, so the page sees a full command line: a start with the arguments
  // "a b" gives [program path, "a", "b"]. The preload's path is preferred to the toolkit's when it
  // is set.
  FArguments = QStringList{state.ProgramFilePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                                           : state.ProgramFilePath} +
               state.Arguments;
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);

  // The browser host fills the whole client area; it keeps the bridge module of this window,
  // which shares its archive.
  FBrowserForm = new Browser::TBrowserForm(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FBrowserForm);
  FBrowserForm->setVisible(true);
  // The bridge module belongs to the browser host, so this pointer is only good while FBrowserForm
  // lives (see FormClose).
  FBrowserExternalModule = &FBrowserForm->External();

  FBrowserForm->SetExeZip(state.AppZip.get());
  FBrowserForm->SetIsRuntime(true);
  FBrowserForm->SetAppDirName(state.AppDirName);
  FBrowserForm->SetHandleRequests(true);
  FBrowserForm->SetRuntimeAppID(state.AppID);
  FBrowserForm->SetWithExternal(true);
  FBrowserForm->SetAllowDebug(settings.AllowDebug);
  FBrowserForm->SetAllowZoom(settings.AllowZoom);
  FBrowserForm->SetAllowContextMenu(settings.AllowContextMenu);
  FBrowserForm->ProgressBar()->setVisible(settings.ShowBrowserProgressBar);
  FBrowserForm->SetShowProgressBar(settings.ShowBrowserProgressBar);

  FBrowserForm->OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
    FBrowserForm->ExternalWebMessageReceived(Message);
  };
  FBrowserForm->OnDocumentTitleChanged = [this] { HandleDocumentTitleChanged(); };

  FBrowserExternalModule->SetMainForm(this);
  FBrowserExternalModule->SetBrowserForm(FBrowserForm);
  FBrowserExternalModule->SetProjectINI(&state.AppIni);
  FBrowserExternalModule->OnAppCloseRequest = [this](Browser::TBrowserExternalModule*) {
    HandleAppCloseRequest();
  };

  QByteArray script;
  // Without an archive the page script stays empty text.
  if (state.AppZip)
    state.AppZip->Extract(QLatin1String(Shared::TAppArchiveLayout::PageScriptEntry), script);
  FBrowserForm->SetWebviewJavascript(QString::fromUtf8(script));

  setWindowTitle(state.AppName);
  QCoreApplication::setApplicationName(state.AppName);
  // The icon's images are read from the program file and decoded while the browser starts.
  std::future<QList<QImage>> iconImages = std::async(
      std::launch::async, &TAppIcon::ImagesOf,
      state.AppExeUtils ? state.AppExeUtils->ExePath() : QCoreApplication::applicationFilePath());

  // The settings are applied before the start page loads, and the bridge learns whether the window
  // starts in full screen.
  FWindowSettings.Apply(settings);
  FBrowserExternalModule->SetInFullscreen(FWindowSettings.FullScreen());

  FBrowserForm->SetStartPageURL(StartPage(state.Arguments, state.AppID, state.AppIndexHtml));
  FBrowserForm->InitializeBrowser();

  // get() blocks until the worker thread has decoded the images, so the browser initialization
  // above overlaps with the decoding. A null icon leaves the toolkit's default in place.
  const QIcon icon = TAppIcon::FromImages(iconImages.get());
  if (!icon.isNull()) {
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
  }

  // Single-shot: each close attempt restarts it, and only an answer of "1" stops it before
  // CloseAnyway runs.
  FCloseAnswerTimer = new QTimer(this);
  FCloseAnswerTimer->setSingleShot(true);
  FCloseAnswerTimer->setInterval(CloseAnswerTimeoutMs);
  connect(FCloseAnswerTimer, &QTimer::timeout, this, [this] { CloseAnyway(); });
}

bool TMainForm::event(QEvent* Event) {
  // The base class handles the event first; the mapper only observes it and does not change the
  // returned value.
  const bool handled = Shared::TForm::event(Event);
  FWindowSettings.WindowEvent(Event);
  return handled;
}

void TMainForm::HandleDocumentTitleChanged() {
  if (FDynamicAppTitle && FBrowserForm) setWindowTitle(FBrowserForm->DocumentTitle());
}

void TMainForm::HandleAppCloseRequest() {
  // After FormClose nothing is closed again.
  if (FClosed) return;
  FCanClose = true;
  close();
}

void TMainForm::CloseAnyway() {
  if (FClosed) return;
  // Setting FCanClose before close() makes the next FormCloseQuery let the window go.
  FCanClose = true;
  close();
}

void TMainForm::FormCloseQuery(bool& CanClose) {
  // This starts from FCanClose, so a plain attempt is refused while the page is asked below.
  CanClose = FCanClose;
  if (!FBrowserForm || !FBrowserForm->Browser()) {
    // No page can answer: the window closes at once.
    CanClose = true;
    return;
  }
  // Once closing is allowed, the page's hook still runs, without waiting for a result, and the
  // window closes.
  if (FCanClose) {
    FBrowserForm->ExecuteAppScript(QLatin1String(CloseQueryScript));
    return;
  }
  // Only the app's own page is asked. It takes the request when its hook runs to its end; a
  // hook that is missing or throws, a page that does not answer in time, and any document on
  // top that is not the app's own (which has no say) let the window close.
  FCloseAnswerTimer->start();
  // The probe returns 1 only if the hook ran without throwing. Any other result, including no
  // result at all, closes the window at once rather than waiting for the timer.
  FBrowserForm->ExecuteAppScript(QLatin1String(CloseQueryProbe),
                                 [this](const std::optional<QString>& Result) {
                                   if (Result && Result->trimmed() == QLatin1String("1"))
                                     FCloseAnswerTimer->stop();
                                   else
                                     CloseAnyway();
                                 });
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  // After FormClose, any later close is accepted without asking the page again.
  if (FClosed) {
    Event->accept();
    return;
  }
  Shared::TForm::closeEvent(Event);
  // A refused close leaves the window and the browser host intact.
  if (!Event->isAccepted()) return;
  FormClose();
  // Closing the one window ends the application's event loop.
  QCoreApplication::quit();
}

void TMainForm::FormClose() {
  if (FClosed) return;
  FClosed = true;
  // Stopping the timer keeps a late timeout from arriving after teardown.
  if (FCloseAnswerTimer) FCloseAnswerTimer->stop();
  // The browser host carries the bridge module: both go now, before the application object.
  FBrowserExternalModule = nullptr;
  delete FBrowserForm;
  FBrowserForm = nullptr;
}

// --- The bridge's host ---

QString TMainForm::Caption() const { return windowTitle(); }

void TMainForm::SetCaption(const QString& Value) { setWindowTitle(Value); }

bool TMainForm::StaysOnTop() const { return FWindowSettings.StaysOnTop(); }

void TMainForm::SetStaysOnTop(bool Value) { FWindowSettings.SetStaysOnTop(Value); }

Qt::WindowStates TMainForm::WindowState() const { return windowState(); }

void TMainForm::SetWindowState(Qt::WindowStates Value) { FWindowSettings.SetWindowState(Value); }

void TMainForm::SetWindowVisible(bool Value) { setVisible(Value); }

void TMainForm::BringToFront() {
  raise();
  activateWindow();
}

QRect TMainForm::WindowRect() const { return frameGeometry(); }

void TMainForm::SetWindowRect(const QRect& Value) { FWindowSettings.SetWindowRect(Value); }

int TMainForm::WindowBorder() const { return FWindowSettings.WindowBorder(); }

void TMainForm::SetWindowBorder(int Value) { FWindowSettings.SetWindowBorder(Value); }

QStringList TMainForm::Arguments() const { return FArguments; }

void TMainForm::SetMenuBar(QMenuBar* MenuBar) {
  // The old bar is hidden and detached but not deleted; setting the same bar again does nothing.
  QWidget* old = layout()->menuBar();
  if (old == MenuBar) return;
  layout()->setMenuBar(MenuBar);
  if (old) {
    old->hide();
    old->setParent(nullptr);
  }
}

QSystemTrayIcon* TMainForm::TrayIcon() {
  // Created on first use with the window icon of that moment; later icon changes are not passed
  // on.
  if (!FTrayIcon) FTrayIcon = new QSystemTrayIcon(windowIcon(), this);
  return FTrayIcon;
}

bool TMainForm::TrayIconShown() const {
  // This is also false when the icon is visible but the platform has no system tray.
  return FTrayIcon && FTrayIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace Lumetra::Runtime
