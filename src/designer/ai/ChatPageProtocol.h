// What the AI chat dock and its chat page say to each other, without the dock or the engine.
//
// Page to dock: the click notice (a plain string) and bridge requests
//   {"id": 10001, "uuid": "...", "data": {...}}  (id a number or a text holding a whole number)
// 10001 asks for the page's settings and gets one reply; 10002 sends data.prompt as a
// question; 10003 starts a new conversation; 10004 asks to open the link data.url. 10002 to
// 10004 get no reply. Any other message is ignored.
//
// Dock to page: four functions of the page's global scope, called by scripts that the dock
// runs without waiting: addUserContent(text) for a question, startAIContent() before the
// answer, addAIContent(text) for each piece of it (or an error text) and endAIContent() at its
// end (it may come twice). Each text is handed over as a JSON string literal of exactly the
// text (StringToJsonString): quotes, backslashes, line breaks of any kind and markup arrive in
// the page as they were, and the page shows them as text.
//
// The chat page is the file index.html in the program's AITools/Chat/<language>/ folder; only
// documents from inside AITools/Chat/ are listened to, and the dock's scripts run only while
// such a document is shown.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace Lumetra::Designer {

class TChatPageProtocol {
 public:
  TChatPageProtocol() = delete;

  // The page's requests.
  static constexpr int ChatPageGetInfo = 10001;
  static constexpr int ChatPageSendPrompt = 10002;
  static constexpr int ChatPageClearHistory = 10003;
  static constexpr int ChatPageOpenUrl = 10004;

  // The reply to 10001 of the request `Uuid`: the welcome page's reply (TDockPageInfo), whose
  // result holds "version", "dark_theme" ("1" or "0") and "exec_count", all three texts.
  static QString PageInfoReply(const QString& Uuid);

  // The scripts that call the page's four functions.
  static QString AddUserContentScript(const QString& Text);
  static QString StartAIContentScript();
  static QString AddAIContentScript(const QString& Text);
  static QString EndAIContentScript();

  // The folder of the chat pages: the program folder's AITools/Chat/, ending with "/".
  static QString ChatPagesFolder();
  // True when `Source`, the address of a document, is a local file inside ChatPagesFolder().
  static bool IsChatPageDocument(const QString& Source);
  // `Script` wrapped so that it runs only while the document shown is a local file inside
  // `Folder` (an absolute path ending with "/"); in any other document it does nothing.
  static QString InChatPageOnly(const QString& Script, const QString& Folder);

  // The address that 10004 opens for `Text`: an absolute http or https address (the scheme in
  // any letter case) with a host; none for every other text (a file, a script address, a
  // relative or unparsable text, an address without a host).
  static std::optional<QUrl> OpenableAddress(const QString& Text);
};

}  // namespace Lumetra::Designer
