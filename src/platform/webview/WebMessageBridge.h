// The page side of `window.chrome.webview`: the object a page's messaging script reaches
// over the web channel, and the script itself. Each message a page posts is handed on from
// the event loop, so a host that runs a nested loop (a modal dialog) while handling one
// message still receives the next.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/webview/WebView.h"

class QWebEnginePage;

namespace Lumetra::Platform {

class TWebMessageBridge : public QObject {
  Q_OBJECT
 public:
  // The name the page script finds the bridge under in the channel.
  static constexpr char ChannelObjectName[] = "webview";

  explicit TWebMessageBridge(QWebEnginePage* Page, QObject* Parent = nullptr);

  // The script that defines `window.chrome.webview` in the main document: the web channel's
  // client library, kept out of the page's global names, followed by the messaging object.
  // Empty when the client library cannot be read.
  static QString PageScript();

  // Called (from the event loop) with each message a page posts.
  std::function<void(const TWebMessage& Message)> OnMessage;

  // Sends the JSON text `Json` to the page's message listeners.
  void Post(const QString& Json) { emit message(Json); }

  // Called by the page script: `Text` is the posted string itself when `IsString`, the
  // value's JSON text otherwise.
  Q_INVOKABLE void postMessage(const QString& Text, bool IsString);

 signals:
  void message(const QString& Json);

 private:
  QPointer<QWebEnginePage> FPage;
};

// `Value` as compact JSON text; "null" for a value JSON cannot hold.
QString VariantToJson(const QVariant& Value);

}  // namespace Lumetra::Platform
