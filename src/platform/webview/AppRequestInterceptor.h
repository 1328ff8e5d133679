// Sends a page's requests for `file:///` addresses (navigations and resources alike) to the
// app scheme, while serving is on.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace Lumetra::Platform {

class TAppRequestInterceptor : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void SetServing(bool Serving) { FServing = Serving; }

  void interceptRequest(QWebEngineUrlRequestInfo& Info) override;

 private:
  bool FServing = false;
};

}  // namespace Lumetra::Platform
