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
// Messages travel in batches: what a page posts within one task reaches the relay in one
// event and the host in one channel message, and what the host sends while messages of the
// page wait to be handed on goes with the last of them, in one channel message and one event.
// The page's listeners see each message on its own and in order.
//
// Each message a page posts is handed on from the event loop, one call each, so a host that
// runs a nested loop (a modal dialog) while handling one message still receives the next.
#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

#include "platform/webview/WebView.h"

namespace Lumetra::Platform {

class TWebMessageBridge : public QObject {
  Q_OBJECT
  // Where the relay writes what it sends: a kind ("h" a new document's greeting, "m" posted
  // messages), the document's identity, "\n", the document's address, "\n", then, for "m",
  // the messages as ReadPosted reads them. Reading it gives nothing; it never changes on its
  // own.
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
  // sent unless that document is the one the main frame shows now, when this is called and
  // when the batch goes.
  void Post(const QString& Json, const QString& Document);

  // One message of a page as the relay writes it: a kind ("s" a posted string, "j" a posted
  // value's JSON text), the decimal length of the text in UTF-16 units (no leading zeros),
  // ":", the text.
  struct TPosted {
    bool IsString = false;
    QString Text;
  };
  // The messages of `Items`, one after another; none when there is none or any of them is of
  // another form.
  static std::optional<std::vector<TPosted>> ReadPosted(QStringView Items);

  // The document the main frame shows now, as its relay last greeted; empty before the first.
  const QString& CurrentDocument() const { return FCurrentDocument; }

  // The inbox the relay writes to; an entry of another form is dropped.
  QString inbox() const { return {}; }
  void setInbox(const QString& Entry);

 signals:
  // To the relays: messages for the document `Document` only. `Items` holds each as the
  // decimal length of its JSON text in UTF-16 units, ":", the text.
  void message(const QString& Items, const QString& Document);
  // Never sent: the inbox keeps no value for the page to follow.
  void inboxChanged();

 private:
  // One message of the page, from the document `Document` at the address `Source` (its
  // `file:///` form for an app page). Handed on to OnMessage from the event loop.
  void PostMessage(const QString& Document, const QString& Source, bool FromAppFiles,
                   TPosted Posted);
  // Sends what Post has gathered.
  void Flush();

  QString FCurrentDocument;
  // What Post has gathered for FCurrentDocument and not sent yet, in the form of `message`.
  QString FOutbox;
  // The page's messages not yet handed on to OnMessage.
  int FWaitingMessages = 0;
};

// `Value` as compact JSON text; "null" for a value JSON cannot hold.
QString VariantToJson(const QVariant& Value);

}  // namespace Lumetra::Platform
