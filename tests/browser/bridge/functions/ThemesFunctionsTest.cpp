// kvo.themes through the real dispatcher over the real style manager: the exact replies, the
// change of theme, members of every type, and the notice in the designer preview.
#include "../BridgeTestBench.h"
#include "platform/styles/StyleManager.h"

using Lumetra::Platform::TStyleManager;
using Lumetra::Tests::TBridgeTest;
using Lumetra::Tests::TMode;

namespace {

class ThemesFunctionsTest : public TBridgeTest {
 protected:
  void SetUp() override {
    TBridgeTest::SetUp();
    SetMode(Module, TMode::Runtime);
  }
  // The one reply to `Request`.
  QString Ask(const QString& Request) {
    Posted.clear();
    Send(Request);
    return Posted.size() == 1 ? Posted[0] : QStringLiteral("%1 replies").arg(Posted.size());
  }
};

TEST_F(ThemesFunctionsTest, ListsEveryThemeSortedWithLetterCaseIgnored) {
  const QString reply = Ask(R"({"id": 80002, "uuid": "t1", "data": {"x": [1]}})");
  const QString head = R"({"uuid": "t1", "success": true, "result": [)";
  ASSERT_TRUE(reply.startsWith(head + R"("Basalt","Birch","Blush Pink",)")) << reply.toStdString();
  EXPECT_TRUE(reply.endsWith(R"("Windows","Windows10 SlateGray","Wine Cellar"]})"))
      << reply.toStdString();
  EXPECT_EQ(reply.count(QLatin1Char(',')), TStyleManager::StyleNames().size() + 2);
}

// setTheme answers whether the theme in use is then named exactly as asked.
TEST_F(ThemesFunctionsTest, SetThemeChangesTheThemeAndSaysWhetherItIsInUse) {
  struct TCase {
    QString Data;
    const char* Result;
    const char* Active;
  };
  const TCase cases[] = {
      {R"({"name": "Basalt"})", "true", "Basalt"},
      {R"({"name": "Basalt"})", "true", "Basalt"},
      {R"({"name": "No such look"})", "false", "Basalt"},
      {R"({})", "false", "Basalt"},
      {R"({"name": null})", "false", "Basalt"},
      {R"({"name": 12})", "false", "Basalt"},
      // The manager ignores letter case; the answer does not.
      {R"({"name": "meadow"})", "false", "Meadow"},
      {R"({"name": "Windows"})", "true", "Windows"},
      {R"({"name": "Ink Blue"})", "true", "Ink Blue"},
  };
  EXPECT_EQ(Ask(R"({"id": 80001, "uuid": "g", "data": {}})"),
            R"({"uuid": "g", "success": true, "result": "Windows"})");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Data.toStdString());
    EXPECT_EQ(Ask(QStringLiteral(R"({"id": 80003, "uuid": "s", "data": %1})").arg(c.Data)),
              QStringLiteral(R"({"uuid": "s", "success": true, "result": %1})").arg(c.Result));
    EXPECT_EQ(Ask(R"({"id": 80001, "uuid": "g", "data": {}})"),
              QStringLiteral(R"({"uuid": "g", "success": true, "result": "%1"})").arg(c.Active));
  }
  // No message at any time, and the window is left alone.
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();

  // A name given as an array or an object ends the call without a reply or a change.
  for (const char* data : {R"({"name": ["Basalt"]})", R"({"name": {"a": "Basalt"}})"})
    EXPECT_EQ(Ask(QStringLiteral(R"({"id": 80003, "uuid": "s", "data": %1})").arg(data)),
              "0 replies");
  EXPECT_EQ(TStyleManager::ActiveStyleName(), "Ink Blue");
}

// In the designer preview every theme function shows its notice, replies nothing and changes
// nothing.
TEST_F(ThemesFunctionsTest, DesignerPreviewShowsTheNotice) {
  SetMode(Module, TMode::Designer);
  const char* requests[] = {
      R"({"id": 80001, "uuid": "u", "data": {}})",
      R"({"id": 80002, "uuid": "u", "data": {}})",
      R"({"id": 80003, "uuid": "u", "data": {"name": "Basalt"}})",
  };
  for (const char* request : requests) EXPECT_EQ(Ask(request), "0 replies");
  ASSERT_EQ(Dialogs.Shown.size(), 3u);
  EXPECT_EQ(Dialogs.Shown[0].Text, "Calls to kvo.themes.getTheme() works only at runtime.");
  EXPECT_EQ(Dialogs.Shown[1].Text, "Calls to kvo.themes.getThemes() works only at runtime.");
  EXPECT_EQ(Dialogs.Shown[2].Text, "Calls to kvo.themes.setTheme() works only at runtime.");
  EXPECT_EQ(TStyleManager::ActiveStyleName(), "Windows");
}

}  // namespace
