/*
 * Handlers of kvo.app. Each reads or changes the window through the call's host and the module's
 * full-screen flag, and answers through the call.
 */
#include "browser/bridge/functions/AppFunctions.h"

#include "browser/BrowserForm.h"
#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeHost.h"
#include "browser/bridge/BridgeReply.h"
#include "shared/AppSettingsFile.h"

namespace Lumetra::Browser {

TBridgeAnswer TAppFunctions::Close(TBridgeCall& Call) {
  // Nothing follows but NoReply, because the close request may already have freed the module.
  Call.RequestAppClose();
  return Call.NoReply();
}

TBridgeAnswer TAppFunctions::InFullscreen(TBridgeCall& Call) {
  return Call.Succeed(TBridgeReply::BooleanResult(Call.InFullscreen()));
}

TBridgeAnswer TAppFunctions::EnterFullscreen(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  // The flag guards against repeated calls, so the border and window state are applied only when
  // full screen is entered.
  if (host && !Call.InFullscreen()) {
    Call.SetInFullscreen(true);
    host->SetWindowBorder(0);
    host->SetWindowState(Qt::WindowMaximized);
  }
  return Call.NoReply();
}

TBridgeAnswer TAppFunctions::ExitFullscreen(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  if (host && Call.InFullscreen()) {
    Call.SetInFullscreen(false);
    host->SetWindowState(Qt::WindowNoState);
    const Shared::TAppSettings* settings = Call.Settings();
    // A default-constructed TAppSettings gives the fallback border when there are no settings (the
    // designer preview).
    host->SetWindowBorder(settings ? settings->WindowBorder : Shared::TAppSettings{}.WindowBorder);
  }
  return Call.NoReply();
}

TBridgeAnswer TAppFunctions::GetArgs(TBridgeCall& Call) {
  IBridgeHost* host = Call.Host();
  // Without a host the call gets no reply and the page's promise stays pending.
  if (!host) return Call.NoReply();
  return Call.Succeed(TBridgeReply::ListResult(host->Arguments()));
}

TBridgeAnswer TAppFunctions::Navigate(TBridgeCall& Call) {
  const QString url = Call.Text(u"url");
  // Call.Text gives the empty text for an absent or null url, so both cases fail the same way.
  if (url.isEmpty()) return Call.Fail(QStringLiteral("Missing url"));
  // A browser that exists opens the address even while its window is hidden (to the tray);
  // before it exists, the address becomes the start page of the browser being created.
  if (TBrowserForm* form = Call.BrowserForm()) form->Navigate(url);
  // Answers true even when there is no browser form to open the address.
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

}  // namespace Lumetra::Browser
