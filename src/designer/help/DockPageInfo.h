// What the documentation pages ask of the designer: the one request they may make (10001, "tell
// me about the program") and its reply, one JSON object on one line. Each page gets its own
// members, every value a JSON string:
//   help:    {"dark_theme"}
//   welcome: {"version", "dark_theme", "exec_count"}
//   about:   {"version", "release_date", "dark_theme", "windows"}
// "windows" is an HTML line naming the operating system ("<strong>Operating system:</strong>
// Debian GNU/Linux 12 (bookworm)"), which the about page shows as it is.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace Lumetra::Designer {

class TDockPageInfo {
 public:
  TDockPageInfo() = delete;

  // The request the pages make through window.kvo.call.
  static constexpr int PageInfoRequestID = 10001;

  // The documentation pages.
  enum class TPage { Help, Welcome, About };

  // What the reply tells.
  struct TValues {
    QString Version;
    QDate ReleaseDate;
    // The interface language, a culture name ("en-US"): the release date is written in its
    // short date format.
    QString Language;
    bool DarkTheme = false;
    qint64 ExecCount = 0;
    // The operating system's name.
    QString ProductName;
  };

  // The values of the running program: its version and release date, the configuration's
  // language, theme and run count (the defaults without a configuration), the system's name.
  static TValues Current();

  // The result object of `Page`'s reply, members in the order above.
  static QString Result(TPage Page, const TValues& Values);
  // The whole reply to the request `Uuid`.
  static QString Reply(TPage Page, const QString& Uuid, const TValues& Values);

  // The uuid of a message that asks 10001: a JSON object with an "id" whose text is the
  // integer 10001 and a "uuid" (its text). None for every other message.
  static std::optional<QString> PageInfoRequestUuid(const QString& MessageAsJson);

  // `Date` in the short date format of the locale `Language`, its year always written in full.
  static QString ShortDate(const QDate& Date, const QString& Language);
  // The interface language of the configuration, or the default one without a configuration.
  static QString InterfaceLanguage();
};

}  // namespace Lumetra::Designer
