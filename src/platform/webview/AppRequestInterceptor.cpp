#include "platform/webview/AppRequestInterceptor.h"

#include "platform/webview/AppScheme.h"
#include "platform/webview/FetchShim.h"

namespace Lumetra::Platform {

void TAppRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& Info) {
  if (OnRequest && OnRequest(Info)) {
    Info.block(true);
    return;
  }
  if (!FServing) return;
  const QUrl address = Info.requestUrl();
  const bool fileAddress = IsFileAddress(address);
  if (!fileAddress && !IsAppAddress(address) && !IsLocalFileAddress(address)) return;
  // The engine names no initiator for an opaque document here either; the scheme handler sees
  // it as "null" and refuses it there.
  if (!IsAppInitiator(Info.initiator())) {
    Info.block(true);
    return;
  }
  MarkWorkerScriptRequest(Info);
  if (fileAddress) Info.redirect(FileAddressToAppAddress(address));
}

}  // namespace Lumetra::Platform
