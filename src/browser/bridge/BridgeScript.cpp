#include "browser/bridge/BridgeScript.h"

#include <QFile>

#include "browser/bridge/BridgeFunctions.h"
#include "shared/ByteOrderMark.h"

namespace Lumetra::Browser {

namespace {

// A script as compiled into the program (resources/scripts/).
QString EmbeddedScript(const QString& Name) {
  QFile file(QStringLiteral(":/lumetra/scripts/") + Name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(Shared::WithoutUtf8ByteOrderMark(file.readAll()));
}

// Puts `Text` in place of the line `Marker` of `Script`; false when the line is not there.
bool ReplaceMarker(QString& Script, const QString& Marker, const QString& Text) {
  const qsizetype marker = Script.indexOf(Marker);
  if (marker < 0) return false;
  Script.replace(marker, Marker.size(), Text);
  return true;
}

}  // namespace

QString TBridgeScript::CallMarker() { return QStringLiteral("//@kvo-call@\r\n"); }
QString TBridgeScript::WrapperMarker() { return QStringLiteral("//@kvo-functions@\r\n"); }

QString TBridgeScript::CallMember() { return EmbeddedScript(QStringLiteral("kvo-call.js")); }

QString TBridgeScript::SharedJavascript() {
  QString script = EmbeddedScript(QStringLiteral("kvo.js"));
  const QString call = CallMember();
  if (call.isEmpty() || !ReplaceMarker(script, CallMarker(), call) ||
      !ReplaceMarker(script, WrapperMarker(), TBridgeFunctions::WrapperScript()))
    return {};
  return script;
}

}  // namespace Lumetra::Browser
