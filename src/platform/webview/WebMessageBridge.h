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
  // Where the page script writes each message it posts: "s" + the string itself, or "j" + the
  // value's JSON text. Reading it gives nothing; it never changes on its own.
  Q_PROPERTY(QString inbox READ inbox WRITE setInbox NOTIFY inboxChanged)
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

  // One message of the page: `Text` is the posted string itself when `IsString`, the value's
  // JSON text otherwise. Handed on to OnMessage from the event loop.
  void postMessage(const QString& Text, bool IsString);

  // The inbox the page script writes to; an entry of another form is dropped.
  QString inbox() const { return {}; }
  void setInbox(const QString& Entry);

 signals:
  void message(const QString& Json);
  // Never sent: the inbox keeps no value for the page to follow.
  void inboxChanged();

 private:
  QPointer<QWebEnginePage> FPage;
};

// `Value` as compact JSON text; "null" for a value JSON cannot hold.
QString VariantToJson(const QVariant& Value);

}  // namespace Lumetra::Platform
