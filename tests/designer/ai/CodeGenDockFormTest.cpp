// The code generation dock: the colours chosen from a prompt and the fences of a complete
// answer (tables over the pure rules), then the dock itself against scripted Ollama and OpenAI
// services on 127.0.0.1: a stream filling the editor while the dock runs, the second press
// that stops it, every failure's warning, the prompts that send nothing, and the prompt's
// characters as the service receives them.
#include <gtest/gtest.h>

#include <Qsci/qscilexer.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "ai/FakeHttpServer.h"
#include "ai/StreamAnswerLimit.h"
#include "ai/tools/AITools.h"
#include "designer/ai/AIDockSupport.h"
#include "designer/ai/AnswerPieces.h"
#include "designer/ai/FakeChatServices.h"
#include "designer/ai/GeneratedCodeFormat.h"
#include "designer/ai/ProgramAICodGenDockForm.h"
#include "designer/editor/CodeEditorForm.h"
#include "designer/editor/HighlightersModule.h"
#include "designer/editor/JavaScriptLexer.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "shared/ProgramConfig.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"

namespace Lumetra::Designer {
namespace {

using Ai::Tests::TFakeHttpScript;
using Ai::Tests::TFakeHttpServer;
using Lang = THighlighterLanguage;

// --- The pure rules ---

TEST(CodeGenerationFormat, TheLanguageOfAPromptIsItsLastKnownWord) {
  const struct {
    const char* Prompt;
    std::optional<Lang> Language;
  } cases[] = {
      {"I would like a JavaScript array", Lang::JavaScript},
      {"an HTML page with CSS", Lang::HTML},  // both named: the later row of the table wins
      {"a PHP script that writes JSON", Lang::JSON},
      {"some XML and some json", Lang::XML},
      {"a style sheet in css", Lang::CSS},
      {"a function in Python", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Prompt);
    EXPECT_EQ(LanguageFromPrompt(QString::fromUtf8(c.Prompt)), c.Language);
  }
}

TEST(CodeGenerationFormat, TheFirstKnownFenceOfTheTableDecides) {
  const struct {
    const char* Name;
    const char* Answer;
    const char* Text;
    std::optional<Lang> Language;
  } cases[] = {
      {"javascript fence", "```javascript\nconst a = 1;\n```", "\nconst a = 1;\n",
       Lang::JavaScript},
      {"css before html: the word html stays", "```css\na {}\n```\n```html\n<p></p>\n```",
       "\na {}\n\nhtml\n<p></p>\n", Lang::CSS},
      {"table order, not text order", "```xml\n<a/>\n```\n```php\necho 1;\n```",
       "xml\n<a/>\n\n\necho 1;\n", Lang::PHP},
      {"text around the fences stays", "Here:\n```json\n{}\n```\nDone.", "Here:\n\n{}\n\nDone.",
       Lang::JSON},
      {"an unknown word keeps its fences", "```js\nx();\n```", "```js\nx();\n```", std::nullopt},
      {"letter case counts", "```JavaScript\nx();\n```", "```JavaScript\nx();\n```", std::nullopt},
      {"no fence", "plain text", "plain text", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFormattedCode formatted = FormatGeneratedCode(QString::fromUtf8(c.Answer));
    EXPECT_EQ(formatted.Text, QString::fromUtf8(c.Text));
    EXPECT_EQ(formatted.Language, c.Language);
  }
}

// --- The dock against scripted services ---

// One chunk of an Ollama answer.
QByteArray OllamaChunk(const QString& Content, bool Done) {
  QJsonObject chunk{{"model", "codegen-test"},
                    {"created_at", "2025-01-01T00:00:00Z"},
                    {"message", QJsonObject{{"role", "assistant"}, {"content", Content}}},
                    {"done", Done}};
  if (Done) chunk.insert("done_reason", "stop");
  return QJsonDocument(chunk).toJson(QJsonDocument::Compact) + '\n';
}

// An Ollama answer: one write per piece, each `DelayMs` after the one before, then the final
// chunk after `FinalDelayMs`.
TFakeHttpScript OllamaStream(const QStringList& Pieces, int DelayMs = 0, int FinalDelayMs = 0) {
  TFakeHttpScript script;
  script.Headers = {{"Content-Type", "application/x-ndjson"}};
  for (const QString& piece : Pieces) script.Writes.push_back({OllamaChunk(piece, false), DelayMs});
  script.Writes.push_back({OllamaChunk(QString(), true), FinalDelayMs});
  return script;
}

// One piece of an OpenAI stream.
QByteArray OpenAIPiece(const QString& Content) {
  const QJsonObject piece{
      {"object", "chat.completion.chunk"},
      {"choices",
       QJsonArray{QJsonObject{{"index", 0}, {"delta", QJsonObject{{"content", Content}}}}}}};
  return "data: " + QJsonDocument(piece).toJson(QJsonDocument::Compact) + "\n\n";
}

TFakeHttpScript OpenAIStream(const QStringList& Pieces, int DelayMs = 0, int DoneDelayMs = 0) {
  TFakeHttpScript script;
  script.Headers = {{"Content-Type", "text/event-stream"}};
  for (const QString& piece : Pieces) script.Writes.push_back({OpenAIPiece(piece), DelayMs});
  script.Writes.push_back({"data: [DONE]\n\n", DoneDelayMs});
  return script;
}

// The request body's first message text.
QString SentPrompt(const Ai::Tests::TFakeHttpRequest& Request) {
  const QJsonObject body = QJsonDocument::fromJson(Request.Body).object();
  return body.value("messages").toArray().at(0).toObject().value("content").toString();
}

QString SentModel(const Ai::Tests::TFakeHttpRequest& Request) {
  return QJsonDocument::fromJson(Request.Body).object().value("model").toString();
}

QString Expected(const char* Text, const QString& Argument) {
  return Shared::TTranslator::FormatText(QString::fromUtf8(Text), {Argument});
}

// What the dock showed each time the editor's text changed.
struct TSeenState {
  QString Text;
  QString Button;
  bool ReadOnly = false;
  bool ToolListEnabled = false;
  const QsciLexer* Lexer = nullptr;
};

class CodeGenDock : public ::testing::Test {
 protected:
  CodeGenDock() {
    Shared::ProgramConfig = &Config;
    Config.GUI->DarkTheme = false;
    Config.OllamaAIToolConfig->ApiUrl = Ollama.Url(QStringLiteral("/api/"));
    Config.OpenAIToolConfig->ApiKey = QStringLiteral("sk-test");
    HighlightersModule = &Highlighters;
  }
  ~CodeGenDock() override {
    Form.reset();
    Ai::FreeAITools();
    HighlightersModule = nullptr;
    Shared::ProgramConfig = nullptr;
  }

  // The tool objects (pointed at the fakes) and the dock, with `Tool` configured.
  void MakeDock(const QString& Tool = QLatin1String(OllamaToolName)) {
    Config.AITools->CodeGenerationAITool = Tool;
    Ai::CreateAITools(Config);
    Ai::OpenAITools->CodeRequest->SetBaseUrl(QUrl(OpenAI.Url(QStringLiteral("/v1/"))));
    Form = std::make_unique<TProgramAICodGenDockForm>();
    Form->resize(546, 636);
    Form->show();
    // The state is taken once the change is done (the editor's own writing lifts its read-only
    // state meanwhile): at the next events, which the dock processes after each piece.
    QObject::connect(Editor(), &QsciScintilla::textChanged, Form.get(), [this] {
      ++TextChanges;
      if (!RecordStates) return;
      QTimer::singleShot(0, Form.get(), [this] {
        const QsciLexer* lexer = Editor()->lexer();
        Seen.push_back({Editor()->text(), Form->GenerateCodeButton->text(), Editor()->isReadOnly(),
                        Form->AIToolCodeGenerationComboBox->isEnabled(), lexer});
      });
      if (OnTextChanged) OnTextChanged();
    });
  }

  QsciScintilla* Editor() const { return Form->CodeGenerationEditorForm()->Editor; }

  void Generate(const QString& Prompt) {
    Form->CodeGenerationPromptMemo->setPlainText(Prompt);
    Form->GenerateCodeButton->click();
  }

  // The states seen while the request ran: those with text in the editor.
  std::vector<TSeenState> SeenWithText() const {
    std::vector<TSeenState> seen;
    for (const TSeenState& state : Seen)
      if (!state.Text.isEmpty()) seen.push_back(state);
    return seen;
  }

  // The states seen before the answer was complete: the answer growing by its pieces, in the
  // order of `Growing` (those that come within a frame show together), at least one of them,
  // each under Cancel, read-only, with the tool list disabled and coloured by `Lexer`.
  void ExpectStreamedInOrder(const QStringList& Growing, const QsciLexer* Lexer) const {
    qsizetype shown = -1;
    for (const TSeenState& state : SeenWithText()) {
      if (state.Text == Editor()->text()) break;
      SCOPED_TRACE(state.Text.toStdString());
      EXPECT_GT(Growing.indexOf(state.Text), shown);
      shown = Growing.indexOf(state.Text);
      EXPECT_EQ(state.Button, "Cancel");
      EXPECT_TRUE(state.ReadOnly);
      EXPECT_FALSE(state.ToolListEnabled);
      EXPECT_EQ(state.Lexer, Lexer);
    }
    EXPECT_GE(shown, 0) << "nothing showed before the answer was complete";
  }

  void ExpectIdle() const {
    EXPECT_EQ(Form->GenerateCodeButton->text(), "Generate");
    EXPECT_FALSE(Editor()->isReadOnly());
    EXPECT_TRUE(Form->AIToolCodeGenerationComboBox->isEnabled());
    EXPECT_FALSE(Form->IsRunning());
    EXPECT_FALSE(Ai::AIToolsRunning());
  }

  Shared::TProgramConfig Config;
  THighlightersModule Highlighters;
  TFakeHttpServer Ollama;
  TFakeHttpServer OpenAI;
  Lumetra::Tests::TRecordingMessageDialogs Dialogs;
  std::unique_ptr<TProgramAICodGenDockForm> Form;
  std::vector<TSeenState> Seen;
  // Whether the states are recorded (a copy of the editor's text at each change), and how many
  // changes there were.
  bool RecordStates = true;
  int TextChanges = 0;
  std::function<void()> OnTextChanged;
};

TEST_F(CodeGenDock, TheDesignedForm) {
  MakeDock();
  EXPECT_EQ(Form->CodeGenerationLabel->text(), "Code generation");
  EXPECT_EQ(Form->CodeGenerationPromptLabel->text(),
            "Ask for some piece of code below and press the\n"
            "Generate button or the CTRL + RETURN keys.");
  EXPECT_EQ(Form->AIToolCodeGenerationComboBox->toolTip(), "Choose the AI tool to be used");
  EXPECT_EQ(Form->CodeGenerationSampleLabel->toolTip(), "Press here to get a prompt sample");
  EXPECT_EQ(Form->CodeGenerationAction->text(), "Generate code");
  EXPECT_EQ(Form->GenerateCodeButton->text(), "Generate");
  EXPECT_EQ(Form->CodeGenerationTopPanel->height(), 177);
  EXPECT_EQ(Form->CodeGenerationEditorForm()->parentWidget(), Form->CodeGenerationBottomPanel);
  EXPECT_TRUE(Form->CodeGenerationEditorForm()->isVisible());
  EXPECT_EQ(Editor()->wrapMode(), QsciScintilla::WrapWord);
  EXPECT_EQ(Editor()->lexer(), Highlighters.SynJScriptSyn);

  // The dark look starts with the dark twin.
  Form.reset();
  Config.GUI->DarkTheme = true;
  MakeDock();
  EXPECT_EQ(Editor()->lexer(), Highlighters.DarkSynJScriptSyn);

  emit Form->CodeGenerationSampleLabel->linkActivated(QStringLiteral("#sample"));
  EXPECT_EQ(Form->CodeGenerationPromptMemo->toPlainText(),
            "I would like a JavaScript array called USStates that has the names of the US "
            "estates.");
}

TEST_F(CodeGenDock, TheToolListSelectsTheConfiguredToolIgnoringCase) {
  const struct {
    const char* Configured;
    int Selected;
  } cases[] = {{"Ollama AI", 0}, {"open ai", 1}, {"OPEN AI", 1}, {"Gemini", -1}, {"", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Configured);
    Form.reset();
    Ai::FreeAITools();
    MakeDock(QString::fromUtf8(c.Configured));
    QComboBox& list = *Form->AIToolCodeGenerationComboBox;
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemText(0), "Ollama AI");
    EXPECT_EQ(list.itemText(1), "Open AI");
    EXPECT_EQ(list.currentIndex(), c.Selected);
  }
}

TEST_F(CodeGenDock, AnOllamaStreamFillsTheEditorThenLosesItsFences) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    Form.reset();
    Ai::FreeAITools();
    Seen.clear();
    Config.GUI->DarkTheme = dark;
    MakeDock();
    // The model is read when the request starts.
    Config.OllamaAIToolConfig->CodeGenerationModel = QStringLiteral("coder-%1").arg(dark);
    const int requestsBefore = static_cast<int>(Ollama.Requests().size());
    Ollama.AddScript(OllamaStream({"```javascript\n", "const a = 1;", "\n```"}, /*DelayMs=*/40,
                                  /*FinalDelayMs=*/40));
    Generate(QStringLiteral("  an HTML page with CSS  "));

    ASSERT_EQ(static_cast<int>(Ollama.Requests().size()), requestsBefore + 1);
    const Ai::Tests::TFakeHttpRequest& request = Ollama.Requests().back();
    EXPECT_EQ(request.Target, "/api/chat");
    EXPECT_EQ(SentModel(request), QStringLiteral("coder-%1").arg(dark));
    EXPECT_EQ(SentPrompt(request),
              Expected(TProgramAICodGenDockForm::CodePromptTemplate, "an HTML page with CSS"));

    // While streaming: coloured as the prompt says before the answer names its language.
    const QStringList growing = {"```javascript\n", "```javascript\nconst a = 1;",
                                 "```javascript\nconst a = 1;\n```"};
    ExpectStreamedInOrder(growing, Highlighters.Highlighter(Lang::HTML, dark));
    // Complete: the fences are gone and the fence's language colours the code.
    EXPECT_EQ(Editor()->text(), "\nconst a = 1;\n");
    EXPECT_EQ(Editor()->lexer(), Highlighters.Highlighter(Lang::JavaScript, dark));
    ExpectIdle();
    EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join('\n').toStdString();
  }
}

TEST_F(CodeGenDock, AnOpenAIStreamFillsTheEditorThenLosesItsFences) {
  MakeDock(QLatin1String(OpenAIToolName));
  Config.OpenAIToolConfig->CodeGenerationModel = QStringLiteral("gpt-test");
  OpenAI.AddScript(OpenAIStream({"```css\n", "a { color: red; }", "\n```"}, 40, 40));
  Generate(QStringLiteral("a style sheet"));

  ASSERT_EQ(OpenAI.Requests().size(), 1u);
  EXPECT_EQ(OpenAI.Requests()[0].Target, "/v1/chat/completions");
  EXPECT_EQ(SentModel(OpenAI.Requests()[0]), "gpt-test");
  ExpectStreamedInOrder({"```css\n", "```css\na { color: red; }", "```css\na { color: red; }\n```"},
                        Highlighters.SynJScriptSyn);
  EXPECT_EQ(Editor()->text(), "\na { color: red; }\n");
  EXPECT_EQ(Editor()->lexer(), Highlighters.SynCssSyn);
  ExpectIdle();
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(CodeGenDock, ASecondPressStopsTheStreamAndKeepsItsFences) {
  for (const char* tool : {OllamaToolName, OpenAIToolName}) {
    SCOPED_TRACE(tool);
    Form.reset();
    Ai::FreeAITools();
    Seen.clear();
    MakeDock(QLatin1String(tool));
    TFakeHttpServer& server =
        QLatin1String(tool) == QLatin1String(OllamaToolName) ? Ollama : OpenAI;
    // After the first piece the service goes quiet for ten minutes: a stop that waited for
    // the next piece would show.
    TFakeHttpScript script = &server == &Ollama
                                 ? OllamaStream({"```javascript\nlet a;", "\nlet b;"})
                                 : OpenAIStream({"```javascript\nlet a;", "\nlet b;"});
    script.Writes[1].DelayMs = 600000;
    server.AddScript(script);
    bool pressed = false;
    OnTextChanged = [&] {
      if (pressed || Editor()->text().isEmpty()) return;
      pressed = true;
      // The user's second press, from the event loop while the answer streams.
      QTimer::singleShot(0, Form.get(), [this] { Form->GenerateCodeButton->click(); });
    };
    Generate(QStringLiteral("a javascript variable"));
    OnTextChanged = nullptr;

    ASSERT_TRUE(pressed);
    // As received, fences included: no final chunk, so no formatting.
    EXPECT_TRUE(Editor()->text().startsWith("```javascript\nlet a;"))
        << Editor()->text().toStdString();
    EXPECT_FALSE(Editor()->text().contains("let b;\n```"));
    EXPECT_EQ(Editor()->lexer(), Highlighters.SynJScriptSyn);
    ExpectIdle();
    EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(server.Requests().size(), 1u);
  }
}

// A service that streams for ever, as fast as the dock reads: the editor shows the answer up to
// its bound, in few changes (at most one a frame, however many pieces came), as it came (no
// formatting), and a warning says it was cut; the service sees the dock leave.
TEST_F(CodeGenDock, AnEndlessAnswerIsCutAtItsBoundInFewEditorChanges) {
  constexpr qsizetype Max = Ai::TStreamAnswerLimit::MaxCharacters;
  const QString piece = QStringLiteral("```html ").repeated(24) + QStringLiteral("code\n");
  for (const Designer::Tests::TToolFailure& c : Designer::Tests::ToolFailures) {
    SCOPED_TRACE(c.Tool);
    Form.reset();
    Ai::FreeAITools();
    Dialogs.Shown.clear();
    MakeDock(QLatin1String(c.Tool));
    RecordStates = false;
    TFakeHttpServer& server =
        QLatin1String(c.Tool) == QLatin1String(OllamaToolName) ? Ollama : OpenAI;
    server.AddScript(Designer::Tests::FloodOf(c.Tool, piece));
    TextChanges = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    Generate(QStringLiteral("a javascript variable"));
    const qint64 ms = elapsed.elapsed();
    EXPECT_EQ(Editor()->text(), piece.repeated(Max / piece.size() + 1).left(Max));
    EXPECT_EQ(Editor()->lexer(), Highlighters.SynJScriptSyn);
    EXPECT_LE(TextChanges, ms / TAnswerPieces::FrameMs + 3) << ms << " ms";
    EXPECT_EQ(Dialogs.Texts(),
              QStringList{Expected(c.Failure, Ai::TStreamAnswerLimit::FailureText())});
    ExpectIdle();
    EXPECT_TRUE(Lumetra::Tests::WaitUntil([&] { return server.DroppedAnswers() == 1; }));
    EXPECT_EQ(server.FinishedAnswers(), 0);
  }
}

TEST_F(CodeGenDock, EveryFailureEndsInItsWarning) {
  // A port where nothing listens.
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  const QString ollamaError = QString::fromUtf8(OllamaErrorText).section("%s", 0, 0);
  const QString ollamaFailure = QString::fromUtf8(OllamaFailureText).section("%s", 0, 0);
  const QString openAIFailure = QString::fromUtf8(OpenAIFailureText).section("%s", 0, 0);

  // A whole body that lacks the final chunk.
  TFakeHttpScript cutShort = OllamaStream({"partial code"});
  cutShort.Writes.pop_back();

  const struct {
    const char* Name;
    const char* Tool;
    std::optional<TFakeHttpScript> Script;  // none: nothing listens
    QString Warning;                        // the start of the warning's text
    QString Reason;                         // what the warning goes on with
    QString Editor;                         // what the editor keeps
  } cases[] = {
      {"Ollama's error object", OllamaToolName,
       Ai::Tests::FakeAnswer(404, "Not Found", "application/json",
                             R"({"error":"model \"gemma3\" not found, try pulling it first"})"),
       ollamaError, R"(model "gemma3" not found, try pulling it first)", ""},
      {"Ollama's plain error page", OllamaToolName,
       Ai::Tests::FakeAnswer(404, "Not Found", "text/plain", "404 page not found"), ollamaError,
       "HTTP 404 Not Found", ""},
      {"Ollama's answer cut short", OllamaToolName, cutShort, ollamaError,
       "The service ended its answer before it was complete.", "partial code"},
      {"Ollama not running", OllamaToolName, std::nullopt, ollamaFailure, "", ""},
      {"OpenAI's error object", OpenAIToolName,
       Ai::Tests::FakeAnswer(
           401, "Unauthorized", "application/json",
           R"({"error":{"message":"Invalid key.","type":"invalid_request_error"}})"),
       openAIFailure, "Invalid key.", ""},
      {"OpenAI not reachable", OpenAIToolName, std::nullopt, openAIFailure, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Form.reset();
    Ai::FreeAITools();
    Dialogs.Shown.clear();
    TFakeHttpServer server;
    Config.OllamaAIToolConfig->ApiUrl =
        c.Script ? server.Url("/api/") : QStringLiteral("http://127.0.0.1:%1/api/").arg(closedPort);
    MakeDock(QLatin1String(c.Tool));
    Ai::OpenAITools->CodeRequest->SetBaseUrl(QUrl(
        c.Script ? server.Url("/v1/") : QStringLiteral("http://127.0.0.1:%1/v1/").arg(closedPort)));
    if (c.Script) server.AddScript(*c.Script);
    Editor()->setText(QStringLiteral("old text"));
    Generate(QStringLiteral("anything"));

    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    const auto& shown = Dialogs.Shown[0];
    EXPECT_TRUE(shown.Text.startsWith(c.Warning)) << shown.Text.toStdString();
    EXPECT_GT(shown.Text.size(), c.Warning.size()) << "the failure's own text follows";
    if (!c.Reason.isEmpty()) {
      EXPECT_EQ(shown.Text, c.Warning + c.Reason);
    }
    EXPECT_EQ(shown.Kind, Platform::TMessageKind::Warning);
    EXPECT_EQ(shown.Buttons, Platform::TMessageButtons(Platform::TMessageButton::Ok));
    EXPECT_EQ(Editor()->text(), c.Editor);
    ExpectIdle();
  }
}

TEST_F(CodeGenDock, PromptsThatSendNothing) {
  const struct {
    const char* Name;
    const char* Tool;
    const char* Prompt;
    bool ToolsMade;
    QString Warning;  // empty: none
  } cases[] = {
      {"spaces only", OllamaToolName, "   \n\t  ", true, ""},
      {"no tool selected", "Gemini", "some code", true, QString::fromUtf8(MisconfiguredText)},
      {"Ollama's tool object not made", OllamaToolName, "some code", false,
       QString::fromUtf8(ToolsNotReadyText)},
      {"OpenAI's tool object not made", OpenAIToolName, "some code", false,
       QString::fromUtf8(ToolsNotReadyText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Form.reset();
    Ai::FreeAITools();
    Dialogs.Shown.clear();
    MakeDock(QString::fromUtf8(c.Tool));
    if (!c.ToolsMade) Ai::FreeAITools();
    Editor()->setText(QStringLiteral("kept"));
    QApplication::setActiveWindow(Form.get());
    Form->GenerateCodeButton->setFocus();
    Generate(QString::fromUtf8(c.Prompt));

    EXPECT_EQ(Dialogs.Texts(), c.Warning.isEmpty() ? QStringList() : QStringList{c.Warning});
    EXPECT_EQ(Editor()->text(), "kept");
    if (c.Warning.isEmpty()) {
      EXPECT_TRUE(Form->CodeGenerationPromptMemo->hasFocus());
    }
    EXPECT_TRUE(Ollama.Requests().empty());
    EXPECT_TRUE(OpenAI.Requests().empty());
    EXPECT_EQ(Form->GenerateCodeButton->text(), "Generate");
  }
}

TEST_F(CodeGenDock, CtrlReturnGeneratesWithoutAddingALine) {
  MakeDock(QStringLiteral("Gemini"));
  QPlainTextEdit& memo = *Form->CodeGenerationPromptMemo;
  memo.setPlainText(QStringLiteral("some code"));
  memo.moveCursor(QTextCursor::End);
  QTest::keyClick(&memo, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(memo.toPlainText(), "some code");
  EXPECT_EQ(Dialogs.Texts(), QStringList{QString::fromUtf8(MisconfiguredText)});

  // Return alone is a line of the prompt.
  QTest::keyClick(&memo, Qt::Key_Return);
  EXPECT_EQ(memo.toPlainText(), "some code\n");
  EXPECT_EQ(Dialogs.Shown.size(), 1u);
}

TEST_F(CodeGenDock, ThePromptReachesEachServiceWithItsOwnCharacters) {
  const QString prompt = QStringLiteral("une fonction qui écrit « é » et 日本");
  for (const char* tool : {OllamaToolName, OpenAIToolName}) {
    SCOPED_TRACE(tool);
    Form.reset();
    Ai::FreeAITools();
    MakeDock(QLatin1String(tool));
    const bool ollama = QLatin1String(tool) == QLatin1String(OllamaToolName);
    TFakeHttpServer& server = ollama ? Ollama : OpenAI;
    server.AddScript(ollama ? OllamaStream({"x"}) : OpenAIStream({"x"}));
    Generate(prompt);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(SentPrompt(server.Requests()[0]),
              Expected(TProgramAICodGenDockForm::CodePromptTemplate, prompt));
    EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(Editor()->text(), "x");
  }
}

}  // namespace
}  // namespace Lumetra::Designer
