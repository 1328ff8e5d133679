#include "platform/webview/AppSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

#include "platform/webview/AppScheme.h"

namespace Lumetra::Platform {

void TAppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* Job) {
  const QUrl address = Job->requestUrl();
  std::optional<TWebResponse> response;
  if (FFileHandler && IsAppAddress(address))
    response = FFileHandler(
        AppAddressToFileAddress(address).toString(QUrl::FullyEncoded | QUrl::RemoveFragment));
  if (!response) {
    Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The engine reads the buffer after this call returns; the job deletes it when done.
  auto* buffer = new QBuffer(Job);
  buffer->setData(response->Content);
  buffer->open(QIODevice::ReadOnly);
  Job->reply(response->MIMEType.toUtf8(), buffer);
}

}  // namespace Lumetra::Platform
