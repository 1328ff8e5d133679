/*
 * Reads and sets the running app's theme through TStylesUtils and answers with text, a list or a
 * Boolean.
 */
#include "browser/bridge/functions/ThemesFunctions.h"

#include <QStringList>

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeReply.h"
#include "shared/StylesUtils.h"

namespace Lumetra::Browser {

using Shared::TStylesUtils;

TBridgeAnswer TThemesFunctions::GetTheme(TBridgeCall& Call) {
  return Call.Succeed(TBridgeReply::TextResult(TStylesUtils::GetActiveTheme()));
}

TBridgeAnswer TThemesFunctions::GetThemes(TBridgeCall& Call) {
  QStringList themes;
  TStylesUtils::GetAvailables(themes, true);
  return Call.Succeed(TBridgeReply::ListResult(themes));
}

TBridgeAnswer TThemesFunctions::SetTheme(TBridgeCall& Call) {
  const QString name = Call.Text(u"name");
  // Success is judged by reading the active theme back and comparing exactly, with letter case
  // counted: "dark" answers true only when the theme in use is then named "dark".
  TStylesUtils::TrySetStyle(name, false);
  return Call.Succeed(TBridgeReply::BooleanResult(TStylesUtils::GetActiveTheme() == name));
}

}  // namespace Lumetra::Browser
