// What every form that hosts a browser view has in common: the window the view goes into, the
// progress bar under it, the creation of the view once the process's engine loader is ready
// (at once, or at a later tick of a 300 ms timer while the loader is still starting; a failed
// loader shows its message and nothing is created), the click notice of the designer's pages,
// and keeping the form over the whole client area of a parent that has no layout.
//
// The browser host form (TBrowserForm) and the designer's lean page form (TDesignBrowserForm)
// stand side by side on it; each gives the new view its handlers, script and settings in
// BrowserCreated.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/webview/WebView.h"

class QProgressBar;
class QTimer;

namespace Lumetra::Browser {

class TWebViewHostForm : public QWidget {
  Q_OBJECT

 public:
  // The text every designer page posts when it is clicked (the forms' document script has it
  // do so), so that the browser, or the panel holding it, takes the keyboard focus.
  static constexpr const char* BrowserClickedNotice = "kvo-webbrowser-clicked";
  // Whether a page's message is the click notice: BrowserClickedNotice posted as a string.
  static bool IsClickedNotice(const Platform::TWebMessage& Message);
  // The same for a message known by its JSON alone (the bridge's messages): a JSON string of
  // that text.
  static bool IsClickedNotice(QStringView MessageJson);
  // The interval at which a form waiting for the engine loader asks it again.
  static constexpr int BrowserTimerInterval = 300;

  // The pieces of the forms' document scripts: cancelling the default action of files dragged
  // over and dropped on the page, and posting the click notice at every click.
  static QString DragOverBlocker();
  static QString DropBlocker();
  static QString ClickedNoticeScript();
  // `Script` run only in the documents that have the page messaging (the app's own documents
  // and local files), never in a remote page.
  static QString ForMessagingDocuments(const QString& Script);

  ~TWebViewHostForm() override;

  // Starts the creation of the browser: at once when the engine loader is ready, at a later
  // tick of BrowserTimer while it is still starting; when the loader failed, its message is
  // shown and nothing is created. Does nothing when the browser exists.
  void InitializeBrowser();

  // The designer's click notice of this form's page: `Host` takes the focus, unless the mouse
  // has been pressed outside this form since (the notice comes after the click, late on a busy
  // machine, and must not take the focus from where the user has put it since).
  void FocusOnClickNotice(QWidget* Host);

  // The components.
  QProgressBar* ProgressBar() const { return FProgressBar; }
  QWidget* BrowserWindow() const { return FBrowserWindow; }
  QTimer* BrowserTimer() const { return FBrowserTimer; }
  // The browser; null until it has been created.
  Platform::IWebView* Browser() const { return FBrowser.get(); }

  // The only folders local files are loaded from, when set (see
  // TWebViewSettings::LocalFileFolders); none: the engine's own rule. Read when the browser is
  // created.
  const std::optional<QStringList>& LocalFileFolders() const { return FLocalFileFolders; }
  void SetLocalFileFolders(std::optional<QStringList> Value) {
    FLocalFileFolders = std::move(Value);
  }

 protected:
  explicit TWebViewHostForm(QWidget* Parent);

  // The view has just been made and placed in BrowserWindow: the form gives it its handlers,
  // its document script and its settings.
  virtual void BrowserCreated() = 0;
  // Gives the view the focus when BrowserWindow can take it.
  void FocusBrowser();
  // The designer's click notice: the control that holds the form's parent (the dock panel
  // around the form) takes the focus, as FocusOnClickNotice gives it.
  void FocusHost();
  // Frees the view; the forms do so first in their destructors, before their own members go.
  void DestroyBrowser() { FBrowser.reset(); }

  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateBrowser();
  void BrowserTimerTimer();
  // Keeps the form over the whole client area of a parent that has no layout of its own.
  void FollowParent();

  QProgressBar* FProgressBar = nullptr;
  QWidget* FBrowserWindow = nullptr;
  QTimer* FBrowserTimer = nullptr;
  std::unique_ptr<Platform::IWebView> FBrowser;
  QWidget* FWatchedParent = nullptr;
  std::optional<QStringList> FLocalFileFolders;
};

}  // namespace Lumetra::Browser
