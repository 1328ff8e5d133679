// The handlers of kvo.window: the stacking, state, caption, size and border of the window
// hosting the browser (the call's host), and the zoom of the browser the module serves.
//
// Without a host the host's functions end the call without a reply; without a browser the
// zoom is the normal one (1) and a new factor is read and answered but goes nowhere.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TWindowFunctions {
 public:
  TWindowFunctions() = delete;

  // The border words, in the order of the border values 0 to 5 (IBridgeHost::WindowBorder).
  static constexpr const char* BorderWords[] = {"none",   "single",     "sizeable",
                                                "dialog", "toolwindow", "sizetoolwindow"};
  // The border word of `Border`; "sizeable" for a value outside 0 to 5.
  static QString BorderWord(int Border);
  // The border value of exactly one of the border words (letter case counts); none otherwise.
  static std::optional<int> BorderOfWord(QStringView Word);

  // A factor as the shortest decimal text of up to 15 significant digits, "." as the
  // separator: "1", "1.25".
  static QString ZoomText(double Factor);
  // `Text` as a decimal number with "." as the separator (an exponent allowed); none for an
  // empty text, a comma as separator, or anything else that is not such a number.
  static std::optional<double> ReadZoom(const QString& Text);
  // `Text` as a whole number: an optional sign and the decimal digits up to the first other
  // character, 0 when there is none ("640.5" 640, "abc" 0); beyond the range of int, the
  // nearest int.
  static int ReadWholeNumber(QStringView Text);

  // kvo.window.getStyle(): "ontop" or "normal".
  static TBridgeAnswer GetStyle(TBridgeCall& Call);
  // kvo.window.setStyle({style}): stays on top exactly for "ontop"; true.
  static TBridgeAnswer SetStyle(TBridgeCall& Call);
  // kvo.window.getState(): "normal", "minimized" or "maximized".
  static TBridgeAnswer GetState(TBridgeCall& Call);
  // kvo.window.setState({state}): "normal", "minimized" or "maximized" exactly; any other
  // text changes nothing; true. While the tray icon is shown to the user, a minimized window
  // is hidden to it and a normal or maximized one shown in front; where no tray shows the
  // icon the window is only minimized, so that it is never hidden out of the user's reach.
  static TBridgeAnswer SetState(TBridgeCall& Call);
  // kvo.window.getTitle() / setTitle({title}): the caption; setTitle answers true.
  static TBridgeAnswer GetTitle(TBridgeCall& Call);
  static TBridgeAnswer SetTitle(TBridgeCall& Call);
  // kvo.window.getZoom(): the browser's zoom factor as ZoomText.
  static TBridgeAnswer GetZoom(TBridgeCall& Call);
  // kvo.window.setZoom({factor}): a factor ReadZoom reads becomes the zoom (the engine keeps
  // its zoom for a factor outside its range) and answers true; any other text sets the zoom
  // to 1 and answers false.
  static TBridgeAnswer SetZoom(TBridgeCall& Call);
  // kvo.window.getSize(): {"top": T, "left": L, "width": W, "height": H}, the outer window.
  static TBridgeAnswer GetSize(TBridgeCall& Call);
  // kvo.window.setSize({top, left, width, height}): each by ReadWholeNumber, the current
  // value where absent or null; the bounds in one step, the window's limits applying; true.
  static TBridgeAnswer SetSize(TBridgeCall& Call);
  // kvo.window.getBorder(): the border word.
  static TBridgeAnswer GetBorder(TBridgeCall& Call);
  // kvo.window.setBorder({border}): one of the border words exactly sets that border, any
  // other text changes nothing; no reply.
  static TBridgeAnswer SetBorder(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
