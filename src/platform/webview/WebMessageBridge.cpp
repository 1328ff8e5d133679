#include "platform/webview/WebMessageBridge.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>
#include <QWebEnginePage>

#include "platform/webview/AppScheme.h"

namespace Lumetra::Platform {

namespace {

// Defines `window.chrome.webview` over the channel object; messages posted before the
// channel is up wait for it. A listener that throws does not stop the others.
const char MessagingScript[] = R"JS(
  if (typeof qt === "undefined" || !qt.webChannelTransport) return;
  var listeners = [], waiting = [], bridge = null;
  // A posted message is written into the bridge's inbox: a property write that the channel
  // does not answer, so each message costs one channel message and no reply.
  function send(text, isString) {
    var entry = (isString ? "s" : "j") + text;
    if (bridge) bridge.inbox = entry; else waiting.push(entry);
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
  window.chrome = window.chrome || {};
  window.chrome.webview = webview;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects[OBJECT_NAME];
    bridge.message.connect(function (json) {
      var data;
      try { data = JSON.parse(json); } catch (e) { return; }
      var event = new MessageEvent("message", { data: data });
      listeners.slice().forEach(function (listener) {
        try { listener.call(webview, event); } catch (e) { console.error(e); }
      });
    });
    waiting.forEach(function (entry) { bridge.inbox = entry; });
    waiting = [];
  });
)JS";

}  // namespace

QString VariantToJson(const QVariant& Value) {
  const QByteArray array =
      QJsonDocument(QJsonArray{QJsonValue::fromVariant(Value)}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

TWebMessageBridge::TWebMessageBridge(QWebEnginePage* Page, QObject* Parent)
    : QObject(Parent), FPage(Page) {}

QString TWebMessageBridge::PageScript() {
  QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!library.open(QIODevice::ReadOnly)) return {};
  return QStringLiteral("(function () {\nvar module;\n") + QString::fromUtf8(library.readAll()) +
         QStringLiteral("\nvar OBJECT_NAME = \"") + QLatin1String(ChannelObjectName) +
         QStringLiteral("\";\n") + QLatin1String(MessagingScript) + QStringLiteral("})();\n");
}

void TWebMessageBridge::setInbox(const QString& Entry) {
  if (Entry.isEmpty()) return;
  const QChar kind = Entry.front();
  if (kind == QLatin1Char('s')) {
    postMessage(Entry.mid(1), true);
  } else if (kind == QLatin1Char('j')) {
    postMessage(Entry.mid(1), false);
  }
}

void TWebMessageBridge::postMessage(const QString& Text, bool IsString) {
  TWebMessage message;
  if (IsString) {
    message.WebMessageAsString = Text;
    message.WebMessageAsJson = VariantToJson(Text);
  } else {
    message.WebMessageAsJson = Text;
  }
  // The sender is the main document shown now: the channel reaches no other frame.
  const QUrl source = FPage ? FPage->url() : QUrl();
  message.FromAppFiles = IsAppAddress(source);
  message.Source = AppAddressToFileAddress(source).toString(QUrl::FullyEncoded);
  QTimer::singleShot(0, this, [this, message] {
    if (OnMessage) OnMessage(message);
  });
}

}  // namespace Lumetra::Platform
