// What the documentation docks tell their pages, and the addresses of the help topics.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <memory>

#include "designer/help/DockPageInfo.h"
#include "designer/help/ProgramHelpDockForm.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using Lumetra::Designer::TDockPageInfo;
using Lumetra::Designer::TProgramHelpDockForm;
using Lumetra::Shared::TProgramConfig;
using Lumetra::Shared::TProgramPaths;
using Lumetra::Tests::NewTempDir;
using TPage = TDockPageInfo::TPage;

namespace {

// Only the theme, the run count and the product name vary between cases. The version, the release
// date and en-US stay fixed, so the expected JSON can spell them out.
TDockPageInfo::TValues Values(bool DarkTheme, qint64 ExecCount, const QString& ProductName) {
  TDockPageInfo::TValues values;
  values.Version = QStringLiteral("2026.10");
  values.ReleaseDate = QDate(2026, 9, 12);
  values.Language = QStringLiteral("en-US");
  values.DarkTheme = DarkTheme;
  values.ExecCount = ExecCount;
  values.ProductName = ProductName;
  return values;
}

}  // namespace

TEST(DockPageInfo, EachPageGetsItsMembersOnOneLine) {
  struct TCase {
    TPage Page;
    bool DarkTheme;
    qint64 ExecCount;
    QString ProductName;
    QString Uuid;
    QString Expected;
  };
  const QString debian = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
  // Help gets only dark_theme. Welcome adds version and exec_count. About adds version,
  // release_date and the operating system, given as HTML under "windows". The flags and counts are
  // sent as strings, and "/" is written as "\/".
  const TCase cases[] = {
      {TPage::Help, false, 3, debian, QStringLiteral("u-1"),
       QStringLiteral(R"j({"uuid": "u-1", "success": true, "result": {"dark_theme": "0"}})j")},
      {TPage::Help, true, 3, debian, QStringLiteral("u-1"),
       QStringLiteral(R"j({"uuid": "u-1", "success": true, "result": {"dark_theme": "1"}})j")},
      {TPage::Welcome, true, 12, debian, QStringLiteral("u-2"),
       QStringLiteral(R"j({"uuid": "u-2", "success": true, "result": {"version": "2026.10", )j"
                      R"j("dark_theme": "1", "exec_count": "12"}})j")},
      {TPage::Welcome, false, 0, debian, QStringLiteral("u-2"),
       QStringLiteral(R"j({"uuid": "u-2", "success": true, "result": {"version": "2026.10", )j"
                      R"j("dark_theme": "0", "exec_count": "0"}})j")},
      {TPage::About, false, 12, debian, QStringLiteral("u-3"),
       QStringLiteral(
           R"j({"uuid": "u-3", "success": true, "result": {"version": "2026.10", )j"
           R"j("release_date": "9/12/2026", "dark_theme": "0", "windows": )j"
           R"j("<strong>Operating system:<\/strong> Debian GNU\/Linux 12 (bookworm)"}})j")},
      // The system's name is made a JSON string: quotes, slashes and characters from U+20AC up
      // are escaped.
      {TPage::About, true, 12, QStringLiteral("Say \"hi\" / pay \u20AC"), QStringLiteral("u-4"),
       QStringLiteral(R"j({"uuid": "u-4", "success": true, "result": {"version": "2026.10", )j"
                      R"j("release_date": "9/12/2026", "dark_theme": "1", "windows": )j"
                      R"j("<strong>Operating system:<\/strong> Say \"hi\" \/ pay \u20AC"}})j")},
      // A uuid that a page made up with a quote in it stays inside its string.
      {TPage::Help, false, 0, debian, QStringLiteral("x\", \"success\": false, \"y"),
       QStringLiteral(R"j({"uuid": "x\", \"success\": false, \"y", "success": true, )j"
                      R"j("result": {"dark_theme": "0"}})j")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected.toStdString());
    // Reply is compared as an exact string, so the spacing after ':' and ',' and the order of
    // members are part of what is checked.
    EXPECT_EQ(TDockPageInfo::Reply(c.Page, c.Uuid, Values(c.DarkTheme, c.ExecCount, c.ProductName)),
              c.Expected);
  }
}

TEST(DockPageInfo, TheReleaseDateIsTheLanguagesShortDateWithTheFullYear) {
  const QDate date(2026, 9, 12);
  // The date uses the language's short order and separators but always a four-digit year. de-DE
  // also zero-pads to 12.09.2026, while en-US gives 9/12/2026.
  EXPECT_EQ(TDockPageInfo::ShortDate(date, QStringLiteral("en-US")), QStringLiteral("9/12/2026"));
  EXPECT_EQ(TDockPageInfo::ShortDate(date, QStringLiteral("de-DE")), QStringLiteral("12.09.2026"));
  EXPECT_EQ(TDockPageInfo::ShortDate(date, QStringLiteral("en-GB")), QStringLiteral("12/09/2026"));
}

TEST(DockPageInfo, OnlyAnObjectWithAnIntegerIdOf10001AndAUuidAsksForTheInfo) {
  struct TCase {
    const char* Message;
    std::optional<QString> Uuid;
  };
  // An id of 10001 is accepted as a JSON integer or as the string "10001", and extra members such
  // as data do not matter. A different id, the non-integer 10001.5, a missing id or uuid, a
  // top-level string or array, and invalid JSON all give no uuid.
  const TCase cases[] = {
      {R"j({"id": 10001, "uuid": "a"})j", QStringLiteral("a")},
      {R"j({"id": "10001", "uuid": "a", "data": {}})j", QStringLiteral("a")},
      {R"j({"id": 10002, "uuid": "a"})j", std::nullopt},
      {R"j({"id": "abc", "uuid": "a"})j", std::nullopt},
      {R"j({"id": 10001.5, "uuid": "a"})j", std::nullopt},
      {R"j({"id": 10001})j", std::nullopt},
      {R"j({"uuid": "a"})j", std::nullopt},
      {R"j({"id": "abc"})j", std::nullopt},
      {R"j("kvo-webbrowser-clicked")j", std::nullopt},
      {R"j([10001, "a"])j", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    EXPECT_EQ(TDockPageInfo::PageInfoRequestUuid(QString::fromUtf8(c.Message)), c.Uuid);
  }
}

TEST(HelpTopicAddress, IsTheTopicFileOfTheLanguageWithTheAnchorAsFragment) {
  // A program folder whose name needs escapes in an address.
  const QString program = NewTempDir(QStringLiteral("program")) + QStringLiteral("Lumetra Tree/");
  QDir().mkpath(program + QStringLiteral("Help/en-US"));
  QDir().mkpath(program + QStringLiteral("Help/de-DE"));
  // The program folder and the configuration are process-wide settings, so both are reset at the
  // end of the test.
  TProgramPaths::SetProgramDirPath(program);
  auto config = std::make_unique<TProgramConfig>();
  Lumetra::Shared::ProgramConfig = config.get();
  const QString base = QStringLiteral("file://") +
                       QString(program).replace(QLatin1String(" "), QLatin1String("%20")) +
                       QStringLiteral("Help/");
  struct TCase {
    const char* Language;
    const char* Topic;
    const char* Anchor;
    QString Expected;
  };
  // An empty topic gives index.html and drops the anchor. A topic keeps the anchor as given, with
  // its '#'. fr-FR has no Help folder, so it falls back to the en-US pages.
  const TCase cases[] = {
      {"en-US", "", "", base + QStringLiteral("en-US/index.html")},
      {"en-US", "", "#signing-options", base + QStringLiteral("en-US/index.html")},
      {"en-US", "cli-compiler.html", "", base + QStringLiteral("en-US/cli-compiler.html")},
      {"en-US", "program-options.html", "#signing-options",
       base + QStringLiteral("en-US/program-options.html#signing-options")},
      {"de-DE", "app-options.html", "#window-options",
       base + QStringLiteral("de-DE/app-options.html#window-options")},
      // A language without help pages of its own gets the English ones.
      {"fr-FR", "app-options.html", "#window-options",
       base + QStringLiteral("en-US/app-options.html#window-options")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected.toStdString());
    // HelpTopicAddress takes its language from the installed configuration's GUI section, so each
    // case switches that setting before calling it.
    config->GUI->Language = QString::fromUtf8(c.Language);
    EXPECT_EQ(TProgramHelpDockForm::HelpTopicAddress(QString::fromUtf8(c.Topic),
                                                     QString::fromUtf8(c.Anchor)),
              c.Expected);
  }
  Lumetra::Shared::ProgramConfig = nullptr;
  TProgramPaths::SetProgramDirPath(QString());
}
