// The chat page's requests, read as the AI chat dock reads them: a hostile message of a
// hostile document. Only documents inside the chat pages' folder are listened to (a document
// whose path leaves the folder, by parent steps or through a link that leads out, is not); the
// settings reply carries the uuid as it was; a prompt reaches the page's functions as one
// string argument that reads back as exactly the prompt; a link is opened only when it is an
// http or https address with a host, and a plain such address always is.
//
// Input: the message's JSON text, a NUL, the document's address (both UTF-8).
#include <QFile>
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "SourceSeeds.h"
#include "browser/bridge/BridgeRequest.h"
#include "designer/ai/ChatPageProtocol.h"
#include "shared/JsonValue.h"
#include "shared/ProgramPaths.h"

using namespace Lumetra;

namespace {

using Designer::TChatPageProtocol;
using Shared::TJsonValue;

// The program's folder, in the sandbox, with the chat pages and a link in their folder that
// leads out of it.
const QString& ProgramFolder() {
  static const QString folder = [] {
    const QString path = Fuzz::Sandbox() + QStringLiteral("/program/");
    QDir().mkpath(path + QStringLiteral("AITools/Chat/en"));
    QDir().mkpath(Fuzz::Sandbox() + QStringLiteral("/outside"));
    QFile page(path + QStringLiteral("AITools/Chat/en/index.html"));
    Fuzz::Check(page.open(QIODevice::WriteOnly) && page.write("<html></html>") > 0 &&
                    QFile::link(Fuzz::Sandbox() + QStringLiteral("/outside"),
                                path + QStringLiteral("AITools/Chat/out")),
                "cannot make the program's folder");
    Shared::TProgramPaths::SetProgramDirPath(path);
    return path;
  }();
  return folder;
}

// `Script` is the call of `Name` with one JSON string argument that reads back as `Text`.
void CheckCall(const QString& Script, const QString& Name, const QString& Text) {
  const QString head = Name + QLatin1Char('(');
  Fuzz::Check(Script.startsWith(head) && Script.endsWith(QLatin1String(");")),
              "a page call is not of its function");
  const QString argument = Script.mid(head.size(), Script.size() - head.size() - 2);
  const std::optional<TJsonValue> value = TJsonValue::Parse(argument);
  Fuzz::Check(value && value->IsString() && value->Text() == Text,
              "a page call's argument does not read back as its text");
}

// Whether the plain file address `Source` (letters, digits, ".", "_", "-", "/", and "." and "/"
// percent-encoded) names a document inside the chat pages' folder.
std::optional<bool> PlainChatDocument(const QString& Source) {
  static const QRegularExpression plain(QStringLiteral("^file://(/([A-Za-z0-9._/-]|%2[eEfF])*)$"));
  const QRegularExpressionMatch match = plain.match(Source);
  if (!match.hasMatch()) return std::nullopt;
  const QString path = QDir::cleanPath(QUrl::fromPercentEncoding(match.captured(1).toLatin1()));
  const QString folder = ProgramFolder() + QStringLiteral("AITools/Chat/");
  return path.startsWith(folder) && !(path + QLatin1Char('/')).startsWith(folder + "out/");
}

void WriteSeeds(const QDir& Folder) {
  const char* const cases[][2] = {
      {R"({"id": 10001, "uuid": "c1", "data": {}})", "file://{chat}en/index.html"},
      {R"({"id": "10002", "uuid": "c2", "data": {"prompt": "Say \"hi\"\n</script>\u2028"}})",
       "file://{chat}en/index.html"},
      {R"({"id": 10003, "uuid": "c3", "data": {}})", "file://{chat}en/../en/index.html"},
      {R"({"id": 10003, "uuid": "c3", "data": {}})", "file://{chat}en%2F%2e%2e%2F%2E%2E/x.html"},
      {R"({"id": 10004, "uuid": "c4", "data": {"url": "HTTPS://example.com/a?b#c"}})",
       "file://{chat}en/index.html"},
      {R"j({"id": 10004, "uuid": "c5", "data": {"url": "javascript:alert(1)"}})j",
       "file://{chat}out/index.html"},
      {R"({"id": 10004, "uuid": "c6", "data": {"url": "file:///etc/passwd"}})",
       "https://example.com/"},
      {R"("kvo-webbrowser-clicked")", "file://{chat}../../etc/passwd"},
  };
  const QString chat = ProgramFolder() + QStringLiteral("AITools/Chat/");
  int n = 0;
  for (const auto& [message, source] : cases)
    Fuzz::WriteSeed(Folder, QStringLiteral("case%1").arg(n++),
                    QByteArray(message) + '\0' +
                        QString::fromUtf8(source).replace(QStringLiteral("{chat}"), chat).toUtf8());
  Fuzz::CopyQuotedSeeds(Folder, QStringLiteral("tests/designer/ai"), QStringLiteral("*.cpp"),
                        QRegularExpression(QStringLiteral(R"re(R"\((\{"id".*?)\)")re")));
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  const Fuzz::TTwoTexts texts = Fuzz::SplitAtNul(bytes);
  const QString& message = texts.First;
  const QString source = texts.Second.value_or(QString());
  ProgramFolder();

  const bool listened = TChatPageProtocol::IsChatPageDocument(source);
  if (const std::optional<bool> plain = PlainChatDocument(source))
    Fuzz::Check(listened == *plain, "a document was listened to otherwise than its path says");

  const std::optional<Browser::TBridgeRequest> request = Browser::TBridgeRequest::Parse(message);
  if (!request) return 0;
  switch (request->FunctionId()) {
    case TChatPageProtocol::ChatPageGetInfo: {
      const std::optional<TJsonValue> reply =
          TJsonValue::Parse(TChatPageProtocol::PageInfoReply(request->Uuid()));
      const TJsonValue* uuid = reply ? reply->Member(u"uuid") : nullptr;
      Fuzz::Check(uuid && uuid->IsString() && uuid->Text() == request->Uuid(),
                  "the settings reply does not carry the uuid as it was");
      break;
    }
    case TChatPageProtocol::ChatPageSendPrompt: {
      const QString prompt = request->MemberText(u"prompt").value_or(QString());
      CheckCall(TChatPageProtocol::AddUserContentScript(prompt), QStringLiteral("addUserContent"),
                prompt);
      CheckCall(TChatPageProtocol::AddAIContentScript(prompt), QStringLiteral("addAIContent"),
                prompt);
      break;
    }
    case TChatPageProtocol::ChatPageOpenUrl: {
      const QString text = request->MemberText(u"url").value_or(QString());
      const std::optional<QUrl> address = TChatPageProtocol::OpenableAddress(text);
      if (address) {
        const QString scheme = address->scheme().toLower();
        Fuzz::Check((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                        !address->host().isEmpty() && !address->isLocalFile(),
                    "a link that is no web address with a host would be opened");
      }
      static const QRegularExpression plain(
          QStringLiteral("^https?://([a-z][a-z0-9]{0,62}\\.){0,3}[a-z][a-z0-9]{0,62}"
                         "(/[A-Za-z0-9._~/-]{0,100})?$"),
          QRegularExpression::CaseInsensitiveOption);
      if (plain.match(text).hasMatch())
        Fuzz::Check(address.has_value(), "a plain web address would not be opened");
      break;
    }
    default:
      break;
  }
  return 0;
}
