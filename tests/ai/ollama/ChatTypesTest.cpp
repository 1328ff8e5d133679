// The request body's exact text, the message and tool objects, the roles and the Base64 form
// of attached images.
#include "ai/ollama/ChatTypes.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "ai/ollama/Base64Utils.h"
#include "ai/ollama/OllamaError.h"
#include "shared/StreamError.h"

namespace Lumetra::Ai::Ollama {
namespace {

const QString GoldenBody = QStringLiteral(
    R"({"model":"gemma3","think":false,"stream":true,"keep_alive":"5m","options":{"mirostat":0,"mirostat_eta":0.100000001490116,"mirostat_tau":5,"num_ctx":2048,"repeat_last_n":64,"repeat_penalty":1.10000002384186,"temperature":0.800000011920929,"seed":42,"tfs_z":1,"num_predict":2048,"top_k":40,"top_p":0.899999976158142,"min_p":0},"messages":[{"role":"user","content":"Hi"}]})");

TChatMessage Message(TChatMessageRole Role, const QString& Content) {
  TChatMessage message;
  message.Role = Role;
  message.Content = Content;
  return message;
}

// DefaultChatParams carries zeroed options (see the next test), so the options from
// DefaultOptionsParam are copied in to reach the values in GoldenBody.
TChatParams Defaults() {
  TChatParams params = DefaultChatParams;
  params.Options = DefaultOptionsParam;
  return params;
}

// Writes into the system temp folder, replacing any earlier file of that name. A failed open is
// only an EXPECT, so the path is still returned. QFile closes on destruction, so the bytes are on
// disk before the caller reads them.
QString WriteFile(const QString& Name, const QByteArray& Bytes) {
  const QString path = QDir::temp().filePath(Name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Bytes);
  return path;
}

// The defaults alone must reproduce the service's request body exactly, with Stream turned on and
// one user message. The long option decimals are single-precision values printed at double
// precision.
TEST(ChatParams, TheDefaultsWithOneUserMessageGiveTheServicesBodyByteForByte) {
  TChatParams params = Defaults();
  params.Stream = true;
  params.AppendMessage(Message(cmrUser, QStringLiteral("Hi")));
  EXPECT_EQ(params.ToString(), GoldenBody);
}

// NumPredict is 128 here, yet GoldenBody shows num_predict 2048. The cases below pin that the
// body's num_predict follows NumCtx rather than NumPredict.
TEST(ChatParams, DefaultChatParamsCarryZeroOptions) {
  const TChatParams& params = DefaultChatParams;
  EXPECT_EQ(params.Model, QStringLiteral("gemma3"));
  EXPECT_EQ(params.KeepAlive, QStringLiteral("5m"));
  EXPECT_FALSE(params.Stream);
  EXPECT_EQ(params.Options.NumCtx, 0);
  EXPECT_EQ(params.Options.Temperature, 0.0f);
  EXPECT_EQ(DefaultOptionsParam.NumPredict, 128);
}

TEST(ChatParams, OptionalMembersComeAndGoAsTheirFieldsAreSet) {
  // Text is taken by value so replace can change the copy and return it. QString::replace swaps
  // every occurrence, not just the first.
  const auto replaced = [](QString Text, const QString& From, const QString& To) {
    return Text.replace(From, To);
  };
  // Each case makes one change after the same setup used for GoldenBody. Its expected body is
  // GoldenBody with only the affected text substituted, so any other drift in the output also
  // fails.
  const struct {
    const char* Name;
    std::function<void(TChatParams&)> Change;
    QString Body;
  } cases[] = {
      {"empty keep_alive", [](TChatParams& p) { p.KeepAlive.clear(); },
       replaced(GoldenBody, QStringLiteral(R"("keep_alive":"5m",)"), QString())},
      {"stop strings",
       [](TChatParams& p) {
         // The stop array is inserted right after seed, and the '/' inside a string is written as
         // "\/".
         p.Options.Stop = {QStringLiteral("a/b"), QStringLiteral("c")};
       },
       replaced(GoldenBody, QStringLiteral(R"("seed":42,)"),
                QStringLiteral(R"("seed":42,"stop":["a\/b","c"],)"))},
      {"no messages", [](TChatParams& p) { p.Clear(); },
       replaced(GoldenBody, QStringLiteral(R"([{"role":"user","content":"Hi"}])"),
                QStringLiteral("[]"))},
      {"NumPredict alone", [](TChatParams& p) { p.Options.NumPredict = 7; }, GoldenBody},
      {"NumCtx", [](TChatParams& p) { p.Options.NumCtx = 4096; },
       replaced(replaced(GoldenBody, QStringLiteral(R"("num_ctx":2048)"),
                         QStringLiteral(R"("num_ctx":4096)")),
                QStringLiteral(R"("num_predict":2048)"), QStringLiteral(R"("num_predict":4096)"))},
      {"think and model",
       [](TChatParams& p) {
         // Think flips the boolean in place, and the model name keeps its ':' unescaped.
         p.Think = true;
         p.Model = QStringLiteral("llama3.2:1b");
       },
       replaced(replaced(GoldenBody, QStringLiteral(R"("think":false)"),
                         QStringLiteral(R"("think":true)")),
                QStringLiteral(R"("gemma3")"), QStringLiteral(R"("llama3.2:1b")"))},
      {"control characters and non-ASCII",
       [](TChatParams& p) {
         p.Messages[0].Content = QStringLiteral("a\u0001\"b\\ </x>\n\tGrüße 😀");
       },
       replaced(GoldenBody, QStringLiteral(R"("content":"Hi")"),
                QStringLiteral(R"("content":"a\u0001\"b\\ <\/x>\n\tGrüße 😀")"))},
      {"tool result",
       [](TChatParams& p) {
         // A tool message gains a tool_name member after content. The other roles shown here have
         // none.
         p.Messages[0].Role = cmrTool;
         p.Messages[0].ToolName = QStringLiteral("get");
       },
       replaced(GoldenBody, QStringLiteral(R"({"role":"user","content":"Hi"})"),
                QStringLiteral(R"({"role":"tool","content":"Hi","tool_name":"get"})"))},
  };
  // The loop does not stop at the first mismatch, so every case is checked and c.Name labels the
  // failing one.
  for (const auto& c : cases) {
    TChatParams params = Defaults();
    params.Stream = true;
    params.AppendMessage(Message(cmrUser, QStringLiteral("Hi")));
    // Change runs after the message is appended, so cases can edit Messages[0]. The "no messages"
    // case relies on Clear leaving an empty "[]" array.
    c.Change(params);
    EXPECT_EQ(params.ToString(), c.Body) << c.Name;
  }
}

// Clear empties only Messages, keeping Model and Tools. Tools are written after messages.
// SetMessages replaces the list with the given pair.
TEST(ChatParams, ClearKeepsModelAndToolsAndSetMessagesCopies) {
  TChatParams params = Defaults();
  params.Model = QStringLiteral("m");
  // A tool with name, description and no parameter groups still yields empty properties and
  // required members.
  params.Tools.push_back({QStringLiteral("t"), QStringLiteral("d"), {}});
  params.SetMessages(
      {Message(cmrUser, QStringLiteral("a")), Message(cmrAssistant, QStringLiteral("b"))});
  ASSERT_EQ(params.Messages.size(), 2u);
  params.Clear();
  EXPECT_TRUE(params.Messages.empty());
  EXPECT_EQ(params.Model, QStringLiteral("m"));
  ASSERT_EQ(params.Tools.size(), 1u);
  // Only the tail is compared, since the head matches GoldenBody apart from the model.
  EXPECT_TRUE(params.ToString().endsWith(QStringLiteral(
      R"("messages":[],"tools":[{"type":"function","function":{"name":"t","description":"d","parameters":{"type":"object","properties":{},"required":[]}}}]})")));
}

// Parameters is a list of groups. Every entry of every group lands in one properties object in
// order, and "enum" appears only when the value list is non-empty. Required collects the names
// flagged true, here color and then target, skipping note.
TEST(ChatTool, ParameterGroupsMergeIntoOnePropertiesObject) {
  TChatTool tool;
  tool.Name = QStringLiteral("set_color");
  tool.Description = QStringLiteral("Sets a colour");
  tool.Parameters = {
      {{{QStringLiteral("color"),
         QStringLiteral("The colour"),
         true,
         {QStringLiteral("red"), QStringLiteral("blue")}}}},
      {{{QStringLiteral("note"), QStringLiteral("Free text"), false, {}},
        {QStringLiteral("target"), QStringLiteral("Where"), true, {}}}},
  };
  EXPECT_EQ(
      tool.ToJSON(),
      QStringLiteral(
          R"({"type":"function","function":{"name":"set_color","description":"Sets a colour","parameters":{"type":"object","properties":{"color":{"type":"string","description":"The colour","enum":["red","blue"]},"note":{"type":"string","description":"Free text"},"target":{"type":"string","description":"Where"}},"required":["color","target"]}}})"));
}

// Lookup is exact and case-sensitive. "Assistant", "USER", a leading space and the empty text all
// throw TOllamaError naming the text. An out-of-range enum value throws a message without it.
TEST(ChatMessageRole, TextsAndTheirExactLookup) {
  const struct {
    TChatMessageRole Role;
    const char* Text;
  } roles[] = {
      {cmrSystem, "system"}, {cmrUser, "user"}, {cmrAssistant, "assistant"}, {cmrTool, "tool"}};
  for (const auto& r : roles) {
    EXPECT_EQ(ChatMessageRoleToString(r.Role), QString::fromLatin1(r.Text));
    EXPECT_EQ(StringToChatMessageRole(QString::fromLatin1(r.Text)), r.Role);
  }
  for (const char* text : {"Assistant", "USER", " user", ""}) {
    try {
      StringToChatMessageRole(QString::fromLatin1(text));
      // Reached only when no exception was thrown.
      ADD_FAILURE() << text;
    } catch (const TOllamaError& error) {
      EXPECT_EQ(error.Message(),
                QStringLiteral("Unknow chat message role: %1").arg(QString::fromLatin1(text)));
    }
  }
  try {
    ChatMessageRoleToString(static_cast<TChatMessageRole>(9));
    ADD_FAILURE();
  } catch (const TOllamaError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Unknow chat message role"));
  }
}

// Each 3 input bytes give 4 Base64 characters, with a CR LF after every 76. Thus 57 bytes make
// exactly 76 characters plus a closing CR LF, and 100 bytes make 136 = 76 + 60 with no closing
// break. 114 bytes make 152 = 2 × 76 plus CR LF, and 0 bytes make an empty text.
TEST(ChatMessage, AnImageIsSentAsItsBase64TextInLinesOf76) {
  const struct {
    int Size;
    QStringList Lines;  // the text between CR LFs; a final empty entry: a CR LF at the end
  } cases[] = {
      {0, {QString()}},
      {57, {QString(76, u'x'), QString()}},
      {100, {QString(76, u'x'), QString(60, u'x')}},
      {114, {QString(76, u'x'), QString(76, u'x'), QString()}},
  };
  for (const auto& c : cases) {
    QByteArray bytes;
    // The byte values wrap through char and are arbitrary; only their count decides the line
    // layout.
    for (int i = 0; i < c.Size; ++i) bytes += char(i * 7 + 3);
    const QString path = WriteFile(QStringLiteral("image%1.png").arg(c.Size), bytes);
    const TBase64Data data = FileToBase64Data(path);
    EXPECT_EQ(data.ContentType, QStringLiteral("image/png"));
    const QStringList lines = data.ToString().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), c.Lines.size()) << c.Size;
    for (qsizetype i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].size(), c.Lines[i].size()) << c.Size;
    // The decoder skips the CR LF breaks, so the text must round-trip to the original bytes.
    EXPECT_EQ(QByteArray::fromBase64(data.Data.toLatin1()), bytes);

    TChatMessage message = Message(cmrUser, QStringLiteral("see"));
    message.AddImage(path);
    // Inside the message JSON the Base64 text is escaped like any string: '/' becomes "\/" and
    // each CR LF becomes the two escapes "\r\n".
    QString escaped = data.Data;
    escaped.replace(QStringLiteral("/"), QStringLiteral("\\/"))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
    EXPECT_EQ(message.ToString(),
              QStringLiteral(R"({"role":"user","content":"see","images":["%1"]})").arg(escaped));
  }
}

// AddImage checks that the file exists when it is added and, on failure, leaves Images unchanged.
// ToString checks again and throws if a listed file has since gone.
TEST(ChatMessage, MissingImageFilesAreRefusedWithTheirTexts) {
  TChatMessage message = Message(cmrUser, QStringLiteral("x"));
  const QString missing = QDir::temp().filePath(QStringLiteral("missing.png"));
  try {
    message.AddImage(missing);
    ADD_FAILURE();
  } catch (const TOllamaError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Missing file name: %1").arg(missing));
  }
  EXPECT_TRUE(message.Images.isEmpty());

  const QString present = WriteFile(QStringLiteral("present.png"), "abc");
  message.AddImage(present);
  // Removing the file after a successful AddImage is what makes the later ToString throw.
  QFile::remove(present);
  try {
    message.ToString();
    ADD_FAILURE();
  } catch (const TOllamaError& error) {
    EXPECT_EQ(error.Message(),
              QStringLiteral("The chat message images is set but some file do not exist."));
  }
  // With the images cleared, the "images" member disappears from the message.
  message.ClearImages();
  EXPECT_EQ(message.ToString(), QStringLiteral(R"({"role":"user","content":"x"})"));

  const QString folder = QDir::temp().filePath(QStringLiteral("folder.png"));
  // A directory named like an image passes an existence check but cannot be read as a file, so
  // FileToBase64Data throws TStreamError.
  QDir().mkpath(folder);
  EXPECT_THROW(FileToBase64Data(folder), Shared::TStreamError);
}

}  // namespace
}  // namespace Lumetra::Ai::Ollama
