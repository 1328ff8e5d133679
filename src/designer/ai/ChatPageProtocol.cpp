#include "designer/ai/ChatPageProtocol.h"

#include <QStringList>

#include "designer/help/DockPageInfo.h"
#include "platform/files/LocalFolders.h"
#include "shared/ProgramPaths.h"
#include "shared/StrUtils.h"

namespace Lumetra::Designer {

namespace {

// The call of the page's function `Name` with the text `Text` as its one argument.
QString CallWithText(const char* Name, const QString& Text) {
  return QLatin1String(Name) + QLatin1Char('(') + Shared::TStrUtils::StringToJsonString(Text) +
         QStringLiteral(");");
}

}  // namespace

QString TChatPageProtocol::PageInfoReply(const QString& Uuid) {
  return TDockPageInfo::Reply(TDockPageInfo::TPage::Welcome, Uuid, TDockPageInfo::Current());
}

QString TChatPageProtocol::AddUserContentScript(const QString& Text) {
  return CallWithText("addUserContent", Text);
}

QString TChatPageProtocol::StartAIContentScript() { return QStringLiteral("startAIContent();"); }

QString TChatPageProtocol::AddAIContentScript(const QString& Text) {
  return CallWithText("addAIContent", Text);
}

QString TChatPageProtocol::EndAIContentScript() { return QStringLiteral("endAIContent();"); }

QString TChatPageProtocol::ChatPagesFolder() {
  return Shared::TProgramPaths::GetProgramDirPath() + QStringLiteral("AITools/Chat/");
}

bool TChatPageProtocol::IsChatPageDocument(const QString& Source) {
  return Platform::TLocalFolders::ContainsAddress({ChatPagesFolder()}, QUrl(Source));
}

QString TChatPageProtocol::InChatPageOnly(const QString& Script, const QString& Folder) {
  // The document's address cannot be changed by its own scripts to another file: what it says
  // is where the document came from. A path that does not decode is no chat page.
  return QStringLiteral(
             "(function () { var inChatPage = false; try { inChatPage = "
             "window.location.protocol === \"file:\" && window.location.host === \"\" && "
             "decodeURIComponent(window.location.pathname).indexOf(%1) === 0; } "
             "catch (e) {} if (inChatPage) { ")
             .arg(Shared::TStrUtils::StringToJsonString(Folder)) +
         Script + QStringLiteral(" } })();");
}

std::optional<QUrl> TChatPageProtocol::OpenableAddress(const QString& Text) {
  const QUrl address(Text, QUrl::StrictMode);
  if (!address.isValid() || address.isRelative()) return std::nullopt;
  const QString scheme = address.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  if (address.host().isEmpty()) return std::nullopt;
  return address;
}

}  // namespace Lumetra::Designer
