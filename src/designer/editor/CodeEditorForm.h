// A borderless form holding one code editor (Editor), made to be embedded: given a parent, it
// fills the parent's contents rectangle and follows it as the parent is resized (a parent that
// puts it into a layout places it itself).
//
// As made, the editor writes in the system's fixed font at 10 points with line numbers in the
// same font at 8 points, without a right-margin line and without code folding. LoadEditorConfig
// gives it the editing options of a code viewer and the colours of the designer's look.
//
// Editor options with no counterpart here: scroll arrows that are disabled, half-page scrolling
// (Page Up and Down move by a whole page), the scroll hint (its following the mouse and its
// showing), the End key that stops at the last non-blank character first, and smart tabs that
// jump to the next word of the line above (Tab moves to the next tab stop). Of the font, the
// system's smoothing is used as it is. Folding stays off, so its settings when turned on (the
// gutter shape's size, the colours of its lines, indent guides, the collapsed-line marker and
// its hint) have no place either. The editor's own ways stand in for the options that are its
// defaults: rectangular selection with Alt and the mouse, drag-and-drop editing, Home to the
// first non-blank character, grouped undo, the caret column kept on vertical moves.
#pragma once

#include <QWidget>

#include "shared/Translator.h"

class QsciScintilla;

namespace Lumetra::Designer {

class TCodeEditorForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCodeEditorForm(QWidget* Parent = nullptr);

  QsciScintilla* const Editor;

  // Gives Editor the options of a code viewer (auto indent, a scroll width that follows the
  // longest line, scroll bars only while needed, Backspace that unindents, Tab that indents,
  // spaces in place of tabs; nothing shown of white space or line ends), folding off, and the
  // colours of the look: white with black text, or black with white text in the dark look
  // (GUI.DarkTheme); the gutter in the editor's background with grey line numbers (it has no
  // gradient or border of its own to set).
  void LoadEditorConfig();

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Takes the parent's contents rectangle unless the parent lays the form out itself.
  void FillParent();
  // The line-number margin wide enough for the editor's lines.
  void UpdateGutterWidth();

  Shared::TTranslator FTranslator;
};

}  // namespace Lumetra::Designer
