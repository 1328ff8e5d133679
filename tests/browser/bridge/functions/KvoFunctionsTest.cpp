// hello and isRuntime, the functions directly on window.kvo, through the real dispatcher with
// a window host: their exact replies in both modes, no notice, and the window left alone.
#include "../BridgeTestBench.h"

using Lumetra::Tests::TBridgeTest;
using Lumetra::Tests::TMode;

namespace {

using KvoFunctionsTest = TBridgeTest;

TEST_F(KvoFunctionsTest, HelloAndIsRuntimeAnswerInBothModesWithoutTouchingTheWindow) {
  struct TCase {
    TMode Mode;
    QString Request;
    QString Reply;
  };
  const TCase cases[] = {
      {TMode::Runtime, R"({"id": 10001, "uuid": "h1", "data": {}})",
       R"({"uuid": "h1", "success": true, "result": "2026.10"})"},
      {TMode::Designer, R"({"id": "10001", "uuid": "h2", "data": {"x": null}})",
       R"({"uuid": "h2", "success": true, "result": "2026.10"})"},
      {TMode::Runtime, R"({"id": 10002, "uuid": "r1", "data": {}})",
       R"({"uuid": "r1", "success": true, "result": true})"},
      {TMode::Designer, R"({"id": 10002, "uuid": "r2", "data": {}})",
       R"({"uuid": "r2", "success": true, "result": false})"},
      // A uuid the page chose badly still gives a reply that parses.
      {TMode::Runtime, R"({"id": 10002, "uuid": "a\"b", "data": {}})",
       R"({"uuid": "a\"b", "success": true, "result": true})"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Request.toStdString());
    SetMode(Module, c.Mode);
    Posted.clear();
    Send(c.Request);
    ASSERT_EQ(Posted.size(), 1u);
    EXPECT_EQ(Posted[0].toUtf8(), c.Reply.toUtf8());
  }
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
}

}  // namespace
