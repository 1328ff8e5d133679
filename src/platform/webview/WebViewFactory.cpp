// The views the browser hosts create: the Qt WebEngine view unless a test has put another
// factory in place.
#include <QStandardPaths>

#include "platform/webview/QtWebView.h"
#include "platform/webview/WVLoader.h"
#include "platform/webview/WebView.h"

namespace Lumetra::Platform {

namespace {

TWebViewFactory& Replacement() {
  static TWebViewFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<IWebView> CreateWebView() {
  if (Replacement()) return Replacement()();
  QString folder = TWVLoader::Global().UserDataFolder();
  if (folder.isEmpty())
    folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/');
  return std::make_unique<TQtWebView>(folder);
}

void SetWebViewFactory(TWebViewFactory Factory) { Replacement() = std::move(Factory); }

}  // namespace Lumetra::Platform
