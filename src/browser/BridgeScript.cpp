/*
 * Builds the script shared by the app's documents: the template from the program's resources, with
 * the bridge functions' wrapper script put in place of its marker.
 */
#include "browser/BridgeScript.h"

#include <QFile>

#include "browser/bridge/BridgeFunctions.h"

namespace Lumetra::Browser {

namespace {

// The template as compiled into the program (resources/scripts/kvo.js).
QString ScriptTemplate() {
  QFile file(QStringLiteral(":/lumetra/scripts/kvo.js"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QString text = QString::fromUtf8(file.readAll());
  if (text.startsWith(QChar(0xFEFF)))
    text.remove(0, 1);
  return text;
}

}  // namespace

QString TBridgeScript::WrapperMarker() { return QStringLiteral("//@kvo-functions@\r\n"); }

QString TBridgeScript::SharedJavascript() {
  QString script = ScriptTemplate();
  const qsizetype marker = script.indexOf(WrapperMarker());
  // A template that could not be read or lacks the marker yields an empty script.
  if (marker < 0)
    return {};
  script.replace(marker, WrapperMarker().size(), TBridgeFunctions::WrapperScript());
  return script;
}

}  // namespace Lumetra::Browser
