#include "browser/bridge/BridgeScript.h"

#include <QFile>

#include "browser/bridge/BridgeFunctions.h"
#include "shared/ByteOrderMark.h"

namespace Lumetra::Browser {

namespace {

// The template as compiled into the program (resources/scripts/kvo.js).
QString ScriptTemplate() {
  QFile file(QStringLiteral(":/lumetra/scripts/kvo.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(Shared::WithoutUtf8ByteOrderMark(file.readAll()));
}

}  // namespace

QString TBridgeScript::WrapperMarker() { return QStringLiteral("//@kvo-functions@\r\n"); }

QString TBridgeScript::SharedJavascript() {
  QString script = ScriptTemplate();
  const qsizetype marker = script.indexOf(WrapperMarker());
  if (marker < 0) return {};
  script.replace(marker, WrapperMarker().size(), TBridgeFunctions::WrapperScript());
  return script;
}

}  // namespace Lumetra::Browser
