// The browser engine as the hosts see it: one small interface, one backend per platform
// (TQtWebView on Linux), and no engine type in it. Host code speaks of the app's files by
// their `file:///` addresses throughout; a backend maps them to whatever its engine can serve.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace Lumetra::Platform {

// What a request for one of the app's files is answered with.
struct TWebResponse {
  QString MIMEType;
  QByteArray Content;
  // True for the app's own files (the archive's entries, or the app folder's files in the
  // designer's preview): only these are served under the app's origin. Any other file is
  // served under an origin of its own, whose documents get nothing of the app's.
  bool FromAppFiles = true;
  // The absolute path of the disk file the content was read from; empty for an archive entry.
  QString FilePath;
};

// Answers the request for `FileAddress`, the request's `file:///...` address in encoded form
// (percent escapes as the page wrote them, no fragment); none: the file is not found.
//
// The view asks it only for requests of the app's own documents or of the host itself: a
// request that any other document starts (a frame or page of another origin, a document
// served from outside the app's files, an opaque one) is refused before it gets here.
using TWebFileHandler = std::function<std::optional<TWebResponse>(const QString& FileAddress)>;

// One message a page posted with `window.chrome.webview.postMessage(value)`.
struct TWebMessage {
  // The value as JSON text (a string value as a JSON string).
  QString WebMessageAsJson;
  // The value itself when the page posted a string; none otherwise.
  std::optional<QString> WebMessageAsString;
  // The address of the posting document when it posted, an app page in its `file:///` form.
  QString Source;
  // True when the posting document is one of the app's own (served from the app's files under
  // the app's origin); false for a remote page and for a local file from outside the app's
  // files. Only the main document can post: frames have no messaging.
  bool FromAppFiles = false;
  // The posting document itself: an identity that each document of the main frame gets anew
  // (a reload, or a step back to the same address, is a new document). A reply addressed to it
  // reaches that document and no other (PostWebMessageAsJson).
  QString Document;
};

// The behaviour of a view that its host chooses once, after the view exists.
struct TWebViewSettings {
  bool IsScriptEnabled = true;
  // Off: the pages' messages are dropped before they reach the host.
  bool IsWebMessageEnabled = true;
  // The engine's own page for a navigation that fails.
  bool IsBuiltInErrorPageEnabled = true;
  // alert(), confirm() and prompt() show the engine's own dialogs.
  bool AreDefaultScriptDialogsEnabled = true;
  // A developer-tools window for the page on F12 and Ctrl+Shift+I.
  bool AreDevToolsEnabled = false;
  // Zoom by Ctrl+wheel, pinch and Ctrl+plus / Ctrl+minus / Ctrl+0. Off: the user cannot
  // change the zoom factor (the host still can).
  bool IsZoomEnabled = false;
  // The browser's own keys: F5 and Ctrl+R reload, Alt+Left and Alt+Right go back and forward.
  bool AreBrowserAcceleratorKeysEnabled = false;
  // The engine's context menu; off: no context menu at all.
  bool AreDefaultContextMenusEnabled = false;
  bool IsStatusBarEnabled = false;
  bool IsGeneralAutofillEnabled = false;
  bool IsPasswordAutosaveEnabled = false;
  // Set: a local file that the engine loads by itself (a page, a frame, a style sheet, a
  // script, an image, a script's read) is loaded only from inside these folders (absolute
  // paths; an empty list: no local file at all); every other local address is refused, whoever
  // asked for it. None: the engine's own rule, under which a local page reads every local file.
  // The app's files served through the view's file handler are not concerned.
  std::optional<QStringList> LocalFileFolders;
};

// A page asks for a further window (window.open, a link with a target).
struct TNewWindowRequest {
  // The requested address, an app page (or another local file) in its `file:///` form.
  QString Address;
  // The size the page asked for; empty when it asked for none.
  QSize Size;
  // The origin of the document that asked ("kvo-app://app" for the app's own documents,
  // "null" for an opaque one), for a window of a `file:///` or app address; the request is
  // raised once the engine has shown who asked. Empty for every other address.
  QString Origin;
  // Set by the host: nothing opens. Left false, the view opens the address in a window of
  // its own (same profile, same file serving), which closes when its page calls
  // window.close(). A window of the app's files that no document of the app asked for never
  // opens.
  bool Handled = false;
};

enum class TPermissionKind {
  Notifications,
  Geolocation,
  Microphone,
  Camera,
  MicrophoneAndCamera,
  ScreenCapture,
  Other,
};

// A page asks for a permission.
struct TPermissionRequest {
  // The asking page's origin ("kvo-app://app" for the app's own pages, "https://host:port").
  QString Origin;
  TPermissionKind Kind = TPermissionKind::Other;
  // Set by the host; a request left false is denied.
  bool Allow = false;
};

class IWebView {
 public:
  virtual ~IWebView() = default;

  // The widget that shows the page. The host places it (and may own it: it then ends with
  // its parent).
  virtual QWidget* Widget() const = 0;

  virtual void ApplySettings(const TWebViewSettings& Settings) = 0;

  // Opens `Address`: an absolute address (`file:///...`, https:, ...) or a local file's path
  // (absolute, or relative to the current folder).
  virtual void Navigate(const QString& Address) = 0;
  // The address of the current document, an app page in its `file:///` form.
  virtual QString Address() const = 0;

  // The main document's session history: whether a step back or forward is possible, and the
  // step itself (nothing when none is possible).
  virtual bool CanGoBack() const = 0;
  virtual bool CanGoForward() const = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  // Loads the current document again with everything it uses asked for afresh, nothing taken
  // from the cache (the app's files are read from the archive or the disk again).
  virtual void Reload() = 0;

  // Serves the `file:///` addresses of this view's pages and their resources through
  // `Handler`; an empty handler turns serving off (the engine then loads such addresses by
  // itself, where it can).
  virtual void SetFileHandler(TWebFileHandler Handler) = 0;

  // Runs `Script` in the main world of every document from the next one on, before the
  // document's own scripts, with `window.chrome.webview` already defined in the main document.
  // Scripts run in the order they were added.
  virtual void AddScriptToExecuteOnDocumentCreated(const QString& Script) = 0;

  // Runs `Script` in the current document's main world; `Done`, when given, receives the
  // script's result as JSON text ("null" for results that have none) once it has run.
  virtual void ExecuteScript(const QString& Script,
                             std::function<void(const QString& ResultAsJson)> Done = {}) = 0;

  // Runs the function body `Body` in the current document's main world only when that
  // document is one of the app's own (served from the app's files under the app's origin),
  // decided inside the page at the moment it runs. `Done`, when given, receives the value the
  // body returns as JSON text ("null" for none), or nothing when the document shown was not
  // the app's own and the body did not run.
  virtual void ExecuteAppScript(
      const QString& Body,
      std::function<void(const std::optional<QString>& ResultAsJson)> Done = {}) = 0;

  // Delivers the value `Json` (JSON text) to the message listeners of the document `Document`
  // (a TWebMessage's Document) as the `data` of a "message" event. When another document is
  // shown now (the page has navigated or reloaded since it posted), nothing is delivered to
  // any page. Text that is not JSON is not delivered either.
  virtual void PostWebMessageAsJson(const QString& Json, const QString& Document) = 0;

  // The current document's title; the document's address (`file:///` form for an app
  // page) while it has none.
  virtual QString DocumentTitle() const = 0;

  // The page's zoom factor (1 the normal size), the user's zoom included. Factors from 0.25
  // to 5 are taken; any other value (one that is not a finite number included) leaves the
  // zoom as it is.
  virtual double ZoomFactor() const = 0;
  virtual void SetZoomFactor(double Value) = 0;

  // Each message a page posts; called from the event loop, never inside the engine's call.
  // Only the main document of a view can post, and only a document of the app's origin or a
  // local `file:` document has the messaging object (window.chrome.webview) at all.
  std::function<void(const TWebMessage& Message)> OnWebMessageReceived;
  // The start of each navigation of the main document.
  std::function<void()> OnNavigationStarting;
  // The end of each navigation of the main document: whether it loaded.
  std::function<void(bool Success)> OnNavigationCompleted;
  // The session history may have changed (a navigation has committed or ended, a step back
  // or forward was taken): CanGoBack and CanGoForward tell it now.
  std::function<void()> OnHistoryChanged;
  // The document's title has changed (DocumentTitle() tells the new one).
  std::function<void()> OnDocumentTitleChanged;
  // A page asks for a further window; see TNewWindowRequest.
  std::function<void(TNewWindowRequest& Request)> OnNewWindowRequested;
  // A page asks for a permission; unanswered requests are denied.
  std::function<void(TPermissionRequest& Request)> OnPermissionRequested;
  // An element of the page enters (true) or leaves (false) full screen; the view has accepted
  // it, the host shows its window accordingly.
  std::function<void(bool FullScreen)> OnFullScreenRequested;
};

// Creates the view every browser host uses: the platform's own (in the user-data folder of
// the global engine loader) unless a test has put another factory in place.
std::unique_ptr<IWebView> CreateWebView();
using TWebViewFactory = std::function<std::unique_ptr<IWebView>()>;
// Puts `Factory` in place; an empty one restores the platform's own.
void SetWebViewFactory(TWebViewFactory Factory);

}  // namespace Lumetra::Platform
