/*
 * Builds the dock's widgets, then runs one AI request at a time from the action handler.
 * CodeGenerationActionExecute picks the tool from the combo box, and GenerateWithOllama or
 * GenerateWithOpenAI wraps a blocking streaming call between BeginGeneration and EndGeneration.
 * Streamed pieces go to FCodePieces, whose sink AppendGeneratedCode writes them into the editor;
 * ApplyGeneratedCodeFormat flushes them and reformats the whole text once the answer ends. Events
 * are processed during the call, so a second press re-enters the handler, finds that tool's
 * request running and stops it.
 */
#include "designer/ai/ProgramAICodGenDockForm.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <exception>
#include <limits>

#include "ai/openai/OpenAIChatTypes.h"
#include "ai/tools/OllamaAITools.h"
#include "ai/tools/OpenAITools.h"
#include "designer/ai/AIDockSupport.h"
#include "designer/ai/GeneratedCodeFormat.h"
#include "designer/editor/CodeEditorForm.h"
#include "designer/editor/HighlightersModule.h"
#include "designer/widgets/ActionIcon.h"
#include "shared/ProgramConfig.h"

namespace Lumetra::Designer {

// Null until the main window sets it; other code must check it before use.
TProgramAICodGenDockForm* ProgramAICodGenDockForm = nullptr;

namespace {

// The idle caption of the button, used as it is written.
constexpr const char* GenerateCaption = "Generate";

// Runs pending events so repaints and a second press are handled while a blocking request call is
// still inside this form.
void ProcessPendingEvents() { QCoreApplication::processEvents(); }

// Without a configuration the light scheme is used.
bool DarkTheme() { return Shared::ProgramConfig && Shared::ProgramConfig->GUI->DarkTheme; }

// The settings of now, or their defaults while the program has no configuration.
QString ConfiguredTool() {
  return Shared::ProgramConfig ? Shared::ProgramConfig->AITools->CodeGenerationAITool
                               : Shared::TAIToolsConfig().CodeGenerationAITool;
}
QString OllamaModel() {
  return Shared::ProgramConfig ? Shared::ProgramConfig->OllamaAIToolConfig->CodeGenerationModel
                               : Shared::TOllamaAIToolConfig().CodeGenerationModel;
}
QString OpenAIModel() {
  return Shared::ProgramConfig ? Shared::ProgramConfig->OpenAIToolConfig->CodeGenerationModel
                               : Shared::TOpenAIToolConfig().CodeGenerationModel;
}

}  // namespace

// The answer buffer's sink writes into the editor form. Nothing may be added to it before the
// editor form is created further down in this constructor.
TProgramAICodGenDockForm::TProgramAICodGenDockForm(QWidget* Parent)
    : QWidget(Parent),
      CodeGenerationTopPanel(new QWidget(this)),
      CodeGenerationLabel(new QLabel(CodeGenerationTopPanel)),
      CodeGenerationPromptLabel(new QLabel(CodeGenerationTopPanel)),
      AIToolCodeGenerationComboBox(new QComboBox(CodeGenerationTopPanel)),
      GenerateCodeButton(new QPushButton(CodeGenerationTopPanel)),
      CodeGenerationSampleLabel(new QLabel(CodeGenerationTopPanel)),
      CodeGenerationPromptMemo(new QPlainTextEdit(CodeGenerationTopPanel)),
      CodeGenerationBottomPanel(new QWidget(this)),
      CodeGenerationAction(new QAction(this)),
      FCodePieces([this](const QString& Text) { AppendGeneratedCode(Text); }) {
  setObjectName(QStringLiteral("ProgramAICodGenDockForm"));
  setWindowTitle(FTranslator.T("AI tool - Code generation"));
  if (!Parent) setWindowFlag(Qt::FramelessWindowHint);
  resize(546, 636);
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);

  CodeGenerationTopPanel->setObjectName(QStringLiteral("CodeGenerationTopPanel"));
  CodeGenerationLabel->setObjectName(QStringLiteral("CodeGenerationLabel"));
  CodeGenerationLabel->setText(FTranslator.T("Code generation"));
  CodeGenerationPromptLabel->setObjectName(QStringLiteral("CodeGenerationPromptLabel"));
  CodeGenerationPromptLabel->setText(
      FTranslator.T("Ask for some piece of code below and press the") + QLatin1Char('\n') +
      FTranslator.T("Generate button or the CTRL + RETURN keys."));
  AIToolCodeGenerationComboBox->setObjectName(QStringLiteral("AIToolCodeGenerationComboBox"));

  CodeGenerationAction->setObjectName(QStringLiteral("CodeGenerationAction"));
  CodeGenerationAction->setText(FTranslator.T("Generate code"));
  CodeGenerationAction->setIcon(ActionIcon(*this, "magic", QStyle::SP_MediaPlay));
  connect(CodeGenerationAction, &QAction::triggered, this,
          &TProgramAICodGenDockForm::CodeGenerationActionExecute);
  // The button shows the action's image and enabled state, its own caption.
  GenerateCodeButton->setObjectName(QStringLiteral("GenerateCodeButton"));

  CodeGenerationSampleLabel->setObjectName(QStringLiteral("CodeGenerationSampleLabel"));
  CodeGenerationSampleLabel->setTextFormat(Qt::RichText);
  CodeGenerationSampleLabel->setText(
      QStringLiteral("<a href=\"#sample\">%1</a>").arg(FTranslator.T("Sample").toHtmlEscaped()));
  CodeGenerationSampleLabel->setToolTip(FTranslator.T("Press here to get a prompt sample"));
  connect(CodeGenerationSampleLabel, &QLabel::linkActivated, this,
          &TProgramAICodGenDockForm::CodeGenerationSampleLabelLinkClick);

  CodeGenerationPromptMemo->setObjectName(QStringLiteral("CodeGenerationPromptMemo"));
  // Lets eventFilter see the prompt box's key presses before the box itself handles them.
  CodeGenerationPromptMemo->installEventFilter(this);
  // The editor form fills the bottom panel's contents, inside its margins.
  CodeGenerationBottomPanel->setObjectName(QStringLiteral("CodeGenerationBottomPanel"));
  ArrangeAIDock({*this, *CodeGenerationTopPanel, *CodeGenerationLabel, *CodeGenerationPromptLabel,
                 *AIToolCodeGenerationComboBox, *GenerateCodeButton, CodeGenerationSampleLabel,
                 *CodeGenerationPromptMemo, *CodeGenerationBottomPanel, *CodeGenerationAction},
                FTranslator);

  // Created after the dock is arranged and deleted explicitly in the destructor.
  FCodeGenerationEditorForm = new TCodeEditorForm(CodeGenerationBottomPanel);
  SetupCodeEditor();
  // Runs after the action has its icon, because the idle button copies that icon.
  ShowButtonRunning(false);
  FillAIToolComboBox(*AIToolCodeGenerationComboBox, ConfiguredTool());
  // Focusing the dock focuses the prompt box.
  setFocusProxy(CodeGenerationPromptMemo);
}

TProgramAICodGenDockForm::~TProgramAICodGenDockForm() {
  // Deleting it here also removes it from the bottom panel's children, so Qt's later cleanup of
  // the children does not delete it a second time.
  delete FCodeGenerationEditorForm;
  FCodeGenerationEditorForm = nullptr;
}

// A tool object that has not been created yet counts as idle. Ollama's state is the request's own;
// OpenAI's is the flag that GenerateWithOpenAI sets around its call.
bool TProgramAICodGenDockForm::IsRunning() const {
  return (Ai::OllamaAITools && Ai::OllamaAITools->CodeRequest->IsRunning()) ||
         (Ai::OpenAITools && Ai::OpenAITools->CodeIsRunning);
}

void TProgramAICodGenDockForm::SetupCodeEditor() {
  FCodeGenerationEditorForm->show();
  QsciScintilla& editor = *FCodeGenerationEditorForm->Editor;
  // A single border.
  editor.setFrameStyle(QFrame::Box | QFrame::Plain);
  editor.setLineWidth(1);
  editor.setWrapMode(QsciScintilla::WrapWord);
  // JavaScript colours apply until a prompt or an answer's fence chooses another language.
  SetHighlighter(THighlighterLanguage::JavaScript);
}

void TProgramAICodGenDockForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Only the first show moves the focus, so later shows leave it where the user put it.
  if (FShown) return;
  FShown = true;
  CodeGenerationPromptMemo->setFocus();
}

bool TProgramAICodGenDockForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Ctrl+Return in the prompt box is the Generate button's: taken at the key press, so no line
  // is added to the prompt.
  if (Watched == CodeGenerationPromptMemo && IsCtrlReturnPress(*Event) &&
      CodeGenerationAction->isEnabled()) {
    CodeGenerationAction->trigger();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

void TProgramAICodGenDockForm::CodeGenerationSampleLabelLinkClick() {
  // Replaces the whole prompt; setPlainText also clears the box's undo history.
  CodeGenerationPromptMemo->setPlainText(QLatin1String(SamplePrompt));
}

void TProgramAICodGenDockForm::CodeGenerationActionExecute() {
  const QString prompt = CodeGenerationPromptMemo->toPlainText().trimmed();
  // A prompt of only spaces counts as empty, so no request starts.
  if (prompt.isEmpty()) {
    CodeGenerationPromptMemo->setFocus();
    return;
  }
  QWidget* editorArea = FCodeGenerationEditorForm->Editor->viewport();
  // Override cursors stack. The scope guard pairs each push with a restore on every exit,
  // including exceptions and the nested call made by a second press, so the stack stays balanced.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  editorArea->setCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([editorArea] {
    QApplication::restoreOverrideCursor();
    editorArea->setCursor(Qt::IBeamCursor);
  });
  const QString tool = SelectedAITool(*AIToolCodeGenerationComboBox);
  // A tool name that matches neither service ends in the misconfiguration warning and sends no
  // request.
  if (tool == QLatin1String(OllamaToolName))
    GenerateWithOllama(prompt);
  else if (tool == QLatin1String(OpenAIToolName))
    GenerateWithOpenAI(prompt);
  else
    Warn(QLatin1String(MisconfiguredText));
}

void TProgramAICodGenDockForm::GenerateWithOllama(const QString& Prompt) {
  if (!Ai::OllamaAITools) {
    Warn(FTranslator.T(ToolsNotReadyText));
    return;
  }
  Ai::Ollama::TChatRequest& request = *Ai::OllamaAITools->CodeRequest;
  // A second press arrives here through the event processing of the first press's still-blocked
  // Run call.
  if (request.IsRunning()) {
    // The second press ends the answer at once.
    ShowButtonRunning(false);
    request.Stop();
    ProcessPendingEvents();
    return;
  }
  BeginGeneration(Prompt);
  // FormatText puts the trimmed prompt in place of the template's %s.
  const QString text = Shared::TTranslator::FormatText(QLatin1String(CodePromptTemplate), {Prompt});
  const QString model = OllamaModel();
  try {
    // Run blocks until the stream ends, fails or is stopped. The lambdas capture locals by
    // reference, which only holds because the call is synchronous. The cancel flag is ignored
    // here; stopping goes through Stop().
    request.Run(
        [&](Ai::Ollama::TChatParams& Params) {
          Params.Stream = true;
          Params.Model = model;
          // A single user message with no earlier turns, so each request stands alone.
          Params.AppendMessage({Ai::Ollama::cmrUser, text, {}, {}});
        },
        [this](const Ai::Ollama::TChatResponseResult& Result, bool&) {
          // On the final result the buffer is flushed and the whole text is reformatted; every
          // other result only adds its content to the buffer.
          if (Result.Done)
            ApplyGeneratedCodeFormat();
          else
            FCodePieces.Add(Result.Message.Content);
          ProcessPendingEvents();
        },
        [this](const QString& Error) {
          Warn(Shared::TTranslator::FormatText(QLatin1String(OllamaErrorText), {Error}));
        });
  } catch (const std::exception& Error) {
    Warn(Shared::TTranslator::FormatText(QLatin1String(OllamaFailureText), {ExceptionText(Error)}));
  }
  // Runs after success, a reported error, a caught exception or a stop, so the dock always returns
  // to idle.
  EndGeneration();
}

void TProgramAICodGenDockForm::GenerateWithOpenAI(const QString& Prompt) {
  if (!Ai::OpenAITools) {
    Warn(FTranslator.T(ToolsNotReadyText));
    return;
  }
  Ai::TOpenAITools& tools = *Ai::OpenAITools;
  // A second press reaches this check through the event processing inside the first press's
  // CreateChatStream call.
  if (tools.CodeIsRunning) {
    // The second press ends the stream at once.
    ShowButtonRunning(false);
    tools.CancelCode = true;
    tools.CodeRequest->Cancel();
    return;
  }
  // Clears a cancel left over from an earlier request so it cannot stop this one. CodeIsRunning is
  // set before the call so IsRunning reports true for its whole length.
  tools.CancelCode = false;
  tools.CodeIsRunning = true;
  BeginGeneration(Prompt);
  // The prompt as typed: characters beyond ASCII are sent as they are.
  const QString text = Shared::TTranslator::FormatText(QLatin1String(CodePromptTemplate), {Prompt});
  const QString model = OpenAIModel();
  try {
    tools.CodeRequest->CreateChatStream(
        [&](Ai::OpenAI::TOpenAIChatParams& Params) {
          Params.Stream = true;
          Params.Model = model;
          Params.Messages = {Ai::OpenAI::UserMessage(text)};
        },
        [this, &tools](const Ai::OpenAI::TOpenAIChatChunk* Piece, bool Done, bool& Cancel) {
          // A null piece is treated like the end of the stream.
          if (Done || !Piece)
            ApplyGeneratedCodeFormat();
          else
            FCodePieces.Add(Piece->Content);
          ProcessPendingEvents();
          // A second press while the piece was being shown counts at once.
          Cancel = tools.CancelCode;
        });
  } catch (const std::exception& Error) {
    Warn(Shared::TTranslator::FormatText(QLatin1String(OpenAIFailureText), {ExceptionText(Error)}));
  }
  // Reset after both a normal return and a caught exception, so the next press starts a new
  // request instead of cancelling.
  tools.CancelCode = false;
  tools.CodeIsRunning = false;
  EndGeneration();
}

void TProgramAICodGenDockForm::BeginGeneration(const QString& Prompt) {
  QsciScintilla& editor = *FCodeGenerationEditorForm->Editor;
  // Read-only comes first so the user cannot type into the editor while it is cleared and filled.
  editor.setReadOnly(true);
  ShowButtonRunning(true);
  // A request of the other tool would stream into the same editor at the same time.
  AIToolCodeGenerationComboBox->setEnabled(false);
  editor.clear();
  SelectHighlighterFromPrompt(Prompt);
  // Paints the emptied editor and the Cancel caption before the blocking call starts.
  ProcessPendingEvents();
}

void TProgramAICodGenDockForm::EndGeneration() {
  // Pieces still buffered land before the editor becomes writable again.
  FCodePieces.Flush();
  ShowButtonRunning(false);
  AIToolCodeGenerationComboBox->setEnabled(true);
  FCodeGenerationEditorForm->Editor->setReadOnly(false);
}

void TProgramAICodGenDockForm::ShowButtonRunning(bool Running) {
  GenerateCodeButton->setText(QLatin1String(Running ? CancelCaption : GenerateCaption));
  GenerateCodeButton->setIcon(Running ? ActionIcon(*this, "cross", QStyle::SP_DialogCancelButton)
                                      : CodeGenerationAction->icon());
}

void TProgramAICodGenDockForm::AppendGeneratedCode(const QString& Text) {
  QsciScintilla& editor = *FCodeGenerationEditorForm->Editor;
  // The editor's own append writes while it is read-only too, in one step.
  editor.append(Text);
  editor.setFirstVisibleLine(std::numeric_limits<int>::max());
}

void TProgramAICodGenDockForm::SelectHighlighterFromPrompt(const QString& Prompt) {
  // A prompt that names no known language leaves the current colours unchanged.
  if (const std::optional<THighlighterLanguage> language = LanguageFromPrompt(Prompt))
    SetHighlighter(*language);
}

void TProgramAICodGenDockForm::ApplyGeneratedCodeFormat() {
  // Flushing first makes editor.text() hold the whole answer before it is formatted.
  FCodePieces.Flush();
  QsciScintilla& editor = *FCodeGenerationEditorForm->Editor;
  const TFormattedCode formatted = FormatGeneratedCode(editor.text());
  // When the formatter finds no language, the text stays exactly as it streamed in.
  if (!formatted.Language) return;
  editor.setText(formatted.Text);
  SetHighlighter(*formatted.Language);
}

void TProgramAICodGenDockForm::SetHighlighter(THighlighterLanguage Language) {
  // Without the highlighters module the current lexer stays, so code shows plain.
  if (!HighlightersModule) return;
  FCodeGenerationEditorForm->Editor->setLexer(
      HighlightersModule->Highlighter(Language, DarkTheme()));
}

void TProgramAICodGenDockForm::Warn(const QString& Text) {
  // The buffered pieces reach the editor before the modal warning blocks, so the partial answer is
  // visible behind it.
  FCodePieces.Flush();
  ShowAIWarning(Text, FTranslator);
}

}  // namespace Lumetra::Designer
