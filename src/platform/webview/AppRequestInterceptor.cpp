#include "platform/webview/AppRequestInterceptor.h"

#include "platform/webview/AppScheme.h"

namespace Lumetra::Platform {

void TAppRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& Info) {
  if (FServing && IsFileAddress(Info.requestUrl()))
    Info.redirect(FileAddressToAppAddress(Info.requestUrl()));
}

}  // namespace Lumetra::Platform
