#include "platform/webview/WebMessageBridge.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>
#include <QUrl>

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
const char RelayScriptBody[] = R"JS(
  if (typeof qt === "undefined" || !qt.webChannelTransport) return;
  var bytes = new Uint8Array(16);
  window.crypto.getRandomValues(bytes);
  var id = Array.prototype.map.call(bytes, function (b) {
    return (b + 256).toString(16).substring(1);
  }).join("");
  var bridge = null, waiting = [];
  function send(kind, text) {
    var entry = kind + id + "\n" + window.location.href + "\n" + text;
    if (bridge) bridge.inbox = entry; else waiting.push(entry);
  }
  document.addEventListener(POST_EVENT, function (event) {
    var entry = event.detail;
    if (typeof entry !== "string" || entry.length === 0) return;
    var kind = entry.charAt(0);
    if (kind === "s" || kind === "j") send(kind, entry.substring(1));
  }, true);
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects[OBJECT_NAME];
    bridge.message.connect(function (json, target) {
      if (target !== id || typeof json !== "string") return;
      document.dispatchEvent(new CustomEvent(MESSAGE_EVENT, { detail: json }));
    });
    bridge.inbox = "h" + id + "\n" + window.location.href + "\n";
    waiting.forEach(function (entry) { bridge.inbox = entry; });
    waiting = [];
  });
)JS";

// Defines `window.chrome.webview` in the main world of an app document or a local file. A
// listener that throws does not stop the others.
const char PageScriptBody[] = R"JS(
  if (!MESSAGING_DOCUMENT) return;
  var listeners = [], doc = document, Custom = window.CustomEvent;
  var dispatch = EventTarget.prototype.dispatchEvent;
  function send(text, isString) {
    dispatch.call(doc, new Custom(POST_EVENT, { detail: (isString ? "s" : "j") + text }));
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
    var data;
    if (typeof received.detail !== "string") return;
    try { data = JSON.parse(received.detail); } catch (e) { return; }
    var event = new MessageEvent("message", { data: data });
    listeners.slice().forEach(function (listener) {
      try { listener.call(webview, event); } catch (e) { console.error(e); }
    });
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
  emit message(Json, Document);
}

void TWebMessageBridge::setInbox(const QString& Entry) {
  const qsizetype idEnd = Entry.indexOf(QLatin1Char('\n'));
  const qsizetype sourceEnd = idEnd < 0 ? -1 : Entry.indexOf(QLatin1Char('\n'), idEnd + 1);
  if (sourceEnd < 0 || idEnd < 2) return;
  const QChar kind = Entry.front();
  const QString document = Entry.mid(1, idEnd - 1);
  const QString source = Entry.mid(idEnd + 1, sourceEnd - idEnd - 1);
  const QString text = Entry.mid(sourceEnd + 1);
  if (kind == QLatin1Char('h')) {
    FCurrentDocument = document;
  } else if (kind == QLatin1Char('s')) {
    PostMessage(document, source, text, true);
  } else if (kind == QLatin1Char('j')) {
    PostMessage(document, source, text, false);
  }
}

void TWebMessageBridge::PostMessage(const QString& Document, const QString& Source,
                                    const QString& Text, bool IsString) {
  TWebMessage message;
  if (IsString) {
    message.WebMessageAsString = Text;
    message.WebMessageAsJson = VariantToJson(Text);
  } else {
    message.WebMessageAsJson = Text;
  }
  // The relay tells the address the document had when it posted; the channel reaches no
  // other frame.
  const QUrl source(Source);
  message.FromAppFiles = IsAppAddress(source);
  message.Source = AppAddressToFileAddress(source).toString(QUrl::FullyEncoded);
  message.Document = Document;
  QTimer::singleShot(0, this, [this, message] {
    if (OnMessage) OnMessage(message);
  });
}

}  // namespace Lumetra::Platform
