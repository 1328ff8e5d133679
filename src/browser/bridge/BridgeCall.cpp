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
  if (!text) throw TBridgeMemberError(Name);
  return *std::move(text);
}

QString TBridgeCall::ResolvePath(const QString& Path) const {
  return FModule ? FModule->ResolvePath(Path) : Path;
}

QString TBridgeCall::Path() const { return TBridgeFunctions::Path(FFunction); }

TBrowserExternalModule& TBridgeCall::Module() const { return *FModule; }

IBridgeHost* TBridgeCall::Host() const { return FModule ? FModule->MainForm() : nullptr; }

bool TBridgeCall::IsRuntime() const { return FModule && FModule->ExeZip(); }

TBridgeAnswer TBridgeCall::Succeed(const QString& Result) {
  if (Accept("success")) Post(Result, true);
  return {};
}

TBridgeAnswer TBridgeCall::Fail(const QString& Text) {
  if (Accept("failure")) Post(TBridgeReply::TextResult(Text), false);
  return {};
}

TBridgeAnswer TBridgeCall::NoReply() {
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
