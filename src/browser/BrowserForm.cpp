#include "browser/BrowserForm.h"

#include <QUrl>

#include "browser/AppFileServer.h"
#include "browser/BridgeScript.h"
#include "platform/webview/AppScheme.h"

namespace Lumetra::Browser {

QString TBrowserForm::AppOrigin() {
  return QStringLiteral("%1://%2").arg(QLatin1String(Platform::AppSchemeName),
                                       QLatin1String(Platform::AppSchemeHost));
}

TBrowserForm::TBrowserForm(Platform::IWebView& Browser) : FBrowser(Browser) {
  FExternal.SetAppOrigin(AppOrigin());
  FExternal.PostWebMessageAsJson = [this](const QString& Json) {
    FBrowser.PostWebMessageAsJson(Json);
  };
  FBrowser.SetFileHandler(
      [this](const QString& FileAddress) -> std::optional<Platform::TWebResponse> {
        const std::optional<TAppFileResponse> response = TAppFileServer::Serve(
            FHandleRequests, ExeZip(), FAppDirName, AppDirPath(), FileAddress);
        if (!response) return std::nullopt;
        return Platform::TWebResponse{response->MIMEType + QStringLiteral("; charset=utf-8"),
                                      response->Content};
      });
  FBrowser.OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
    BrowserWebMessageReceived(Message);
  };
  FBrowser.AddScriptToExecuteOnDocumentCreated(TBridgeScript::SharedJavascript());
}

void TBrowserForm::BrowserWebMessageReceived(const Platform::TWebMessage& Message) {
  TWebMessage message;
  message.JsonText = Message.WebMessageAsJson;
  message.FromAppDocument = Message.FromAppFiles;
  // An app page's address is given in its file:/// form; its origin is the app scheme's.
  message.SourceOrigin =
      Message.FromAppFiles
          ? AppOrigin()
          : QUrl(Message.Source)
                .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                .toString();
  FExternal.BrowserWebMessageReceived(message);
}

}  // namespace Lumetra::Browser
