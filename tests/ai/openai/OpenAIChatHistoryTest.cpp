// The OpenAI conversation: trimming by the limit, and both sides of the conversation kept.
#include "ai/openai/OpenAIChatHistory.h"

#include <gtest/gtest.h>

namespace Lumetra::Ai::OpenAI {
namespace {

// Each message's text is the history's count before it is added. The helper returns the last value
// from Add, the number of messages kept after that call.
int AddNumbered(TOpenAIChatHistory& History, int Count) {
  int kept = 0;
  for (int i = 0; i < Count; ++i) kept = History.Add(UserRole, QString::number(History.Count()));
  return kept;
}

// Adding the 51st message passes the default limit of 50. Half the limit, 25 oldest messages ("0"
// to "24"), is dropped, leaving 26 that start at "25".
TEST(OpenAIChatHistory, TrimsTheOldestHalfOfTheLimitWhenTheLimitIsPassed) {
  TOpenAIChatHistory history;
  EXPECT_TRUE(history.AutoTrim());
  EXPECT_EQ(history.MaxMessages(), 50);
  EXPECT_EQ(AddNumbered(history, 50), 50);
  EXPECT_EQ(history.Add(UserRole, QStringLiteral("51st")), 26);
  EXPECT_EQ(history.Messages().first().Content, QStringLiteral("25"));
  EXPECT_EQ(history.Messages().last().Content, QStringLiteral("51st"));
}

// Trimming needs AutoTrim on and a limit of at least 2. Otherwise all 60 messages stay, whatever
// the limit.
TEST(OpenAIChatHistory, NeverTrimsWithoutAutoTrimOrBelowALimitOfTwo) {
  struct {
    bool AutoTrim;
    int MaxMessages;
  } const cases[] = {{false, 50}, {false, 2}, {true, 1}, {true, 0}, {true, -4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.AutoTrim << " " << c.MaxMessages);
    TOpenAIChatHistory history(c.AutoTrim, c.MaxMessages);
    EXPECT_EQ(AddNumbered(history, 60), 60);
  }
}

// Add takes either a prepared message or a role and text. Both sides are kept in the order added,
// and Clear empties the list.
TEST(OpenAIChatHistory, KeepsQuestionsAndAnswersInOrderUntilCleared) {
  TOpenAIChatHistory history;
  history.Add(UserMessage(QStringLiteral("Wie heißt du?")));
  history.Add(AssistantRole, QStringLiteral("Ich heiße Lumi."));
  history.Add(UserRole, QStringLiteral("Und dann?"));
  const TOpenAIChatMessages expected = {{UserRole, QStringLiteral("Wie heißt du?")},
                                        {AssistantRole, QStringLiteral("Ich heiße Lumi.")},
                                        {UserRole, QStringLiteral("Und dann?")}};
  EXPECT_EQ(history.Messages(), expected);
  history.Clear();
  EXPECT_TRUE(history.Messages().isEmpty());
}

}  // namespace
}  // namespace Lumetra::Ai::OpenAI
