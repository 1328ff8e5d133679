/*
 * Builds the form as a column: the browser window, which stretches, over a 4-pixel progress bar
 * that stays hidden until a navigation. The view is created at once when the engine loader is
 * ready; otherwise a timer polls the loader until it is. Once the view exists, BrowserCreated
 * hands it to the subclass. The form follows its parent through ParentChange events and an event
 * filter on that parent, and sets its own geometry to the parent's contents rect whenever the
 * parent has no layout.
 */
#include "browser/WebViewHostForm.h"

#include <QEvent>
#include <QLayout>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "browser/LatestMousePress.h"
#include "browser/MarqueeProgressBar.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/webview/AppScheme.h"
#include "platform/webview/WVLoader.h"
#include "shared/JsonValue.h"

namespace Lumetra::Browser {

bool TWebViewHostForm::IsClickedNotice(const Platform::TWebMessage& Message) {
  return Message.WebMessageAsString &&
         *Message.WebMessageAsString == QLatin1String(BrowserClickedNotice);
}

bool TWebViewHostForm::IsClickedNotice(QStringView MessageJson) {
  const std::optional<Shared::TJsonValue> value = Shared::TJsonValue::Parse(MessageJson);
  // Parse yields nothing for text that is not valid JSON, so a malformed message is simply not a
  // notice.
  return value && value->IsString() && value->Text() == QLatin1String(BrowserClickedNotice);
}

QString TWebViewHostForm::DragOverBlocker() {
  return QStringLiteral(
      "window.addEventListener(\"dragover\", function(e){e.preventDefault();},false);");
}

QString TWebViewHostForm::DropBlocker() {
  return QStringLiteral(
      "window.addEventListener(\"drop\", function(e){e.preventDefault();}, false);");
}

QString TWebViewHostForm::ClickedNoticeScript() {
  return QStringLiteral(
             "window.addEventListener(\"click\", function () "
             "{window.chrome.webview.postMessage(\"") +
         QLatin1String(BrowserClickedNotice) + QStringLiteral("\");});");
}

QString TWebViewHostForm::ForMessagingDocuments(const QString& Script) {
  const QChar cr(13);
  // Carriage returns separate Script from the condition and the closing brace, so a line comment
  // at the end of Script cannot swallow the brace.
  return QStringLiteral("if (") + Platform::MessagingDocumentCondition() + QStringLiteral(") {") +
         cr + Script + cr + QLatin1Char('}');
}

TWebViewHostForm::TWebViewHostForm(QWidget* Parent) : QWidget(Parent) {
  // Without a parent the form is a top-level window, and it is shown without a frame.
  if (!Parent) setWindowFlag(Qt::FramelessWindowHint);
  resize(658, 484);
  // The click notices of the page are weighed against the presses seen from now on.
  TLatestMousePress::Watch();

  FBrowserWindow = new QWidget(this);
  FBrowserWindow->setObjectName(QStringLiteral("BrowserWindow"));
  auto* browserLayout = new QVBoxLayout(FBrowserWindow);
  browserLayout->setContentsMargins(0, 0, 0, 0);
  browserLayout->setSpacing(0);

  FProgressBar = new TMarqueeProgressBar(this);
  FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  // A range of 0 to 0 makes the bar a marquee (see IsMarquee).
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
  // A parent given to the constructor is never seen by the event override, which takes effect only
  // after construction, so that parent is picked up here.
  FollowParent();
}

TWebViewHostForm::~TWebViewHostForm() {
  // The view goes before the widgets that hold it.
  FBrowser.reset();
}

// --- Creating the browser ---

void TWebViewHostForm::InitializeBrowser() {
  if (FBrowser) return;
  Platform::TWVLoader& loader = Platform::TWVLoader::Global();
  if (loader.InitializationError()) {
    Platform::MessageDialogs().ShowMessage(loader.ErrorMessage(), Platform::ProgramTitle(),
                                           Platform::TMessageKind::Custom,
                                           Platform::TMessageButton::Ok);
    return;
  }
  if (loader.Initialized()) {
    CreateBrowser();
    return;
  }
  // Each tick restarts the timer until the loader reports Initialized.
  FBrowserTimer->start();
}

void TWebViewHostForm::BrowserTimerTimer() {
  // The timer is stopped first, so a tick that goes on to create the browser leaves it off.
  FBrowserTimer->stop();
  // A failed loader is not looked at here: the form keeps waiting without a message.
  if (!Platform::TWVLoader::Global().Initialized()) {
    FBrowserTimer->start();
    return;
  }
  CreateBrowser();
}

void TWebViewHostForm::CreateBrowser() {
  if (FBrowser) return;
  FBrowser = Platform::CreateWebView();
  // A null view leaves the form without a browser; a later InitializeBrowser call tries again.
  if (!FBrowser) return;
  if (QWidget* view = FBrowser->Widget()) FBrowserWindow->layout()->addWidget(view);
  BrowserCreated();
}

void TWebViewHostForm::FocusBrowser() {
  if (QWidget* view = FBrowser ? FBrowser->Widget() : nullptr;
      view && FBrowserWindow->isVisible() && FBrowserWindow->isEnabled())
    view->setFocus();
}

void TWebViewHostForm::FocusHost() {
  QWidget* parent = parentWidget();
  // The grandparent takes the focus, because the parent is the container the form fills. With no
  // grandparent, nothing is focused.
  FocusOnClickNotice(parent ? parent->parentWidget() : nullptr);
}

void TWebViewHostForm::FocusOnClickNotice(QWidget* Host) {
  if (Host && TLatestMousePress::WentInto(this)) Host->setFocus();
}

// --- Filling the parent ---

bool TWebViewHostForm::event(QEvent* Event) {
  if (Event->type() == QEvent::ParentChange) FollowParent();
  return QWidget::event(Event);
}

bool TWebViewHostForm::eventFilter(QObject* Watched, QEvent* Event) {
  // A parent with a layout sizes the form itself, so only the resizes of a parent without a layout
  // are followed.
  if (Watched == FWatchedParent && Event->type() == QEvent::Resize && !FWatchedParent->layout())
    setGeometry(FWatchedParent->contentsRect());
  return QWidget::eventFilter(Watched, Event);
}

void TWebViewHostForm::FollowParent() {
  if (FWatchedParent == parentWidget()) return;
  // The filter moves from the old parent to the new one, so resizes of a former parent no longer
  // move the form.
  if (FWatchedParent) FWatchedParent->removeEventFilter(this);
  FWatchedParent = parentWidget();
  if (!FWatchedParent) return;
  FWatchedParent->installEventFilter(this);
  // Fill the parent at once, without waiting for its next resize.
  if (!FWatchedParent->layout()) setGeometry(FWatchedParent->contentsRect());
}

}  // namespace Lumetra::Browser
