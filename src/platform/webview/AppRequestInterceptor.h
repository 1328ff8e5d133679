// Sees every request of a view's pages (navigations and resources alike) before the engine
// makes it. While the view serves the app's files, a request for a `file:///` address is sent
// to the app scheme, and a request for a `file:///` or app-scheme address that a document of
// another origin started is blocked: only the app's own documents and the host reach local
// files.
#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <functional>

namespace Lumetra::Platform {

class TAppRequestInterceptor : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void SetServing(bool Serving) { FServing = Serving; }

  // Called first with every request; true blocks it.
  std::function<bool(QWebEngineUrlRequestInfo& Info)> OnRequest;

  void interceptRequest(QWebEngineUrlRequestInfo& Info) override;

 private:
  bool FServing = false;
};

}  // namespace Lumetra::Platform
