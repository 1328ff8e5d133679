// Answers the engine's requests of the app scheme through a replaceable file handler, which
// sees each request by its `file:///` address. Only requests of the app's own documents and
// of the host are answered; a file the handler finds outside the app's own files is answered
// under the app scheme's local host (see AppScheme.h), never under the app's origin.
#pragma once

#include <QWebEngineUrlSchemeHandler>

#include "platform/webview/WebView.h"

namespace Lumetra::Platform {

class TAppSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  // An empty handler answers every request with "not found".
  void SetFileHandler(TWebFileHandler Handler) { FFileHandler = std::move(Handler); }
  bool HasFileHandler() const { return bool(FFileHandler); }

  void requestStarted(QWebEngineUrlRequestJob* Job) override;

 private:
  TWebFileHandler FFileHandler;
};

}  // namespace Lumetra::Platform
