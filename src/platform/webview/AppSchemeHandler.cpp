#include "platform/webview/AppSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

#include "platform/webview/AppScheme.h"
#include "platform/webview/FetchShim.h"

namespace Lumetra::Platform {

void TAppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* Job) {
  const QUrl address = Job->requestUrl();
  const bool appHost = IsAppAddress(address);
  if (!FFileHandler || !(appHost || IsLocalFileAddress(address))) {
    Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // Local files reach the app's own documents and the host only: a frame or page of another
  // origin, a local document from outside the app's files and an opaque document get nothing.
  if (!IsAppInitiator(Job->initiator())) {
    Job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const std::optional<TWebResponse> response = FFileHandler(
      AppAddressToFileAddress(address).toString(QUrl::FullyEncoded | QUrl::RemoveFragment));
  if (!response || (appHost && !response->FromAppFiles && response->FilePath.isEmpty())) {
    Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (appHost && !response->FromAppFiles) {
    // A file from outside the app's files never lives under the app's origin: the engine is
    // sent to the file's own address, where a document gets no bridge and no access to the
    // app's pages.
    Job->redirect(LocalFileAddress(response->FilePath));
    return;
  }
  // The engine reads the buffer after this call returns; the job deletes it when done.
  auto* buffer = new QBuffer(Job);
  // A dedicated worker of the app gets fetch() for the app's addresses as its documents do.
  buffer->setData(appHost && IsWorkerScriptRequest(Job->requestHeaders())
                      ? WithFetchShim(response->Content)
                      : response->Content);
  buffer->open(QIODevice::ReadOnly);
  Job->reply(response->MIMEType.toUtf8(), buffer);
}

}  // namespace Lumetra::Platform
