/*
 * Receives each web message and sends it to the event loop unless it already comes from there.
 * Dispatch then filters it by sender, by the designer's click notice, by request parsing and by
 * the function table, and runs the handler inside a TBridgeCall. Replies leave through the private
 * PostBridgeReply, which TBridgeCall reaches as a friend; page events leave through RunPageScript.
 * Exceptions thrown by handlers are caught and only logged.
 */
#include "browser/bridge/BrowserExternalModule.h"

#include <QMetaObject>
#include <exception>
#include <optional>

#include "browser/BrowserForm.h"
#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeFunctions.h"
#include "browser/bridge/BridgeMenus.h"
#include "browser/bridge/BridgeReply.h"
#include "browser/bridge/BridgeRequest.h"
#include "platform/dialogs/MessageDialogs.h"

namespace Lumetra::Browser {

namespace {

void WarnFailure(const TBridgeCall& Call, const QString& What) {
  // The text tells whether the call had already answered before it threw: "failed after its
  // answer:" or "failed, no reply:".
  qCWarning(BridgeLog).noquote().nospace()
      << "kvo." << Call.Path() << "() failed"
      << (Call.Answered() ? " after its answer: " : ", no reply: ") << What;
}

}  // namespace

TBrowserExternalModule::TBrowserExternalModule(QObject* Parent) : QObject(Parent) {}

TBrowserExternalModule::~TBrowserExternalModule() = default;

void TBrowserExternalModule::RunPageScript(const QString& Script) {
  // ExecuteScript takes precedence over the browser form; with neither set, the script is dropped.
  if (ExecuteScript) {
    ExecuteScript(Script);
  } else if (FBrowserForm) {
    FBrowserForm->ExecuteAppScript(Script);
  }
}

TBridgeMenus& TBrowserExternalModule::Menus() {
  // Made on first use; the callback captures this, which holds because the module owns FMenus and
  // frees it with itself.
  if (!FMenus)
    FMenus =
        std::make_unique<TBridgeMenus>([this](const QString& Script) { RunPageScript(Script); });
  return *FMenus;
}

void TBrowserExternalModule::BrowserWebMessageReceived(const TBridgeMessage& Message) {
  // A handler that runs a nested loop (a modal dialog) still lets the next message in.
  if (Message.FromEventLoop) {
    Dispatch(Message);
    return;
  }
  // Queued on this object: a module destroyed meanwhile drops the message.
  QMetaObject::invokeMethod(
      this, [this, Message] { Dispatch(Message); }, Qt::QueuedConnection);
}

bool TBrowserExternalModule::IsServedSender(const TBridgeMessage& Message) const {
  // An empty FAppOrigin matches nothing, not even a message whose SourceOrigin is empty too.
  return Message.FromAppDocument && !FAppOrigin.isEmpty() && Message.SourceOrigin == FAppOrigin;
}

void TBrowserExternalModule::Dispatch(const TBridgeMessage& Message) {
  if (!IsServedSender(Message)) return;
  // The click notice is recognised only in the designer preview; in runtime mode the same text
  // goes on to request parsing.
  if (!FExeZip && TBrowserForm::IsClickedNotice(Message.JsonText)) {
    if (FocusBrowser) FocusBrowser();
    return;
  }
  const std::optional<TBridgeRequest> request = TBridgeRequest::Parse(Message.JsonText);
  if (!request) return;
  // An unknown function identifier is dropped silently, like a request that does not parse.
  const TBridgeFunction* function = TBridgeFunctions::Find(request->FunctionId());
  if (!function) return;
  // A failure the handler does not answer itself ends the request without a reply; it never
  // reaches the user or the browser. Nothing here touches the module after the handler: it may
  // have been freed (app.close).
  TBridgeCall call(*this, *function, *request, Message.Document);
  try {
    // The notice is shown in a modal message box, and the call gets no reply.
    if (function->RuntimeOnly && !FExeZip) {
      ShowRuntimeOnlyNotice(*function);
      return;
    }
    (void)RunHandler(call);
  } catch (const std::exception& Error) {
    WarnFailure(call, QString::fromUtf8(Error.what()));
  } catch (...) {
    WarnFailure(call, QStringLiteral("an exception of unknown type"));
  }
}

void TBrowserExternalModule::ShowRuntimeOnlyNotice(const TBridgeFunction& Function) {
  Platform::MessageDialogs().ShowMessage(TBridgeFunctions::RuntimeOnlyNotice(Function),
                                         Platform::ProgramTitle(), Platform::TMessageKind::Custom,
                                         Platform::TMessageButton::Ok);
}

TBridgeAnswer TBrowserExternalModule::RunHandler(TBridgeCall& Call) {
  return Call.Function().Handler(Call);
}

void TBrowserExternalModule::PostBridgeReply(const QString& Document, const QString& Uuid,
                                             const QString& Result, bool Success) {
  // Without PostWebMessageAsJson the reply is dropped.
  if (PostWebMessageAsJson)
    PostWebMessageAsJson(TBridgeReply::Format(Uuid, Success, Result), Document);
}

QString TBrowserExternalModule::ResolvePath(const QString& Path) const {
  // With FAppDirPath "/app/", "data\\a.txt" becomes "/app/data/a.txt", while "/etc/x" is returned
  // unchanged.
  if (Path.startsWith(QLatin1Char('/'))) return Path;
  QString relative = Path;
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return FAppDirPath + relative;
}

}  // namespace Lumetra::Browser
