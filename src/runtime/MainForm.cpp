#include "runtime/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "browser/AppArchive.h"
#include "browser/BrowserExternalModule.h"
#include "browser/BrowserForm.h"
#include "runtime/AppIcon.h"
#include "runtime/ExeZipLoader.h"
#include "shared/AppArchiveLayout.h"
#include "shared/ExeUtils.h"

namespace Lumetra::Runtime {

namespace {

// Runs the page's close hook and tells whether it ran to its end.
constexpr char CloseQueryProbe[] =
    "(function () { try { kvo.events.onCloseQuery(); return 1; } catch (e) { return 0; } })()";

}  // namespace

Qt::WindowFlags TMainForm::BorderFlags(int WindowBorder) {
  const Qt::WindowFlags decorated = Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                    Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
  switch (WindowBorder) {
    case 0:
      return Qt::Window | Qt::FramelessWindowHint;
    case 1:
      return Qt::Window | decorated | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    case 3:
      return Qt::Dialog | decorated;
    case 4:
    case 5:
      return Qt::Tool | decorated;
    default:
      return Qt::Window;
  }
}

bool TMainForm::BorderIsSizeable(int WindowBorder) {
  return !(WindowBorder == 1 || WindowBorder == 3 || WindowBorder == 4);
}

QString TMainForm::StartPage(const QStringList& Arguments, const QString& AppID,
                             const QString& IndexHtml) {
  if (IsSecondWindowStart(Arguments, AppID)) return Arguments.at(1);
  return QStringLiteral("file:///%1").arg(IndexHtml);
}

TMainForm::TMainForm(QWidget* Parent) : Shared::TForm(Parent) { FormCreate(); }

TMainForm::~TMainForm() { FormClose(); }

void TMainForm::FormCreate() {
  const TAppState& state = AppState();
  const Shared::TAppSettings& settings = state.AppIni;
  FCanClose = false;
  FDynamicAppTitle = settings.DynamicAppTitle;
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
  if (state.AppZip)
    state.AppZip->Extract(QLatin1String(Shared::TAppArchiveLayout::PageScriptEntry), script);
  FBrowserForm->SetWebviewJavascript(QString::fromUtf8(script));

  setWindowTitle(state.AppName);
  QCoreApplication::setApplicationName(state.AppName);
  const QIcon icon = TAppIcon::FromExecutable(
      state.AppExeUtils ? state.AppExeUtils->ExePath() : QCoreApplication::applicationFilePath());
  if (!icon.isNull()) {
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
  }

  ApplyWindowSettings(settings);

  FBrowserForm->SetStartPageURL(StartPage(state.Arguments, state.AppID, state.AppIndexHtml));
  FBrowserForm->InitializeBrowser();

  FCloseAnswerTimer = new QTimer(this);
  FCloseAnswerTimer->setSingleShot(true);
  FCloseAnswerTimer->setInterval(CloseAnswerTimeoutMs);
  connect(FCloseAnswerTimer, &QTimer::timeout, this, [this] { CloseAnyway(); });
}

void TMainForm::ApplyWindowSettings(const Shared::TAppSettings& Settings) {
  // The stored sizes include the frame. Until the window manager has framed the window they
  // are taken for the client area; FitFrame then takes the frame off.
  FOuterSize = QSize(qMax(1, Settings.Width), qMax(1, Settings.Height));
  FOuterMaximum = QSize(qMax(0, Settings.MaxWidth), qMax(0, Settings.MaxHeight));
  FOuterMinimum = QSize(qMax(0, Settings.MinWidth), qMax(0, Settings.MinHeight));
  resize(FOuterSize);
  ApplySizeLimits(QSize(0, 0));

  // The stored Top and Left never decide the first position: centred on the desktop, or
  // wherever the window manager puts a new window.
  FCentred = Settings.WindowPosition == 0;
  if (FCentred) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->virtualGeometry().center() - QPoint(width() / 2, height() / 2));
  }

  Qt::WindowFlags flags;
  Qt::WindowStates states = Qt::WindowNoState;
  if (Settings.WindowStyle == 1) {
    flags = Qt::Window | Qt::FramelessWindowHint;
    states = Qt::WindowMaximized;
    FWindowBorder = 0;
    FBrowserExternalModule->SetInFullscreen(true);
  } else {
    FWindowBorder = Settings.WindowBorder;
    flags = BorderFlags(Settings.WindowBorder);
    FFixedSize = !BorderIsSizeable(Settings.WindowBorder);
    if (FFixedSize) setFixedSize(size());
    if (Settings.WindowState == 1) states = Qt::WindowMaximized;
  }
  if (Settings.WindowOrder == 1) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  FStartStates = states;
  setWindowState(states);
}

void TMainForm::FitFrame() {
  // A window that starts maximized keeps its stored size for its normal state: resizing it
  // here would undo a maximizing still under way.
  if (FFrameFitted || FStartStates != Qt::WindowNoState || !isVisible() ||
      windowState() != Qt::WindowNoState)
    return;
  const QSize frame = FrameSize();
  if (frame.width() <= 0 && frame.height() <= 0) return;  // not framed (yet)
  FFrameFitted = true;
  const auto inner = [&frame](const QSize& Outer) {
    return QSize(qMax(1, Outer.width() - frame.width()), qMax(1, Outer.height() - frame.height()));
  };
  ApplySizeLimits(frame);
  if (FFixedSize)
    setFixedSize(inner(FOuterSize));
  else
    resize(inner(FOuterSize));
  if (FCentred) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->virtualGeometry().center() -
           QPoint(FOuterSize.width() / 2, FOuterSize.height() / 2));
  }
}

QSize TMainForm::FrameSize() const { return frameGeometry().size() - geometry().size(); }

void TMainForm::ApplySizeLimits(const QSize& Frame) {
  const auto inner = [](int Outer, int FrameSide, int None) {
    return Outer > 0 ? qMax(1, Outer - FrameSide) : None;
  };
  setMinimumSize(inner(FOuterMinimum.width(), Frame.width(), 0),
                 inner(FOuterMinimum.height(), Frame.height(), 0));
  setMaximumSize(inner(FOuterMaximum.width(), Frame.width(), QWIDGETSIZE_MAX),
                 inner(FOuterMaximum.height(), Frame.height(), QWIDGETSIZE_MAX));
}

void TMainForm::ChangeWindowFlags(Qt::WindowFlags Flags) {
  const bool visible = isVisible();
  setWindowFlags(Flags);
  if (visible) show();
}

bool TMainForm::event(QEvent* Event) {
  const bool handled = Shared::TForm::event(Event);
  switch (Event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      FitFrame();
      break;
    default:
      break;
  }
  // The start state (maximized) is given again once the window is up: the window manager may
  // not have taken it from the hidden window, and the toolkit makes the window anew when the
  // browser joins it after the first show, which may lose it on the old window's way out.
  const bool firstShow = Event->type() == QEvent::Show && !FShown;
  if (Event->type() == QEvent::Show) FShown = true;
  const bool madeAnew = Event->type() == QEvent::WinIdChange && FShown && !FStartStatesRenewed;
  if (madeAnew) FStartStatesRenewed = true;
  if ((firstShow || madeAnew) && FStartStates != Qt::WindowNoState) {
    QTimer::singleShot(0, this, [this] {
      setWindowState(FStartStates);
      if (QWindow* window = windowHandle()) window->setWindowStates(FStartStates);
    });
  }
  return handled;
}

void TMainForm::HandleDocumentTitleChanged() {
  if (FDynamicAppTitle && FBrowserForm) setWindowTitle(FBrowserForm->DocumentTitle());
}

void TMainForm::HandleAppCloseRequest() {
  if (FClosed) return;
  FCanClose = true;
  close();
}

void TMainForm::CloseAnyway() {
  if (FClosed) return;
  FCanClose = true;
  close();
}

void TMainForm::FormCloseQuery(bool& CanClose) {
  CanClose = FCanClose;
  if (!FBrowserForm || !FBrowserForm->Browser()) {
    // No page can answer: the window closes at once.
    CanClose = true;
    return;
  }
  if (FCanClose) {
    FBrowserForm->ExecuteScript(QLatin1String(CloseQueryScript));
    return;
  }
  // The page takes the request when its hook runs to its end; a hook that is missing or
  // throws, or a page that does not answer in time, lets the window close.
  FCloseAnswerTimer->start();
  FBrowserForm->ExecuteScript(QLatin1String(CloseQueryProbe), [this](const QString& Result) {
    if (Result.trimmed() == QLatin1String("1"))
      FCloseAnswerTimer->stop();
    else
      CloseAnyway();
  });
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  if (FClosed) {
    Event->accept();
    return;
  }
  Shared::TForm::closeEvent(Event);
  if (!Event->isAccepted()) return;
  FormClose();
  QCoreApplication::quit();
}

void TMainForm::FormClose() {
  if (FClosed) return;
  FClosed = true;
  if (FCloseAnswerTimer) FCloseAnswerTimer->stop();
  // The browser host carries the bridge module: both go now, before the application object.
  FBrowserExternalModule = nullptr;
  delete FBrowserForm;
  FBrowserForm = nullptr;
}

// --- The bridge's host ---

QString TMainForm::Caption() const { return windowTitle(); }

void TMainForm::SetCaption(const QString& Value) { setWindowTitle(Value); }

bool TMainForm::StaysOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void TMainForm::SetStaysOnTop(bool Value) {
  if (Value == StaysOnTop()) return;
  ChangeWindowFlags(Value ? windowFlags() | Qt::WindowStaysOnTopHint
                          : windowFlags() & ~Qt::WindowStaysOnTopHint);
}

Qt::WindowStates TMainForm::WindowState() const { return windowState(); }

void TMainForm::SetWindowState(Qt::WindowStates Value) { setWindowState(Value); }

void TMainForm::SetWindowVisible(bool Value) { setVisible(Value); }

void TMainForm::BringToFront() {
  raise();
  activateWindow();
}

QRect TMainForm::WindowRect() const { return frameGeometry(); }

void TMainForm::SetWindowRect(const QRect& Value) {
  // The client area inside the frame the window has now.
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  setGeometry(Value.adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                             inner.right() - outer.right(), inner.bottom() - outer.bottom()));
}

int TMainForm::WindowBorder() const { return FWindowBorder; }

void TMainForm::SetWindowBorder(int Value) {
  FWindowBorder = Value >= 0 && Value <= 5 ? Value : 2;
  FFixedSize = !BorderIsSizeable(FWindowBorder);
  if (FFixedSize)
    setFixedSize(size());
  else
    ApplySizeLimits(FrameSize());
  ChangeWindowFlags(BorderFlags(FWindowBorder) | (windowFlags() & Qt::WindowStaysOnTopHint));
}

QStringList TMainForm::Arguments() const { return FArguments; }

void TMainForm::SetMenuBar(QMenuBar* MenuBar) {
  QWidget* old = layout()->menuBar();
  if (old == MenuBar) return;
  layout()->setMenuBar(MenuBar);
  if (old) {
    old->hide();
    old->setParent(nullptr);
  }
}

QSystemTrayIcon* TMainForm::TrayIcon() {
  if (!FTrayIcon) FTrayIcon = new QSystemTrayIcon(windowIcon(), this);
  return FTrayIcon;
}

bool TMainForm::TrayIconShown() const {
  return FTrayIcon && FTrayIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace Lumetra::Runtime
