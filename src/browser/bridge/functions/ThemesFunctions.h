// The handlers of kvo.themes: the running app's visual theme (TStylesUtils). Runtime only, as
// the table says.
#pragma once

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TThemesFunctions {
 public:
  TThemesFunctions() = delete;

  // kvo.themes.getTheme(): the name of the theme in use ("Windows": the system's own look).
  static TBridgeAnswer GetTheme(TBridgeCall& Call);
  // kvo.themes.getThemes(): every theme's name, in alphabetical order with letter case ignored.
  static TBridgeAnswer GetThemes(TBridgeCall& Call);
  // kvo.themes.setTheme({name}): activates the theme `name` without any message; true when the
  // theme in use is then named exactly `name`, else false (a name of no theme changes nothing).
  static TBridgeAnswer SetTheme(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
