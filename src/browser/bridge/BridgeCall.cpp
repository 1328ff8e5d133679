/*
 * Holds one bridge call from a page: a pointer to the dispatching module, the function called, the
 * request and the document it came from. The call answers that document at most once. Succeed,
 * Fail and NoReply each mark it answered; a second answer is logged and dropped, so the first one
 * stands. Most accessors return null or false once the module is gone.
 */
#include "browser/bridge/BridgeCall.h"

#include "browser/bridge/BridgeFunctions.h"
#include "browser/bridge/BridgeReply.h"
#include "browser/bridge/BrowserExternalModule.h"

namespace Lumetra::Browser {

Q_LOGGING_CATEGORY(BridgeLog, "lumetra.bridge")

TBridgeCall::TBridgeCall(TBrowserExternalModule& Module, const TBridgeFunction& Function,
                         const TBridgeRequest& Request, const QString& Document)
    : FModule(&Module), FFunction(Function), FRequest(Request), FDocument(Document) {}

TBridgeMemberError::TBridgeMemberError(QStringView Name)
    : std::runtime_error(QStringLiteral("the member %1 is an array or an object, not a text")
                             .arg(Name)
                             .toStdString()) {}

QString TBridgeCall::Text(QStringView Name, const QString& Default) const {
  std::optional<QString> text = FRequest.MemberText(Name, Default);
  // MemberText yields nothing when the member is an array or an object; this throws
  // TBridgeMemberError instead of quietly using Default.
  if (!text) throw TBridgeMemberError(Name);
  return *std::move(text);
}

QString TBridgeCall::ResolvePath(const QString& Path) const {
  return FModule ? FModule->ResolvePath(Path) : Path;
}

QString TBridgeCall::Path() const { return TBridgeFunctions::Path(FFunction); }

IBridgeHost* TBridgeCall::Host() const { return FModule ? FModule->MainForm() : nullptr; }

// A call counts as runtime only while the module has an archive, so in the designer, which has
// none, this is false.
bool TBridgeCall::IsRuntime() const { return Archive() != nullptr; }

const TAppArchive* TBridgeCall::Archive() const { return FModule ? FModule->ExeZip() : nullptr; }

const Shared::TAppSettings* TBridgeCall::Settings() const {
  return FModule ? FModule->ProjectINI() : nullptr;
}

TBrowserForm* TBridgeCall::BrowserForm() const {
  return FModule ? FModule->BrowserForm() : nullptr;
}

bool TBridgeCall::InFullscreen() const { return FModule && FModule->InFullscreen(); }

void TBridgeCall::SetInFullscreen(bool Value) {
  if (FModule) FModule->SetInFullscreen(Value);
}

TBridgeMenus& TBridgeCall::Menus() const { return FModule->Menus(); }

void TBridgeCall::RequestAppClose() {
  if (!FModule) return;
  // A copy: the request may free the module, and with it the handler it holds.
  const auto closeRequest = FModule->OnAppCloseRequest;
  if (closeRequest) closeRequest(FModule.data());
}

std::function<void()> TBridgeCall::DeferredPageScript(const QString& Script) const {
  // The module pointer is captured instead of the call, so the script can run after the call is
  // gone; it does nothing if the module has gone by then.
  return [module = FModule, Script] {
    if (module) module->RunPageScript(Script);
  };
}

TBridgeAnswer TBridgeCall::Succeed(const QString& Result) {
  if (Accept("success")) Post(Result, true);
  return {};
}

TBridgeAnswer TBridgeCall::Fail(const QString& Text) {
  if (Accept("failure")) Post(TBridgeReply::TextResult(Text), false);
  return {};
}

TBridgeAnswer TBridgeCall::NoReply() {
  // NoReply still marks the call answered, so a later Succeed or Fail is refused.
  Accept("no reply");
  return {};
}

bool TBridgeCall::Accept(const char* Kind) {
  if (FAnswered) {
    qCWarning(BridgeLog).noquote().nospace()
        << "kvo." << Path() << "() answered again (" << Kind << "); the first answer stands";
    return false;
  }
  FAnswered = true;
  return true;
}

void TBridgeCall::Post(const QString& Result, bool Success) {
  if (FModule) FModule->PostBridgeReply(FDocument, FRequest.Uuid(), Result, Success);
}

}  // namespace Lumetra::Browser
