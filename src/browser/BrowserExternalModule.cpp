/*
 * Receives the page's bridge messages and answers them. Each message is queued back onto the event
 * loop, kept only when it comes from the app's own document at the app origin, parsed as a bridge
 * request and run by the handler of its function. In the designer, where no archive is set, a bare
 * clicked-notice string focuses the browser instead, and runtime-only functions show a notice
 * dialog. Replies go out through PostWebMessageAsJson; a callback left unset means its reply,
 * focus or close is skipped.
 */
#include "browser/BrowserExternalModule.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "BuildSettings.h"
#include "platform/dialogs/MessageDialogs.h"
#include "shared/BridgeFunctions.h"
#include "shared/BridgeReply.h"
#include "shared/BridgeRequest.h"
#include "shared/JsonValue.h"

namespace Lumetra::Browser {

using Shared::BridgeFunctionId;
using Shared::BridgeReply;
using Shared::BridgeRequest;
using Shared::TBridgeFunction;
using Shared::TBridgeFunctions;

TBrowserExternalModule::TBrowserExternalModule(QObject* Parent) : QObject(Parent) {}

TBrowserExternalModule::~TBrowserExternalModule() = default;

void TBrowserExternalModule::BrowserWebMessageReceived(const TWebMessage& Message) {
  // Queued on this object: a module destroyed meanwhile drops the message.
  QMetaObject::invokeMethod(
      this, [this, Message] { Dispatch(Message); }, Qt::QueuedConnection);
}

bool TBrowserExternalModule::IsServedSender(const TWebMessage& Message) const {
  // An empty app origin matches no sender, so nothing is served before an origin is set.
  return Message.FromAppDocument && !FAppOrigin.isEmpty() && Message.SourceOrigin == FAppOrigin;
}

void TBrowserExternalModule::Dispatch(const TWebMessage& Message) {
  if (!IsServedSender(Message))
    return;
  if (!FExeZip) {
    const std::optional<Shared::TJsonValue> value = Shared::TJsonValue::Parse(Message.JsonText);
    if (value && value->IsString() && value->Text() == QLatin1String(BrowserClickedNotice)) {
      if (FocusBrowser)
        FocusBrowser();
      return;
    }
  }
  const std::optional<BridgeRequest> request = BridgeRequest::Parse(Message.JsonText);
  if (!request)
    return;
  const TBridgeFunction* function = TBridgeFunctions::Find(request->FunctionId());
  if (!function)
    return;
  try {
    // A runtime-only function in the designer gets the notice dialog and no reply to the page.
    if (function->RuntimeOnly && !FExeZip) {
      Platform::MessageDialogs().ShowMessage(
          TBridgeFunctions::RuntimeOnlyNotice(*function), QCoreApplication::applicationName(),
          Platform::TMessageKind::Custom, Platform::TMessageButton::Ok);
      return;
    }
    RunHandler(*function, *request);
  } catch (...) {
    // A failure the handler does not answer itself ends the request without a reply; it
    // never reaches the user or the browser.
  }
}

void TBrowserExternalModule::RunHandler(const TBridgeFunction& Function,
                                        const BridgeRequest& Request) {
  switch (Function.Id) {
    case BridgeFunctionId::Hello:
      PostSuccess(Request.Uuid(), BridgeReply::TextResult(
                                      QString::fromUtf8(Shared::BuildSettings::ProductVersion)));
      break;
    case BridgeFunctionId::IsRuntime:
      // True only when an archive is set, that is, in a compiled app.
      PostSuccess(Request.Uuid(), BridgeReply::BooleanResult(FExeZip != nullptr));
      break;
    case BridgeFunctionId::AppClose:
      // AppClose posts no reply; it only calls OnAppCloseRequest when one is set.
      if (OnAppCloseRequest)
        OnAppCloseRequest(this);
      break;
    default:
      // Served by no handler yet: no reply, as for an identifier outside the table.
      break;
  }
}

void TBrowserExternalModule::PostBridgeReply(const QString& Uuid, const QString& Result,
                                             bool Success) {
  if (PostWebMessageAsJson)
    PostWebMessageAsJson(BridgeReply::Format(Uuid, Success, Result));
}

QString TBrowserExternalModule::ResolvePath(const QString& Path) const {
  // A path beginning with "/" is taken as absolute; any other is relative to the app folder, e.g.
  // "data/a.txt" becomes FAppDirPath + "data/a.txt".
  if (Path.startsWith(QLatin1Char('/')))
    return Path;
  return FAppDirPath + Path;
}

}  // namespace Lumetra::Browser
