// hello and isRuntime, the functions directly on window.kvo, through the real dispatcher with
// a window host: their exact replies in both modes, no notice, and the window left alone.
#include "../BridgeTestBench.h"

using Lumetra::Tests::TBridgeTest;
using Lumetra::Tests::TMode;

namespace {

using KvoFunctionsTest = TBridgeTest;

TEST_F(KvoFunctionsTest, TopLevelFunctionsReplyInBothModes) {
  struct TCase {
    TMode Mode;
    QString Request;
    QString Reply;
  };
  const TCase cases[] = {
      {TMode::Runtime, R"({"id": 10001, "uuid": "a1", "data": {}})",
       R"({"uuid": "a1", "success": true, "result": "2026.10"})"},
      {TMode::Designer, R"({"id": 10001, "uuid": "a1", "data": {}})",
       R"({"uuid": "a1", "success": true, "result": "2026.10"})"},
      {TMode::Runtime, R"({"id": "10002", "uuid": "a1", "data": {}})",
       R"({"uuid": "a1", "success": true, "result": true})"},
      {TMode::Runtime, R"({"id": 10002, "uuid": "a1", "data": {}})",
       R"({"uuid": "a1", "success": true, "result": true})"},
      {TMode::Designer, R"({"id": "10002", "uuid": "a1", "data": {}})",
       R"({"uuid": "a1", "success": true, "result": false})"},
      {TMode::Designer, R"({"id": 10002, "uuid": "a1", "data": {}})",
       R"({"uuid": "a1", "success": true, "result": false})"},
      // Members hello does not read change nothing; the uuid comes back as it was sent.
      {TMode::Runtime,
       R"({"data": {"x": [1]}, "uuid": "0f8c2a1e-3b4d-4a5e-9c7b-1d2e3f405162", "id": 10001})",
       R"({"uuid": "0f8c2a1e-3b4d-4a5e-9c7b-1d2e3f405162", "success": true, "result": "2026.10"})"},
      // A uuid the page chose badly still gives a reply that parses.
      {TMode::Runtime, R"({"id": 10002, "uuid": "a\"b", "data": {"x": null}})",
       R"({"uuid": "a\"b", "success": true, "result": true})"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Request.toStdString());
    SetMode(Module, c.Mode);
    Posted.clear();
    Send(c.Request);
    ASSERT_EQ(Posted.size(), 1u);
    EXPECT_EQ(Posted[0], c.Reply);
  }
  EXPECT_TRUE(Dialogs.Shown.empty());
  // Neither function acts on the window.
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
}

}  // namespace
