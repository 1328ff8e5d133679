/*
 * Checks TChatHistory, which keeps a list of chat messages. AddMessage appends a message, trims
 * the oldest when the count passes the limit and auto-trim is on, and returns the new count.
 * SetMessages replaces the whole list without trimming, so an oversized list is trimmed only by
 * the next AddMessage. GetMessages returns copies prepared for sending while the stored messages
 * stay as they are.
 */
#include "ai/ollama/ChatHistory.h"

#include <gtest/gtest.h>

namespace Lumetra::Ai::Ollama {
namespace {

// Roles alternate (odd numbers are assistant), and the content is the number itself, so the oldest
// message left can be read from its Content.
TChatMessage Numbered(int Number) {
  TChatMessage message;
  message.Role = Number % 2 ? cmrAssistant : cmrUser;
  message.Content = QString::number(Number);
  return message;
}

TEST(ChatHistory, GrowingPastTheLimitDropsHalfTheLimitOfTheOldest) {
  const struct {
    bool AutoTrim;
    int Max;
    int Adds;
    int Count;
    int First;  // the number of the oldest message left
  } cases[] = {
      {true, 50, 50, 50, 1}, {true, 50, 51, 26, 26},   {true, 50, 52, 27, 26}, {true, 1, 30, 30, 1},
      {true, 0, 30, 30, 1},  {false, 50, 120, 120, 1}, {true, 3, 4, 3, 2},
  };
  for (const auto& c : cases) {
    TChatHistory history(c.AutoTrim, c.Max);
    int count = 0;
    for (int i = 1; i <= c.Adds; ++i) count = history.AddMessage(Numbered(i));
    EXPECT_EQ(count, c.Count) << c.Max << " " << c.Adds;
    const std::vector<TChatMessage> messages = history.GetMessages();
    ASSERT_EQ(int(messages.size()), c.Count);
    EXPECT_EQ(messages.front().Content, QString::number(c.First));
    EXPECT_EQ(messages.back().Content, QString::number(c.Adds));
  }
}

TEST(ChatHistory, SetMessagesDoesNotTrimUntilTheNextAdd) {
  TChatHistory history(true, 50);
  std::vector<TChatMessage> eighty;
  for (int i = 1; i <= 80; ++i) eighty.push_back(Numbered(i));
  history.SetMessages(eighty);
  EXPECT_EQ(history.GetMessages().size(), 80u);
  // 81 messages pass the limit of 50, so 25 are dropped, leaving 56 with message 26 as the oldest.
  EXPECT_EQ(history.AddMessage(Numbered(81)), 56);
  EXPECT_EQ(history.GetMessages().front().Content, QStringLiteral("26"));
  history.ClearMessages();
  EXPECT_TRUE(history.GetMessages().empty());
}

// GetMessages clears Images on every message but the last and clears ToolName on all of them,
// while the role stays as stored.
TEST(ChatHistory, MessagesForSendingCarryImagesOnTheLastOnlyAndNoToolName) {
  TChatHistory history(true, 50);
  TChatMessage first = Numbered(1);
  first.Images = {QStringLiteral("/a.png")};
  first.ToolName = QStringLiteral("tool");
  TChatMessage last = Numbered(2);
  last.Role = cmrTool;
  last.Images = {QStringLiteral("/b.png"), QStringLiteral("/c.png")};
  last.ToolName = QStringLiteral("tool");
  history.AddMessage(first);
  history.AddMessage(last);
  const std::vector<TChatMessage> messages = history.GetMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].Images.isEmpty());
  EXPECT_EQ(messages[1].Images, last.Images);
  EXPECT_EQ(messages[1].Role, cmrTool);
  for (const TChatMessage& message : messages) EXPECT_TRUE(message.ToolName.isEmpty());
  // The stored messages are unchanged.
  EXPECT_EQ(history.GetMessages()[1].Images.size(), 2u);
}

}  // namespace
}  // namespace Lumetra::Ai::Ollama
