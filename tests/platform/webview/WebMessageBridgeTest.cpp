// The host's end of the page messaging, fed as the relay writes to it: the form of what a page
// posts, the batches of replies, and the document they go to.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "platform/webview/WebMessageBridge.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"

namespace Lumetra::Platform {
namespace {

using Tests::WaitUntil;

using TPostedList = std::vector<std::pair<bool, QString>>;

std::optional<TPostedList> Read(const QString& Items) {
  const std::optional<std::vector<TWebMessageBridge::TPosted>> posted =
      TWebMessageBridge::ReadPosted(Items);
  if (!posted) return std::nullopt;
  TPostedList list;
  for (const TWebMessageBridge::TPosted& message : *posted)
    list.emplace_back(message.IsString, message.Text);
  return list;
}

TEST(WebMessageBridgeTest, ReadsWhatThePagePostsAndNothingOfAnotherForm) {
  const QString astral = QStringLiteral("a\U0001F600b");  // four UTF-16 units
  const struct {
    QString Items;
    std::optional<TPostedList> Expected;
  } cases[] = {
      {QStringLiteral("s5:hello"), TPostedList{{true, QStringLiteral("hello")}}},
      {QStringLiteral("j7:{\"a\":1}s0:j4:null"),
       TPostedList{{false, QStringLiteral("{\"a\":1}")}, {true, QString()}, {false, "null"}}},
      // The text is taken by its length, whatever it holds.
      {QStringLiteral("s6:j1:x\n:"), TPostedList{{true, QStringLiteral("j1:x\n:")}}},
      {QStringLiteral("s4:") + astral, TPostedList{{true, astral}}},
      {QStringLiteral("s10:0123456789"), TPostedList{{true, QStringLiteral("0123456789")}}},
      // Nothing, an unknown kind, a missing or bad length, a text shorter than its length,
      // trailing bytes: the whole batch is dropped.
      {QString(), std::nullopt},
      {QStringLiteral("x1:a"), std::nullopt},
      {QStringLiteral("s5hello"), std::nullopt},
      {QStringLiteral("s:"), std::nullopt},
      {QStringLiteral("s-1:"), std::nullopt},
      {QStringLiteral("s+1:a"), std::nullopt},
      {QStringLiteral("s01:a"), std::nullopt},
      {QStringLiteral("s 1:a"), std::nullopt},
      {QStringLiteral("s\u0661:a"), std::nullopt},  // a digit of another script
      {QStringLiteral("s6:hello"), std::nullopt},
      {QStringLiteral("s99999999999:a"), std::nullopt},
      {QStringLiteral("s4294967297:a"), std::nullopt},
      {QStringLiteral("s1:ab"), std::nullopt},
      {QStringLiteral("s1:as"), std::nullopt},
      {QStringLiteral("j7"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Items.toStdString());
    EXPECT_EQ(Read(c.Items), c.Expected);
  }
}

// A bridge fed as its relay feeds it, recording what it hands on and what it sends.
class WebMessageBridgeHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bridge = new TWebMessageBridge;
    QObject::connect(Bridge, &TWebMessageBridge::message,
                     [this](const QString& Items, const QString& Document) {
                       Sent.emplace_back(Items, Document);
                     });
    Bridge->OnMessage = [this](const TWebMessage& Message) {
      Received.push_back(Message);
      if (OnMessage) OnMessage(Message);
    };
  }
  void TearDown() override { delete Bridge; }

  void Greet(const QString& Document, const QString& Address = AppPage) {
    Bridge->setInbox(QStringLiteral("h") + Document + QLatin1Char('\n') + Address + '\n');
  }
  void PostFromPage(const QString& Document, const QString& Items,
                    const QString& Address = AppPage) {
    Bridge->setInbox(QStringLiteral("m") + Document + QLatin1Char('\n') + Address + '\n' + Items);
  }

  static inline const QString AppPage = QStringLiteral("kvo-app://app/index.html");
  TWebMessageBridge* Bridge = nullptr;
  std::vector<TWebMessage> Received;
  std::vector<std::pair<QString, QString>> Sent;
  std::function<void(const TWebMessage&)> OnMessage;
};

TEST_F(WebMessageBridgeHostTest, EachMessageOfABatchIsHandedOnFromTheEventLoopInOrder) {
  Greet(QStringLiteral("d1"));
  PostFromPage(QStringLiteral("d1"), QStringLiteral("s2:a\nj7:{\"n\":1}"));
  EXPECT_TRUE(Received.empty());
  ASSERT_TRUE(WaitUntil([&] { return Received.size() == 2; }));
  EXPECT_EQ(Received[0].WebMessageAsString, QStringLiteral("a\n"));
  EXPECT_EQ(Received[0].WebMessageAsJson, QStringLiteral("\"a\\n\""));
  EXPECT_FALSE(Received[1].WebMessageAsString.has_value());
  EXPECT_EQ(Received[1].WebMessageAsJson, QStringLiteral("{\"n\":1}"));
  for (const TWebMessage& message : Received) {
    EXPECT_EQ(message.Document, QStringLiteral("d1"));
    EXPECT_EQ(message.Source, QStringLiteral("file:///index.html"));
    EXPECT_TRUE(message.FromAppFiles);
  }
  // A batch of another form hands on nothing, not even its well-formed start.
  PostFromPage(QStringLiteral("d1"), QStringLiteral("s1:aq"));
  QCoreApplication::processEvents();
  EXPECT_EQ(Received.size(), 2u);
}

TEST_F(WebMessageBridgeHostTest, RepliesToABatchGoTogetherAfterItsLastMessage) {
  Greet(QStringLiteral("d1"));
  OnMessage = [this](const TWebMessage& Message) {
    Bridge->Post(Message.WebMessageAsJson, Message.Document);
  };
  PostFromPage(QStringLiteral("d1"), QStringLiteral("s1:as2:bcj1:7"));
  ASSERT_TRUE(WaitUntil([&] { return !Sent.empty(); }));
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].first, QStringLiteral("3:\"a\"4:\"bc\"1:7"));
  EXPECT_EQ(Sent[0].second, QStringLiteral("d1"));

  // What the host sends on its own, with no message of the page waiting, goes at once.
  Bridge->Post(QStringLiteral("{\"event\":1}"), QStringLiteral("d1"));
  ASSERT_EQ(Sent.size(), 2u);
  EXPECT_EQ(Sent[1].first, QStringLiteral("11:{\"event\":1}"));
}

TEST_F(WebMessageBridgeHostTest, RepliesGoWhileAHandlerWaitsInsideAnEarlierMessage) {
  Greet(QStringLiteral("d1"));
  bool secondAnswered = false;
  OnMessage = [&](const TWebMessage& Message) {
    if (Message.WebMessageAsString == QStringLiteral("first")) {
      // A modal dialog: the second message is handled and answered meanwhile.
      secondAnswered = WaitUntil([&] { return !Sent.empty(); });
      Bridge->Post(QStringLiteral("1"), Message.Document);
    } else {
      Bridge->Post(QStringLiteral("2"), Message.Document);
    }
  };
  PostFromPage(QStringLiteral("d1"), QStringLiteral("s5:firsts6:second"));
  ASSERT_TRUE(WaitUntil([&] { return Sent.size() == 2; }));
  EXPECT_TRUE(secondAnswered);
  EXPECT_EQ(Sent[0].first, QStringLiteral("1:2"));
  EXPECT_EQ(Sent[1].first, QStringLiteral("1:1"));
}

TEST_F(WebMessageBridgeHostTest, NothingGatheredForADocumentGoesToTheOneThatReplacedIt) {
  Greet(QStringLiteral("app"));
  OnMessage = [this](const TWebMessage& Message) {
    // Before the last message is handed on, the main frame shows another document: the reply
    // gathered for the first is not sent to it.
    if (Message.WebMessageAsString == QStringLiteral("last"))
      Greet(QStringLiteral("foreign"), QStringLiteral("http://127.0.0.1:8000/"));
    Bridge->Post(QStringLiteral("\"for the app\""), Message.Document);
  };
  PostFromPage(QStringLiteral("app"), QStringLiteral("s5:firsts4:last"));
  ASSERT_TRUE(WaitUntil([&] { return Received.size() == 2; }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(Sent.empty());
  // Nor is anything sent for a document that is no longer shown.
  Bridge->Post(QStringLiteral("1"), QStringLiteral("app"));
  EXPECT_TRUE(Sent.empty());
  Bridge->Post(QStringLiteral("2"), QStringLiteral("foreign"));
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0], std::make_pair(QStringLiteral("1:2"), QStringLiteral("foreign")));
}

TEST_F(WebMessageBridgeHostTest, AHandlerMayFreeTheBridge) {
  Greet(QStringLiteral("d1"));
  OnMessage = [this](const TWebMessage& Message) {
    Bridge->Post(QStringLiteral("1"), Message.Document);
    delete Bridge;
    Bridge = nullptr;
  };
  PostFromPage(QStringLiteral("d1"), QStringLiteral("s1:as1:b"));
  ASSERT_TRUE(WaitUntil([&] { return !Received.empty(); }));
  QCoreApplication::processEvents();
  // The second message went with the bridge; the reply gathered for the first was not sent.
  EXPECT_EQ(Received.size(), 1u);
  EXPECT_TRUE(Sent.empty());
}

}  // namespace
}  // namespace Lumetra::Platform
