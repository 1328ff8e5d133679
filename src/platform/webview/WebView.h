// The browser engine as the hosts see it: one small interface, one backend per platform
// (TQtWebView on Linux), and no engine type in it. Host code speaks of the app's files by
// their `file:///` addresses throughout; a backend maps them to whatever its engine can serve.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace Lumetra::Platform {

// What a request for one of the app's files is answered with.
struct TWebResponse {
  QString MIMEType;
  QByteArray Content;
};

// Answers the request for `FileAddress`, the request's `file:///...` address in encoded form
// (percent escapes as the page wrote them, no fragment); none: the file is not found.
using TWebFileHandler = std::function<std::optional<TWebResponse>(const QString& FileAddress)>;

// One message a page posted with `window.chrome.webview.postMessage(value)`.
struct TWebMessage {
  // The value as JSON text (a string value as a JSON string).
  QString WebMessageAsJson;
  // The value itself when the page posted a string; none otherwise.
  std::optional<QString> WebMessageAsString;
  // The address of the posting document, an app page in its `file:///` form.
  QString Source;
  // True when the posting document was served from the app's files (not a remote or local
  // page the engine loaded by itself).
  bool FromAppFiles = false;
};

class IWebView {
 public:
  virtual ~IWebView() = default;

  // Opens `Address`: an absolute address (`file:///...`, https:, ...) or a local file's path
  // (absolute, or relative to the current folder).
  virtual void Navigate(const QString& Address) = 0;
  // The address of the current document, an app page in its `file:///` form.
  virtual QString Address() const = 0;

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

  // Delivers the value `Json` (JSON text) to the page's message listeners as the `data` of a
  // "message" event. Text that is not JSON is not delivered, nor is a message posted before
  // the page's messaging is up (its first own message shows that it is).
  virtual void PostWebMessageAsJson(const QString& Json) = 0;

  // Each message a page posts; called from the event loop, never inside the engine's call.
  std::function<void(const TWebMessage& Message)> OnWebMessageReceived;
  // The end of each navigation of the main document: whether it loaded.
  std::function<void(bool Success)> OnNavigationCompleted;
};

}  // namespace Lumetra::Platform
