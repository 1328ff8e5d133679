// The documentation pages' request: a hostile message of a page read for "tell me about the
// program" (10001) must give the uuid the plain reading of the same JSON gives, and the reply
// built for that uuid must read back, for each page, as one JSON object carrying the uuid as it
// was and exactly the page's members, each a text.
//
// Input: the message's JSON text (UTF-8).
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "PlainReaders.h"
#include "SourceSeeds.h"
#include "designer/help/DockPageInfo.h"
#include "shared/JsonValue.h"

using namespace Lumetra;

namespace {

using Designer::TDockPageInfo;
using Shared::TJsonValue;

bool HasLoneSurrogate(const QString& Text) {
  for (qsizetype i = 0; i < Text.size(); ++i) {
    if (Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
      ++i;
    } else if (Text[i].isSurrogate()) {
      return true;
    }
  }
  return false;
}

// The uuid of a plain request for the information: an object whose only "id" is 10001 (a number
// written as a whole number, or a string holding one) and whose only "uuid" is a string. None
// for anything else, including the shapes readers may read either way.
std::optional<QString> PlainRequestUuid(const TJsonValue& Message) {
  if (!Message.IsObject() || !Fuzz::NumbersFitDoubles(Message)) return std::nullopt;
  int ids = 0;
  int uuids = 0;
  for (const auto& member : Message.Members()) {
    ids += member.first == QLatin1String("id");
    uuids += member.first == QLatin1String("uuid");
  }
  if (ids != 1 || uuids != 1) return std::nullopt;
  const TJsonValue* id = Message.Member(u"id");
  const TJsonValue* uuid = Message.Member(u"uuid");
  if (!(id->IsNumber() || id->IsString()) || !uuid->IsString()) return std::nullopt;
  if (Fuzz::PlainWholeNumber(id->Text()) != TDockPageInfo::PageInfoRequestID) return std::nullopt;
  if (HasLoneSurrogate(uuid->Text())) return std::nullopt;
  return uuid->Text();
}

void CheckReply(TDockPageInfo::TPage Page, const QString& Uuid, const QStringList& Members) {
  TDockPageInfo::TValues values;
  values.Version = QStringLiteral("2026.10");
  values.ReleaseDate = QDate(2026, 10, 1);
  values.Language = QStringLiteral("en-US");
  values.DarkTheme = true;
  values.ExecCount = 42;
  values.ProductName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
  const std::optional<TJsonValue> reply =
      TJsonValue::Parse(TDockPageInfo::Reply(Page, Uuid, values));
  Fuzz::Check(reply && reply->IsObject(), "a page's reply is no JSON object");
  const TJsonValue* uuid = reply->Member(u"uuid");
  Fuzz::Check(uuid && uuid->IsString() && uuid->Text() == Uuid,
              "a page's reply does not carry the uuid as it was");
  const TJsonValue* result = reply->Member(u"result");
  Fuzz::Check(result && result->IsObject() && result->Members().size() == size_t(Members.size()),
              "a page's reply holds other members than the page's");
  for (qsizetype i = 0; i < Members.size(); ++i) {
    const auto& [name, value] = result->Members()[size_t(i)];
    Fuzz::Check(name == Members[i] && value.IsString(), "a page's member is missing or no text");
  }
}

void WriteSeeds(const QDir& Folder) {
  Fuzz::CopyQuotedSeeds(Folder, QStringLiteral("tests/designer/help"), QStringLiteral("*.cpp"),
                        QRegularExpression(QStringLiteral(R"re(R"j\((.*?)\)j")re")));
  const char* const cases[] = {
      R"({"id": 10001, "uuid": "q\"\\\u2028</script>", "data": {}})",
      R"({"id": " 10001 ", "uuid": 7})",
      R"({"id": 10001.0, "uuid": "\ud83d\ude00"})",
      R"({"uuid": "a", "id": "010001", "id": 1})",
      R"({"": 2e600, "id": 10001, "uuid": "", "x": [1e-600]})",
  };
  int n = 0;
  for (const char* text : cases) Fuzz::WriteSeed(Folder, QStringLiteral("case%1").arg(n++), text);
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString text = QString::fromUtf8(Fuzz::Bytes(Data, Size));
  const std::optional<QString> uuid = TDockPageInfo::PageInfoRequestUuid(text);
  const std::optional<TJsonValue> message = TJsonValue::Parse(text);
  if (const std::optional<QString> plain = message ? PlainRequestUuid(*message) : std::nullopt)
    Fuzz::Check(uuid == plain, "a plain request for the information was not read as one");
  if (!uuid) return 0;
  CheckReply(TDockPageInfo::TPage::Help, *uuid, {QStringLiteral("dark_theme")});
  CheckReply(
      TDockPageInfo::TPage::Welcome, *uuid,
      {QStringLiteral("version"), QStringLiteral("dark_theme"), QStringLiteral("exec_count")});
  CheckReply(TDockPageInfo::TPage::About, *uuid,
             {QStringLiteral("version"), QStringLiteral("release_date"),
              QStringLiteral("dark_theme"), QStringLiteral("windows")});
  return 0;
}
