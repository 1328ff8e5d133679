// The page side of `window.chrome.webview`, and the host's end of it.
//
// The web channel lives in an isolated script world of the main document that no script of
// the page can reach: a relay there carries each message between the page and the host,
// tags it with the document it came from (an identity the relay draws for its own document,
// which no page sees) and the document's address, and hands a reply to the page only when it
// is addressed to that document. The page's main world holds no channel transport and no
// host object; it gets `window.chrome.webview` only when it is an app document (the app's
// origin) or a local `file:` document, and that object talks to the relay through events of
// its own document.
//
// Each message a page posts is handed on from the event loop, so a host that runs a nested
// loop (a modal dialog) while handling one message still receives the next.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "platform/webview/WebView.h"

namespace Lumetra::Platform {

class TWebMessageBridge : public QObject {
  Q_OBJECT
  // Where the relay writes what it sends: a kind ("h" a new document's greeting, "s" a posted
  // string, "j" a posted value's JSON text), the document's identity, "\n", the document's
  // address, "\n", then the message. Reading it gives nothing; it never changes on its own.
  Q_PROPERTY(QString inbox READ inbox WRITE setInbox NOTIFY inboxChanged)
 public:
  // The name the relay finds the bridge under in the channel.
  static constexpr char ChannelObjectName[] = "webview";

  explicit TWebMessageBridge(QObject* Parent = nullptr);

  // The relay: the web channel's client library, kept out of the world's global names, and the
  // carrying of messages both ways. Runs in the isolated world the channel is set on. Empty
  // when the client library cannot be read.
  static QString RelayScript();
  // The page's `window.chrome.webview`, for the main world.
  static QString PageScript();

  // Called (from the event loop) with each message a page posts.
  std::function<void(const TWebMessage& Message)> OnMessage;

  // Sends the JSON text `Json` to the message listeners of the document `Document`; nothing is
  // sent unless that document is the one the main frame shows now.
  void Post(const QString& Json, const QString& Document);

  // The document the main frame shows now, as its relay last greeted; empty before the first.
  const QString& CurrentDocument() const { return FCurrentDocument; }

  // The inbox the relay writes to; an entry of another form is dropped.
  QString inbox() const { return {}; }
  void setInbox(const QString& Entry);

 signals:
  // To the relays: `Json` for the document `Document` only.
  void message(const QString& Json, const QString& Document);
  // Never sent: the inbox keeps no value for the page to follow.
  void inboxChanged();

 private:
  // One message of the page: `Text` is the posted string itself when `IsString`, the value's
  // JSON text otherwise. Handed on to OnMessage from the event loop.
  void PostMessage(const QString& Document, const QString& Source, const QString& Text,
                   bool IsString);

  QString FCurrentDocument;
};

// `Value` as compact JSON text; "null" for a value JSON cannot hold.
QString VariantToJson(const QVariant& Value);

}  // namespace Lumetra::Platform
