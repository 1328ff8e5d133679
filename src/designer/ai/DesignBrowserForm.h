// The lean browser form of the designer's own pages (the chat page of the AI chat dock): it
// shows a local page, gives it the one function window.kvo.call and reports clicks, and
// nothing more. It stands beside the browser host form (TBrowserForm) on the same creation
// (WebViewHostForm.h) and drops all the host form adds for apps: no file serving, no bridge
// functions, no app script, no per-app switches.
//
// Every document gets, each piece after one carriage return: the script that defines
// window.kvo with its `call` member only (in the documents that have the page messaging), the
// drag-and-drop blockers and the click notice. Its own handler of the pages' messages moves
// the focus to the control holding its parent at the click notice and ignores everything else;
// its user replaces it (OnWebMessageReceived). The progress bar shows from the start until the
// first page has loaded and never again. A page's request for a further window opens nothing,
// and no page is granted a permission.
//
// The view keeps its page when the form is re-docked (Qt moves the widget with its page), so
// there is no parking of the browser while a window is made anew, and the view needs no notice
// of its window's moves.
#pragma once

#include <QString>
#include <functional>

#include "browser/WebViewHostForm.h"
#include "platform/webview/WebView.h"

namespace Lumetra::Designer {

class TDesignBrowserForm : public Browser::TWebViewHostForm {
  Q_OBJECT

 public:
  explicit TDesignBrowserForm(QWidget* Parent = nullptr);
  ~TDesignBrowserForm() override;

  // The script that defines window.kvo for the designer's pages: an object whose only member
  // is the bridge's `call` (TBridgeScript::CallMember).
  static QString DesignJavascript();
  // The document script, as the browser is given it.
  static QString DocumentCreatedScript();

  // Opens `Address` in the browser; before the browser exists, it becomes the start page and
  // the browser's creation is started.
  void Navigate(const QString& Address);
  // Runs `Script` in the current document without waiting for its result (nothing without a
  // browser).
  void ExecuteScript(const QString& Script);
  // Sends a JSON value to the document `Document` (a message's Document), only while that
  // document is shown (nothing without a browser).
  void PostWebMessageAsJson(const QString& Json, const QString& Document);

  // The handler of the pages' messages: the form's own (the click notice) unless its user
  // replaces it.
  std::function<void(const Platform::TWebMessage& Message)> OnWebMessageReceived;
  // A new document is on its way (a navigation or a reload has started).
  std::function<void()> OnNavigationStarting;

  // --- Properties ---

  // Developer tools (read when the browser is created).
  bool AllowDebug() const { return FAllowDebug; }
  void SetAllowDebug(bool Value) { FAllowDebug = Value; }
  // The page opened as soon as the browser exists.
  const QString& StartPageURL() const { return FStartPageURL; }
  void SetStartPageURL(const QString& Value) { FStartPageURL = Value; }

 protected:
  void BrowserCreated() override;

 private:
  void BrowserAfterCreated();
  void BrowserNavigationCompleted();
  void BrowserWebMessageReceived(const Platform::TWebMessage& Message);

  bool FAllowDebug = false;
  QString FStartPageURL;
  bool FFirstPageLoaded = false;
};

}  // namespace Lumetra::Designer
