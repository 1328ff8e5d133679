// The designer's AI tool objects: what they are made with, when they count as running, the
// settings an options save hands them, and a conversation as the chat dock holds it.
#include "ai/tools/AITools.h"

#include <gtest/gtest.h>

#include "ai/FakeHttpServer.h"

namespace Lumetra::Ai {
namespace {

using Tests::TFakeHttpScript;
using Tests::TFakeHttpServer;

// A single write, sent at once, holding the whole event stream.
TFakeHttpScript SseScript(QByteArray Events) {
  TFakeHttpScript script;
  script.Headers = {{"Content-Type", "text/event-stream"}};
  script.Writes = {{std::move(Events), 0}};
  return script;
}

// A minimal stream chunk that carries only the first choice's new text.
QByteArray OpenAIPiece(const QByteArray& Content) {
  return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + Content + "\"}}]}\n\n";
}

// One line of the NDJSON chat stream. The last line sets done to true with a stop reason.
QByteArray OllamaLine(const QByteArray& Content, bool Done) {
  return "{\"model\":\"gemma3\",\"created_at\":\"2025-01-01T00:00:00.000000Z\",\"message\":{"
         "\"role\":\"assistant\",\"content\":\"" +
         Content + "\"},\"done\":" + (Done ? "true,\"done_reason\":\"stop\"" : "false") + "}\n";
}

// Both chat and code requests of TOllamaAITools are made with the given address and no headers, as
// separate objects, and the history trims itself at 50 messages. TOpenAITools starts with its
// cancel and running flags off and the service's own address.
TEST(AITools, BothToolObjectsStartIdleWithTheirDefaults) {
  const TOllamaAITools ollama(QStringLiteral("http://127.0.0.1:11434/api/"));
  for (const auto* request : {ollama.ChatRequest.get(), ollama.CodeRequest.get()}) {
    EXPECT_EQ(request->ApiUrl(), QStringLiteral("http://127.0.0.1:11434/api/"));
    EXPECT_TRUE(request->CustomHeaders().empty());
    EXPECT_FALSE(request->IsRunning());
  }
  EXPECT_NE(ollama.ChatRequest.get(), ollama.CodeRequest.get());
  EXPECT_TRUE(ollama.ChatHistory->AutoTrim());
  EXPECT_EQ(ollama.ChatHistory->MaxMessages(), 50);
  EXPECT_TRUE(ollama.ChatHistory->GetMessages().empty());
  EXPECT_FALSE(ollama.IsRunning());

  const TOpenAITools openAI(QStringLiteral("sk-a"));
  EXPECT_FALSE(openAI.CancelChat);
  EXPECT_FALSE(openAI.ChatIsRunning);
  EXPECT_FALSE(openAI.CancelCode);
  EXPECT_FALSE(openAI.CodeIsRunning);
  EXPECT_NE(openAI.ChatRequest.get(), openAI.CodeRequest.get());
  EXPECT_EQ(openAI.ChatRequest->BaseUrl(), QUrl("https://api.openai.com/v1/"));
  EXPECT_TRUE(openAI.ChatHistory->AutoTrim());
  EXPECT_TRUE(openAI.ChatHistory->Messages().isEmpty());
  EXPECT_FALSE(openAI.IsRunning());
}

// IsRunning is true when either dock's flag is set, as the four cases check.
TEST(AITools, TheOpenAIToolRunsWhileEitherDockSaysSo) {
  TOpenAITools tools(QStringLiteral("sk-a"));
  const struct {
    bool Chat, Code, Running;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (const auto& c : cases) {
    tools.ChatIsRunning = c.Chat;
    tools.CodeIsRunning = c.Code;
    EXPECT_EQ(tools.IsRunning(), c.Running) << c.Chat << c.Code;
  }
}

TEST(AITools, AnOllamaCodeRequestAloneKeepsTheToolsRunning) {
  TFakeHttpServer server;
  TFakeHttpScript script;
  script.Headers = {{"Content-Type", "application/x-ndjson"}};
  script.Writes = {{OllamaLine("x", false), 0}, {OllamaLine("", true), 30}};
  server.AddScript(script);
  Shared::TProgramConfig config;
  config.OllamaAIToolConfig->ApiUrl = server.Url("/api/");
  // CreateAITools fills the globals OllamaAITools and OpenAITools. Only the address for
  // TOllamaAITools is changed, so that it reaches the fake server.
  CreateAITools(config);
  ASSERT_TRUE(OllamaAITools && OpenAITools);
  EXPECT_FALSE(AIToolsRunning());
  // openAIRunning starts true, so the false read during the call shows it was really set.
  bool ollamaRunning = false, openAIRunning = true, toolsRunning = false;
  OllamaAITools->CodeRequest->Run(
      [](Ollama::TChatParams& Params) {
        Params.Stream = true;
        Params.Model = QStringLiteral("gemma3");
      },
      [&](const Ollama::TChatResponseResult& Result, bool&) {
        // The values are read while the first line is handled, when the code request is running;
        // the final Done result is skipped.
        if (Result.Done) return;
        ollamaRunning = OllamaAITools->IsRunning();
        openAIRunning = OpenAITools->IsRunning();
        toolsRunning = AIToolsRunning();
      },
      {});
  EXPECT_TRUE(ollamaRunning);
  EXPECT_FALSE(openAIRunning);
  EXPECT_TRUE(toolsRunning);
  // Once Run returns, nothing is running.
  EXPECT_FALSE(AIToolsRunning());
  // FreeAITools leaves both globals null, and with no tools AIToolsRunning is false.
  FreeAITools();
  EXPECT_EQ(OllamaAITools, nullptr);
  EXPECT_EQ(OpenAITools, nullptr);
  EXPECT_FALSE(AIToolsRunning());
}

TEST(AITools, ASavedConfigurationReachesBothRequestsAndBothClients) {
  TFakeHttpServer server;
  server.AddScript(SseScript("data: [DONE]\n\n"));
  Shared::TProgramConfig config;
  config.OllamaAIToolConfig->ApiUrl = QStringLiteral("http://127.0.0.1:11434/api");
  config.OpenAIToolConfig->ApiKey = QStringLiteral("sk-old");
  CreateAITools(config);
  // Made with the address as stored; the slash comes with the next save.
  EXPECT_EQ(OllamaAITools->ChatRequest->ApiUrl(), QStringLiteral("http://127.0.0.1:11434/api"));

  config.OllamaAIToolConfig->ApiUrl = QStringLiteral("http://192.0.2.7:11434/api");
  config.OpenAIToolConfig->ApiKey = QStringLiteral("sk-new");
  // A save gives both requests of OllamaAITools the new address with a trailing slash, and both
  // OpenAI clients the new key.
  ApplyAIToolsConfig(config);
  EXPECT_EQ(OllamaAITools->ChatRequest->ApiUrl(), QStringLiteral("http://192.0.2.7:11434/api/"));
  EXPECT_EQ(OllamaAITools->CodeRequest->ApiUrl(), QStringLiteral("http://192.0.2.7:11434/api/"));
  // Both clients are sent to the fake server, so each call's Authorization header shows the key
  // that client holds.
  for (auto* client : {OpenAITools->ChatRequest.get(), OpenAITools->CodeRequest.get()}) {
    client->SetBaseUrl(QUrl(server.Url("/v1/")));
    client->CreateChatStream([](OpenAI::TOpenAIChatParams& Params) { Params.Model = "m"; }, {});
  }
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[0].Header("Authorization"), "Bearer sk-new");
  EXPECT_EQ(server.Requests()[1].Header("Authorization"), "Bearer sk-new");
  FreeAITools();
  ApplyAIToolsConfig(config);  // nothing to tell
}

TEST(AITools, TheOpenAIConversationKeepsNonAsciiPromptsAndTheAnswers) {
  // The chat dock's way: the question into the history, the history as the messages, the whole
  // answer into the history at the end.
  TFakeHttpServer server;
  // The JSON escapes decode to "Grüß ", so the whole answer is "Grüß dich".
  server.AddScript(
      SseScript(OpenAIPiece("Gr\\u00fc\\u00df ") + OpenAIPiece("dich") + "data: [DONE]\n\n"));
  TOpenAITools tools(QStringLiteral("sk-a"));
  tools.ChatRequest->SetBaseUrl(QUrl(server.Url("/v1/")));
  // Runs one question the way the chat dock does. The question goes into the history inside the
  // params callback, so the messages sent include it.
  auto ask = [&](const QString& Question) {
    QString answer;
    tools.ChatRequest->CreateChatStream(
        [&](OpenAI::TOpenAIChatParams& Params) {
          Params.Model = QStringLiteral("gpt-5-nano");
          tools.ChatHistory->Add(OpenAI::UserMessage(Question));
          Params.Messages = tools.ChatHistory->Messages();
        },
        [&](const OpenAI::TOpenAIChatChunk* Piece, bool Done, bool& Cancel) {
          // The cancel flag is read on every callback.
          Cancel = tools.CancelChat;
          if (Piece) answer += Piece->Content;
          // Only the answer of a finished stream is added, as a single assistant message.
          if (Done) tools.ChatHistory->Add(OpenAI::AssistantRole, answer);
        });
  };
  ask(QStringLiteral("Grüße, 你好"));
  ask(QStringLiteral("Noch einmal?"));
  ASSERT_EQ(server.Requests().size(), 2u);
  // The second request holds the first question, its assembled answer and the second question,
  // with the non-ASCII text as raw UTF-8.
  EXPECT_EQ(server.Requests()[1].Body,
            QStringLiteral("{\"model\":\"gpt-5-nano\",\"messages\":["
                           "{\"role\":\"user\",\"content\":\"Grüße, 你好\"},"
                           "{\"role\":\"assistant\",\"content\":\"Grüß dich\"},"
                           "{\"role\":\"user\",\"content\":\"Noch einmal?\"}],\"stream\":true}")
                .toUtf8());
}

TEST(AITools, AnOllamaPromptKeepsItsNonAsciiText) {
  TFakeHttpServer server;
  TFakeHttpScript script;
  script.Headers = {{"Content-Type", "application/x-ndjson"}};
  script.Writes = {{OllamaLine("ok", true), 0}};
  server.AddScript(script);
  // The tools are made with the server's address, and the chat request below posts to its "chat"
  // path.
  TOllamaAITools tools(server.Url("/api/"));
  // Both later arguments are empty; only the request that is sent matters here.
  tools.ChatRequest->Run(
      [](Ollama::TChatParams& Params) {
        Params.Stream = true;
        Params.Model = QStringLiteral("gemma3");
        Ollama::TChatMessage message;
        message.Role = Ollama::cmrUser;
        message.Content = QStringLiteral("Grüße, 你好");
        Params.AppendMessage(message);
      },
      {}, {});
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Target, "/api/chat");
  // The body holds the prompt as its UTF-8 bytes, not escaped.
  EXPECT_TRUE(server.Requests()[0].Body.contains(QStringLiteral("Grüße, 你好").toUtf8()));
}

}  // namespace
}  // namespace Lumetra::Ai
