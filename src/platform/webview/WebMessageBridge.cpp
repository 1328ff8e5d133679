#include "platform/webview/WebMessageBridge.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "platform/webview/AppScheme.h"

namespace Lumetra::Platform {

namespace {

// The events on the main document by which the page's messaging object and the relay talk:
// the page posts with the first, the relay delivers with the second. Both carry text only.
constexpr char PostEventName[] = "kvo-webview-post";
constexpr char MessageEventName[] = "kvo-webview-message";

// The relay, in the isolated world. What it hears from the page is tagged with this
// document's identity and address; what the host sends is delivered only when it names this
// document. Messages posted before the channel is up wait for it; the greeting goes first.
// Both directions carry text only, one batch of messages per event.
const char RelayScriptBody[] = R"JS(
  if (typeof qt === "undefined" || !qt.webChannelTransport) return;
  var bytes = new Uint8Array(16);
  window.crypto.getRandomValues(bytes);
  var id = Array.prototype.map.call(bytes, function (b) {
    return (b + 256).toString(16).substring(1);
  }).join("");
  var bridge = null, waiting = [], reply = document.createEvent("CustomEvent");
  function send(kind, text) {
    var entry = kind + id + "\n" + window.location.href + "\n" + text;
    if (bridge) bridge.inbox = entry; else waiting.push(entry);
  }
  document.addEventListener(POST_EVENT, function (event) {
    var items = event.detail;
    if (typeof items === "string" && items.length > 0) send("m", items);
  }, true);
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects[OBJECT_NAME];
    bridge.message.connect(function (items, target) {
      if (target !== id || typeof items !== "string") return;
      // One event serves every batch; a batch that comes while it is out gets its own.
      var event = reply.eventPhase === 0 ? reply : document.createEvent("CustomEvent");
      event.initCustomEvent(MESSAGE_EVENT, false, false, items);
      document.dispatchEvent(event);
    });
    bridge.inbox = "h" + id + "\n" + window.location.href + "\n";
    waiting.forEach(function (entry) { bridge.inbox = entry; });
    waiting = [];
  });
)JS";

// Defines `window.chrome.webview` in the main world of an app document or a local file. What
// is posted within one task goes to the relay in one event, from a microtask; each message of
// a batch from the host is a "message" event of its own. A listener that throws does not stop
// the others.
const char PageScriptBody[] = R"JS(
  if (!MESSAGING_DOCUMENT) return;
  var listeners = [], doc = document;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var init = CustomEvent.prototype.initCustomEvent, later = window.queueMicrotask;
  var outbox = "", post = doc.createEvent("CustomEvent");
  function flush() {
    var items = outbox;
    outbox = "";
    // Only ever run from a microtask, so never while the event is out.
    init.call(post, POST_EVENT, false, false, items);
    dispatch.call(doc, post);
  }
  function send(text, isString) {
    if (outbox.length === 0) later.call(window, flush);
    outbox += (isString ? "s" : "j") + text.length + ":" + text;
  }
  function deliver(json) {
    var data;
    try { data = JSON.parse(json); } catch (e) { return; }
    var event = new MessageEvent("message", { data: data });
    listeners.slice().forEach(function (listener) {
      try { listener.call(webview, event); } catch (e) { console.error(e); }
    });
  }
  var webview = {
    postMessage: function (value) {
      if (typeof value === "string") { send(value, true); return; }
      var json = JSON.stringify(value);
      send(json === undefined ? "null" : json, false);
    },
    addEventListener: function (type, listener) {
      if (type === "message" && typeof listener === "function" &&
          listeners.indexOf(listener) < 0) listeners.push(listener);
    },
    removeEventListener: function (type, listener) {
      var i = type === "message" ? listeners.indexOf(listener) : -1;
      if (i >= 0) listeners.splice(i, 1);
    }
  };
  doc.addEventListener(MESSAGE_EVENT, function (received) {
    var items = received.detail;
    if (typeof items !== "string") return;
    for (var at = 0; at < items.length;) {
      var colon = items.indexOf(":", at), size = Number(items.substring(at, colon));
      if (colon <= at || !(size >= 0) || colon + 1 + size > items.length) return;
      at = colon + 1 + size;
      deliver(items.substring(colon + 1, at));
    }
  }, true);
  window.chrome = window.chrome || {};
  window.chrome.webview = webview;
)JS";

QString Quoted(const QString& Text) { return VariantToJson(Text); }

QString Definitions() {
  return QStringLiteral("var POST_EVENT = ") + Quoted(QLatin1String(PostEventName)) +
         QStringLiteral(", MESSAGE_EVENT = ") + Quoted(QLatin1String(MessageEventName)) +
         QStringLiteral(", OBJECT_NAME = ") +
         Quoted(QLatin1String(TWebMessageBridge::ChannelObjectName)) +
         QStringLiteral(", MESSAGING_DOCUMENT = ") + MessagingDocumentCondition() +
         QStringLiteral(";\n");
}

}  // namespace

QString VariantToJson(const QVariant& Value) {
  const QByteArray array =
      QJsonDocument(QJsonArray{QJsonValue::fromVariant(Value)}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

TWebMessageBridge::TWebMessageBridge(QObject* Parent) : QObject(Parent) {}

QString TWebMessageBridge::RelayScript() {
  QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!library.open(QIODevice::ReadOnly)) return {};
  return QStringLiteral("(function () {\nvar module;\n") + QString::fromUtf8(library.readAll()) +
         QLatin1Char('\n') + Definitions() + QLatin1String(RelayScriptBody) +
         QStringLiteral("})();\n");
}

QString TWebMessageBridge::PageScript() {
  return QStringLiteral("(function () {\n") + Definitions() + QLatin1String(PageScriptBody) +
         QStringLiteral("})();\n");
}

void TWebMessageBridge::Post(const QString& Json, const QString& Document) {
  // The relay checks the address as well: a document that has replaced this one before its
  // greeting arrived drops what is not its own.
  if (Document.isEmpty() || Document != FCurrentDocument) return;
  FOutbox += QString::number(Json.size()) + QLatin1Char(':') + Json;
  // While messages of the page wait to be handed on, their replies are gathered to go with
  // the last one.
  if (FWaitingMessages == 0) Flush();
}

void TWebMessageBridge::Flush() {
  if (FOutbox.isEmpty()) return;
  const QString items = std::exchange(FOutbox, QString());
  emit message(items, FCurrentDocument);
}

std::optional<std::vector<TWebMessageBridge::TPosted>> TWebMessageBridge::ReadPosted(
    QStringView Items) {
  std::vector<TPosted> posted;
  qsizetype at = 0;
  while (at < Items.size()) {
    const QChar kind = Items[at];
    if (kind != QLatin1Char('s') && kind != QLatin1Char('j')) return std::nullopt;
    const qsizetype colon = Items.indexOf(QLatin1Char(':'), at + 1);
    const QStringView digits = colon < 0 ? QStringView() : Items.mid(at + 1, colon - at - 1);
    // A length is written in one way only: digits, without leading zeros.
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (digits.isEmpty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == u'0') ||
        !std::all_of(digits.begin(), digits.end(), isDigit))
      return std::nullopt;
    const qint64 size = digits.toLongLong();
    if (size > Items.size() - colon - 1) return std::nullopt;
    posted.push_back({kind == QLatin1Char('s'), Items.mid(colon + 1, size).toString()});
    at = colon + 1 + size;
  }
  if (posted.empty()) return std::nullopt;
  return posted;
}

void TWebMessageBridge::setInbox(const QString& Entry) {
  const qsizetype idEnd = Entry.indexOf(QLatin1Char('\n'));
  const qsizetype sourceEnd = idEnd < 0 ? -1 : Entry.indexOf(QLatin1Char('\n'), idEnd + 1);
  if (sourceEnd < 0 || idEnd < 2) return;
  const QChar kind = Entry.front();
  const QString document = Entry.mid(1, idEnd - 1);
  if (kind == QLatin1Char('h')) {
    // What was gathered for the document before is not sent to this one.
    if (document != FCurrentDocument) FOutbox.clear();
    FCurrentDocument = document;
    return;
  }
  if (kind != QLatin1Char('m')) return;
  std::optional<std::vector<TPosted>> posted = ReadPosted(QStringView(Entry).mid(sourceEnd + 1));
  if (!posted) return;
  // The relay tells the address the document had when it posted; the channel reaches no
  // other frame.
  const QUrl source(Entry.mid(idEnd + 1, sourceEnd - idEnd - 1));
  const bool fromAppFiles = IsAppAddress(source);
  const QString fileSource = AppAddressToFileAddress(source).toString(QUrl::FullyEncoded);
  for (TPosted& message : *posted)
    PostMessage(document, fileSource, fromAppFiles, std::move(message));
}

void TWebMessageBridge::PostMessage(const QString& Document, const QString& Source,
                                    bool FromAppFiles, TPosted Posted) {
  TWebMessage message;
  if (Posted.IsString) {
    message.WebMessageAsJson = VariantToJson(Posted.Text);
    message.WebMessageAsString = std::move(Posted.Text);
  } else {
    message.WebMessageAsJson = std::move(Posted.Text);
  }
  message.FromAppFiles = FromAppFiles;
  message.Source = Source;
  message.Document = Document;
  ++FWaitingMessages;
  QTimer::singleShot(0, this, [this, message = std::move(message)] {
    --FWaitingMessages;
    // The handler may free the bridge (the app closes).
    const QPointer<TWebMessageBridge> alive(this);
    if (OnMessage) OnMessage(message);
    if (alive && FWaitingMessages == 0) Flush();
  });
}

}  // namespace Lumetra::Platform
