// What the designer's AI docks have in common: the names of the two AI tools as their lists and
// the configuration spell them, the texts of their warnings (shown as they are written, not
// translated, as the buttons' captions are), the warning box itself, the tool list filled from the
// configuration, the form's arrangement (a top panel with the heading, the prompt line, the tool
// list, the button and the prompt box, over a bottom panel that holds the dock's output), the
// Ctrl+Return that runs a dock's action from its prompt box, and the text of a failure that a
// request raised.
#pragma once

#include <QString>
#include <exception>

#include "shared/Translator.h"

class QAction;
class QComboBox;
class QEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace Lumetra::Designer {

// The tool list's entries, as AITools.CodeGenerationAITool and AITools.ChatConversationAITool
// name them.
inline constexpr const char* OllamaToolName = "Ollama AI";
inline constexpr const char* OpenAIToolName = "Open AI";

// The caption of a dock's button while its request runs, shown as it is written (the docks'
// own captions are not translated).
inline constexpr const char* CancelCaption = "Cancel";

// The warnings, with the service's or the failure's text in place of %s.
inline constexpr const char* OllamaErrorText =
    "The Ollama AI tool respond with an error. The error message is: %s";
inline constexpr const char* OllamaFailureText =
    "An error occur while calling the Ollama AI tool, please, be sure that is well configured "
    "and is running in your system. The error message is: %s";
inline constexpr const char* OpenAIFailureText =
    "An error occur while calling the Open AI tool, please, be sure that is well configured. "
    "The error message is: %s";
inline constexpr const char* MisconfiguredText =
    "Ops... something is wrong with the configuration of the AI tools... Are you sure that you "
    "have well configured the AI tools for translations purposes?";
// The tool objects are made by the main window when it is first shown; a dock used without
// them says so (translated).
inline constexpr const char* ToolsNotReadyText =
    "The AI tools are not ready: the designer has not set them up yet.";

// Empties `List` and fills it with the two tools; the selected one is the entry equal to
// `Configured` ignoring letter case, none when it matches neither.
void FillAIToolComboBox(QComboBox& List, const QString& Configured);
// The text of the selected entry of `List`; empty when none is selected.
QString SelectedAITool(const QComboBox& List);

// The parts of an AI dock's form, made by the dock as children of Form (the top panel's ones of
// TopPanel); each keeps its object name and text from the dock.
struct TAIDockParts {
  QWidget& Form;
  QWidget& TopPanel;
  QLabel& Heading;
  QLabel& PromptLabel;
  QComboBox& ToolList;
  QPushButton& Button;
  // Shown after the button on the prompt line; may be null.
  QWidget* LineEnd;
  QPlainTextEdit& PromptMemo;
  QWidget& BottomPanel;
  // The dock's command: the button triggers it and follows its enabled state; its caption and
  // image are the dock's to set.
  QAction& Action;
};

// Arranges the parts: the top panel 177 pixels high over the bottom panel, which takes the rest
// with an inner margin of 10 pixels left, right and bottom; the heading at 19 pixels; the tool
// list with its hint "Choose the AI tool to be used"; the prompt box with a vertical scroll bar.
void ArrangeAIDock(const TAIDockParts& Parts, const Shared::TTranslator& Translator);

// `Event` is a key press of Return (or Enter) with Ctrl held.
bool IsCtrlReturnPress(const QEvent& Event);

// A warning box with a single OK button, through the message dialog service; its title is the
// translated title of a warning.
void ShowAIWarning(const QString& Text, const Shared::TTranslator& Translator);

// The message of a failure a request raised: the text of the system's own errors, else what().
QString ExceptionText(const std::exception& Error);

}  // namespace Lumetra::Designer
