/*
 * Implements the window bridge handlers and the text conversions they share. Handlers backed by
 * the host fetch the call's host first and end the call unanswered when it is missing. The zoom
 * handlers go instead to the browser of the call's browser form. Setters read their argument from
 * the call as text, convert it with BorderOfWord, ReadZoom or ReadWholeNumber, and then change the
 * host or the browser.
 */
#include "browser/bridge/functions/WindowFunctions.h"

#include <QRect>
#include <algorithm>
#include <iterator>
#include <limits>

#include "browser/BrowserForm.h"
#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeHost.h"
#include "browser/bridge/BridgeReply.h"
#include "platform/webview/WebView.h"

namespace Lumetra::Browser {

namespace {

// The index of "sizeable" in BorderWords: the word BorderWord falls back to, and the border
// setBorder reads when none is given.
constexpr int SizeableBorder = 2;

// The browser whose page made the call; none before it exists.
Platform::IWebView* ServedBrowser(TBridgeCall& Call) {
  const TBrowserForm* form = Call.BrowserForm();
  return form ? form->Browser() : nullptr;
}

}  // namespace

QString TWindowFunctions::BorderWord(int Border) {
  // The range check comes before the index, so a value such as 7 or -1 maps to "sizeable" instead
  // of reading past the array.
  const bool known = Border >= 0 && Border < int(std::size(BorderWords));
  return QString::fromLatin1(BorderWords[known ? Border : SizeableBorder]);
}

std::optional<int> TWindowFunctions::BorderOfWord(QStringView Word) {
  // A linear scan over the six words; the QLatin1String comparison is exact and case-sensitive, so
  // "None" finds nothing.
  for (int border = 0; border < int(std::size(BorderWords)); ++border)
    if (Word == QLatin1String(BorderWords[border])) return border;
  return std::nullopt;
}

// The 'g' format with 15 significant digits drops trailing zeros: 1.0 becomes "1" and 1.25 stays
// "1.25".
QString TWindowFunctions::ZoomText(double Factor) { return QString::number(Factor, 'g', 15); }

std::optional<double> TWindowFunctions::ReadZoom(const QString& Text) {
  bool ok = false;
  const double factor = Text.toDouble(&ok);
  if (!ok) return std::nullopt;
  return factor;
}

int TWindowFunctions::ReadWholeNumber(QStringView Text) {
  qsizetype at = 0;
  bool negative = false;
  // At most one leading sign is read; for "-12", negative is set and at moves past the sign before
  // the digit loop starts.
  if (at < Text.size() && (Text[at] == u'+' || Text[at] == u'-')) negative = Text[at++] == u'-';
  qint64 value = 0;
  // Capping at one past the int maximum keeps the 64-bit accumulator from overflowing on long
  // digit runs, and still lets "-2147483648" reach exactly the int minimum after negation.
  constexpr qint64 Limit = qint64(std::numeric_limits<int>::max()) + 1;
  for (; at < Text.size() && Text[at] >= u'0' && Text[at] <= u'9'; ++at)
    value = std::min(Limit, value * 10 + (Text[at].unicode() - u'0'));
  if (negative) value = -value;
  // The clamp folds the positive cap of 2147483648 back to the int maximum, so "99999999999"
  // yields 2147483647.
  return int(
      std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

TBridgeAnswer TWindowFunctions::GetStyle(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  if (!host) return Call.NoReply();
  return Call.Succeed(TBridgeReply::TextResult(host->StaysOnTop() ? QStringLiteral("ontop")
                                                                  : QStringLiteral("normal")));
}

TBridgeAnswer TWindowFunctions::SetStyle(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  if (!host) return Call.NoReply();
  // Any style other than exactly "ontop", including a missing one (default "normal"), turns
  // staying on top off.
  host->SetStaysOnTop(Call.Text(u"style", QStringLiteral("normal")) == u"ontop");
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

TBridgeAnswer TWindowFunctions::GetState(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  if (!host) return Call.NoReply();
  const Qt::WindowStates states = host->WindowState();
  const char* word = states.testFlag(Qt::WindowMinimized)   ? "minimized"
                     : states.testFlag(Qt::WindowMaximized) ? "maximized"
                                                            : "normal";
  return Call.Succeed(TBridgeReply::TextResult(QString::fromLatin1(word)));
}

TBridgeAnswer TWindowFunctions::SetState(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  if (!host) return Call.NoReply();
  const QString state = Call.Text(u"state", QStringLiteral("normal"));
  const bool minimized = state == u"minimized";
  // An unknown state skips every window change but still answers true.
  if (minimized || state == u"normal" || state == u"maximized") {
    host->SetWindowState(minimized            ? Qt::WindowMinimized
                         : state == u"normal" ? Qt::WindowNoState
                                              : Qt::WindowMaximized);
    // The state is set first and visibility follows it; BringToFront runs only for a normal or
    // maximized window.
    if (host->TrayIconShown()) {
      host->SetWindowVisible(!minimized);
      if (!minimized) host->BringToFront();
    }
  }
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

TBridgeAnswer TWindowFunctions::GetTitle(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  if (!host) return Call.NoReply();
  return Call.Succeed(TBridgeReply::TextResult(host->Caption()));
}

TBridgeAnswer TWindowFunctions::SetTitle(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  if (!host) return Call.NoReply();
  host->SetCaption(Call.Text(u"title"));
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

TBridgeAnswer TWindowFunctions::GetZoom(TBridgeCall& Call) {
  const Platform::IWebView* browser = ServedBrowser(Call);
  return Call.Succeed(TBridgeReply::TextResult(ZoomText(browser ? browser->ZoomFactor() : 1.0)));
}

TBridgeAnswer TWindowFunctions::SetZoom(TBridgeCall& Call) {
  // The factor is read before the browser is looked up, so the answer depends only on the text,
  // not on whether a browser exists.
  const std::optional<double> factor = ReadZoom(Call.Text(u"factor"));
  if (Platform::IWebView* browser = ServedBrowser(Call))
    browser->SetZoomFactor(factor.value_or(1.0));
  return Call.Succeed(TBridgeReply::BooleanResult(factor.has_value()));
}

TBridgeAnswer TWindowFunctions::GetSize(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  if (!host) return Call.NoReply();
  const QRect rect = host->WindowRect();
  return Call.Succeed(QStringLiteral("{\"top\": %1, \"left\": %2, \"width\": %3, \"height\": %4}")
                          .arg(rect.top())
                          .arg(rect.left())
                          .arg(rect.width())
                          .arg(rect.height()));
}

TBridgeAnswer TWindowFunctions::SetSize(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  if (!host) return Call.NoReply();
  const QRect current = host->WindowRect();
  const auto read = [&Call](QStringView Name, int Current) {
    // The current value, as text, is the default, so an absent member passes through
    // ReadWholeNumber unchanged.
    return ReadWholeNumber(Call.Text(Name, QString::number(Current)));
  };
  // Every member is read before the window changes: a member that ends the call changes
  // nothing.
  const int top = read(u"top", current.top());
  const int left = read(u"left", current.left());
  const int width = read(u"width", current.width());
  const int height = read(u"height", current.height());
  // QRect takes left before top: {top: 10, left: 20} on an 800 by 600 window gives QRect(20, 10,
  // 800, 600).
  host->SetWindowRect(QRect(left, top, width, height));
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

TBridgeAnswer TWindowFunctions::GetBorder(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  if (!host) return Call.NoReply();
  return Call.Succeed(TBridgeReply::TextResult(BorderWord(host->WindowBorder())));
}

TBridgeAnswer TWindowFunctions::SetBorder(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  if (!host) return Call.NoReply();
  if (const std::optional<int> border =
          BorderOfWord(Call.Text(u"border", QString::fromLatin1(BorderWords[SizeableBorder]))))
    host->SetWindowBorder(*border);
  // Unlike the other setters, setBorder ends the call with no reply whether or not the word
  // matched.
  return Call.NoReply();
}

}  // namespace Lumetra::Browser
