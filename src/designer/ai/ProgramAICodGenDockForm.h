// The designer's "AI tool - Code generation" panel: the user describes a piece of code, picks
// the AI tool and presses Generate (or Ctrl+Return in the prompt box); the answer streams into a
// code editor with syntax colours, and once it is complete its markdown code fences are removed
// and the fence's language gives the colours (GeneratedCodeFormat.h).
//
// The answer's pieces reach the editor together, at most once a frame (AnswerPieces.h), however
// fast the service streams; the text of one answer is bounded by the clients
// (ai/StreamAnswerLimit.h), and an answer cut at the bound stays in the editor as far as it
// came, with a warning that says so.
//
// While a request runs the button reads "Cancel", the editor is read-only and the tool list is
// disabled, so a second press (the button or Ctrl+Return) always reaches the tool that runs and
// stops it; the text received so far stays as it came, fences included. The request blocks in
// the action handler while the events keep running, so the window stays alive meanwhile.
// Failures end in a warning box and leave the partial answer in the editor.
//
// The model names and the dark look are read from the program configuration at each request;
// the requests are the code requests of the AI tool objects (ai/tools/), the colours those of
// the highlighters (HighlightersModule). A tool object that is not made yet is reported in a
// warning; without the highlighters the code shows plain.
//
// Hosting (the main window): create the form once when the window is first shown, after the AI
// tool objects (Ai::CreateAITools) and the highlighters, with the code generation panel's content
// area as its parent, and set ProgramAICodGenDockForm; the code generation command (F2) shows the
// panel. The window refuses to close while Ai::AIToolsRunning(), which covers this dock's
// requests (IsRunning).
#pragma once

#include <QString>
#include <QWidget>

#include "designer/ai/AnswerPieces.h"
#include "designer/editor/TokenStyles.h"
#include "shared/Translator.h"

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace Lumetra::Designer {

class TCodeEditorForm;

class TProgramAICodGenDockForm : public QWidget {
  Q_OBJECT

 public:
  // The text sent to the model, the user's trimmed prompt in place of %s.
  static constexpr const char* CodePromptTemplate =
      "As a developer, I am asking for a specific piece of source code. Your response must be "
      "the specific source code that I asked for. You must respond with nothing else except the "
      "piece of source code that you considered the best for what I am asking for. I will "
      "appreciate it if you comment on the source code so I can understand it better. Here is "
      "what I asked for: %s";
  // The prompt the Sample link puts in the prompt box.
  static constexpr const char* SamplePrompt =
      "I would like a JavaScript array called USStates that has the names of the US estates.";

  explicit TProgramAICodGenDockForm(QWidget* Parent = nullptr);
  ~TProgramAICodGenDockForm() override;

  // A request of this dock is running (of either tool).
  bool IsRunning() const;

  QWidget* const CodeGenerationTopPanel;
  QLabel* const CodeGenerationLabel;
  QLabel* const CodeGenerationPromptLabel;
  QComboBox* const AIToolCodeGenerationComboBox;
  QPushButton* const GenerateCodeButton;
  QLabel* const CodeGenerationSampleLabel;
  QPlainTextEdit* const CodeGenerationPromptMemo;
  QWidget* const CodeGenerationBottomPanel;
  QAction* const CodeGenerationAction;
  // The form of the output editor, in the bottom panel.
  TCodeEditorForm* CodeGenerationEditorForm() const { return FCodeGenerationEditorForm; }

  // Asks the selected tool for the code the prompt box describes, or stops the request of that
  // tool when it runs.
  void CodeGenerationActionExecute();
  void CodeGenerationSampleLabelLinkClick();

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SetupCodeEditor();
  void GenerateWithOllama(const QString& Prompt);
  void GenerateWithOpenAI(const QString& Prompt);
  // The state of a request that starts: read-only editor, "Cancel", the tool list disabled, the
  // editor emptied, the colours chosen from the prompt.
  void BeginGeneration(const QString& Prompt);
  // Back to idle once the request has ended, failed or been stopped.
  void EndGeneration();
  // The button: "Cancel" with the cross while running, else "Generate" with the action's image.
  void ShowButtonRunning(bool Running);
  // A piece of the answer, at the end of the editor, which then shows its last line.
  void AppendGeneratedCode(const QString& Text);
  void SelectHighlighterFromPrompt(const QString& Prompt);
  void ApplyGeneratedCodeFormat();
  // The editor gets the highlighter of `Language` in the scheme of the designer's look.
  void SetHighlighter(THighlighterLanguage Language);
  // Shows the pieces that wait, then the warning box.
  void Warn(const QString& Text);

  Shared::TTranslator FTranslator;
  TCodeEditorForm* FCodeGenerationEditorForm = nullptr;
  bool FShown = false;
  // The pieces of the answer on their way to the editor.
  TAnswerPieces FCodePieces;
};

// The designer's one such dock, set by the main window that creates it (cleared when it is
// freed).
extern TProgramAICodGenDockForm* ProgramAICodGenDockForm;

}  // namespace Lumetra::Designer
