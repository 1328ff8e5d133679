/*
 * Answers a help-dock page's request for page information with a bridge reply. PageInfoRequestUuid
 * reads a JSON request and yields its uuid only when its id equals PageInfoRequestID. Current
 * gathers the version, release date, interface language, theme, run count and system name. Result
 * builds a hand-written JSON object whose members depend on the page, and Reply wraps that object
 * with the uuid as a successful reply.
 */
#include "designer/help/DockPageInfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QStringList>
#include <QSysInfo>
#include <QVariant>

#include "BuildSettings.h"
#include "browser/bridge/BridgeReply.h"
#include "shared/LocaleFormats.h"
#include "shared/ProgramConfig.h"
#include "shared/StrUtils.h"

namespace Lumetra::Designer {

namespace {

// "name": value, with `Value` inserted as it stands.
QString Member(const char* Name, const QString& Value) {
  return QStringLiteral("\"%1\": %2").arg(QLatin1String(Name), Value);
}

// A value the page reads as text: between quotes, as it is (its characters never need escapes).
QString Quoted(const QString& Value) { return QLatin1Char('"') + Value + QLatin1Char('"'); }

// A JSON value's text: a string as it is, a number in its shortest form; other kinds have none.
std::optional<QString> ValueText(const QJsonValue& Value) {
  if (Value.isString()) return Value.toString();
  // toVariant gives a double, and its text drops a trailing ".0": an id sent as 7 or as 7.0 both
  // read "7".
  if (Value.isDouble()) return Value.toVariant().toString();
  return std::nullopt;
}

}  // namespace

TDockPageInfo::TValues TDockPageInfo::Current() {
  TValues values;
  values.Version = QString::fromUtf8(Shared::BuildSettings::ProductVersion);
  // Only the ISO form yyyy-MM-dd parses; any other text gives an invalid QDate.
  values.ReleaseDate =
      QDate::fromString(QString::fromUtf8(Shared::BuildSettings::ReleaseDate), Qt::ISODate);
  values.Language = InterfaceLanguage();
  // With no program configuration, DarkTheme and ExecCount keep TValues' defaults, and
  // InterfaceLanguage falls back to TGUIConfig's default language.
  if (Shared::ProgramConfig) {
    values.DarkTheme = Shared::ProgramConfig->GUI->DarkTheme;
    values.ExecCount = Shared::ProgramConfig->Behaviour->ExecCount;
  }
  values.ProductName = QSysInfo::prettyProductName();
  return values;
}

QString TDockPageInfo::InterfaceLanguage() {
  return Shared::ProgramConfig ? Shared::ProgramConfig->GUI->Language
                               : Shared::TGUIConfig().Language;
}

QString TDockPageInfo::ShortDate(const QDate& Date, const QString& Language) {
  // The locale is built from the language name; a name QLocale does not know gives the C locale.
  return Shared::TLocaleFormats::ShortDate(Date, QLocale(Language));
}

QString TDockPageInfo::Result(TPage Page, const TValues& Values) {
  // Sent as the text "1" or "0", not as a JSON boolean or number; exec_count below is likewise
  // sent as text.
  const QString darkTheme = Member("dark_theme", Quoted(Values.DarkTheme ? "1" : "0"));
  QStringList members;
  switch (Page) {
    case TPage::Help:
      members << darkTheme;
      break;
    case TPage::Welcome:
      members << Member("version", Quoted(Values.Version)) << darkTheme
              << Member("exec_count", Quoted(QString::number(Values.ExecCount)));
      break;
    case TPage::About:
      members << Member("version", Quoted(Values.Version))
              << Member("release_date", Quoted(ShortDate(Values.ReleaseDate, Values.Language)))
              << darkTheme
              << Member("windows", Shared::TStrUtils::StringToJsonString(
                                       QStringLiteral("<strong>Operating system:</strong> %1")
                                           .arg(Values.ProductName)));
      break;
  }
  // Joined by hand, so members keep the order above; for example, the Help page with the light
  // theme gives {"dark_theme": "0"}.
  return QLatin1Char('{') + members.join(QLatin1String(", ")) + QLatin1Char('}');
}

QString TDockPageInfo::Reply(TPage Page, const QString& Uuid, const TValues& Values) {
  return Browser::TBridgeReply::Format(Uuid, true, Result(Page, Values));
}

std::optional<QString> TDockPageInfo::PageInfoRequestUuid(const QString& MessageAsJson) {
  // Text that is not valid JSON gives a null document, which is not an object, so it is answered
  // with none, as an array would be.
  const QJsonDocument document = QJsonDocument::fromJson(MessageAsJson.toUtf8());
  if (!document.isObject()) return std::nullopt;
  const QJsonObject request = document.object();
  if (!request.contains(QLatin1String("id")) || !request.contains(QLatin1String("uuid")))
    return std::nullopt;
  // Each of id and uuid may be a string or a number; a boolean, null, array or object leaves the
  // request unanswered.
  const std::optional<QString> id = ValueText(request.value(QLatin1String("id")));
  const std::optional<QString> uuid = ValueText(request.value(QLatin1String("uuid")));
  if (!id || !uuid) return std::nullopt;
  bool isInteger = false;
  // Trimmed, so a string id with spaces around the number still matches. A fractional number such
  // as 3.5 reads "3.5" and fails toInt.
  const int number = id->trimmed().toInt(&isInteger);
  if (!isInteger || number != PageInfoRequestID) return std::nullopt;
  return uuid;
}

}  // namespace Lumetra::Designer
