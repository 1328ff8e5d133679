/*
 * A borderless widget wrapping one QScintilla editor that sizes itself to its parent. The
 * constructor sets fonts and margins, then watches the parent through an event filter. event()
 * moves that filter when the form is reparented, and eventFilter refits the form on the parent's
 * resizes through FillParent. UpdateGutterWidth resizes the line-number margin whenever the line
 * count changes. LoadEditorConfig is called separately and sets the editing options and the light
 * or dark colours.
 */
#include "designer/editor/CodeEditorForm.h"

#include <Qsci/qsciscintilla.h>

#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>

#include "designer/editor/TokenStyles.h"
#include "shared/ProgramConfig.h"

namespace Lumetra::Designer {

namespace {

constexpr int EditorPointSize = 10;
constexpr int GutterPointSize = 8;
// Margin 0 shows line numbers; margin 1 (symbols) is hidden by giving it zero width.
constexpr int LineNumberMargin = 0;
constexpr int SymbolMargin = 1;
// The colour of the line numbers.
const QColor LineNumberColour(0x80, 0x80, 0x80);

}  // namespace

TCodeEditorForm::TCodeEditorForm(QWidget* Parent)
    : QWidget(Parent, Qt::FramelessWindowHint), Editor(new QsciScintilla(this)) {
  setObjectName(QStringLiteral("CodeEditorForm"));
  setWindowTitle(FTranslator.T("Code Editor"));
  resize(941, 718);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Editor);

  Editor->setObjectName(QStringLiteral("Editor"));
  Editor->setUtf8(true);
  Editor->setFont(FixedFont(EditorPointSize));
  Editor->setMarginsFont(FixedFont(GutterPointSize));
  Editor->setMarginLineNumbers(LineNumberMargin, true);
  Editor->setMarginWidth(SymbolMargin, 0);
  Editor->setEdgeMode(QsciScintilla::EdgeNone);
  Editor->setFolding(QsciScintilla::NoFoldStyle);
  connect(Editor, &QsciScintilla::linesChanged, this, &TCodeEditorForm::UpdateGutterWidth);
  // This first call sizes the margin for the current line count before any change arrives.
  UpdateGutterWidth();

  if (Parent) {
    Parent->installEventFilter(this);
    FillParent();
  }
}

void TCodeEditorForm::LoadEditorConfig() {
  // Without a loaded ProgramConfig the light colours are used.
  const bool dark = Shared::ProgramConfig && Shared::ProgramConfig->GUI->DarkTheme;
  const QColor background = dark ? Qt::black : Qt::white;
  const QColor text = dark ? Qt::white : Qt::black;

  Editor->setAutoIndent(true);
  // A width of 1 with tracking lets the horizontal scroll range grow to the widest line shown.
  Editor->setScrollWidth(1);
  Editor->setScrollWidthTracking(true);
  Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Editor->setBackspaceUnindents(true);
  Editor->setTabIndents(true);
  Editor->setIndentationsUseTabs(false);
  Editor->setWhitespaceVisibility(QsciScintilla::WsInvisible);
  Editor->setEolVisibility(false);
  Editor->setIndentationGuides(false);
  Editor->setFolding(QsciScintilla::NoFoldStyle);

  Editor->setPaper(background);
  Editor->setColor(text);
  Editor->setCaretForegroundColor(text);
  Editor->setMarginsBackgroundColor(background);
  Editor->setMarginsForegroundColor(LineNumberColour);
}

bool TCodeEditorForm::event(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ParentAboutToChange:
      // The filter leaves the old parent before it is swapped; ParentChange then installs it on
      // the new one and refits.
      if (parentWidget()) parentWidget()->removeEventFilter(this);
      break;
    case QEvent::ParentChange:
      if (parentWidget()) {
        parentWidget()->installEventFilter(this);
        FillParent();
      }
      break;
    default:
      break;
  }
  return QWidget::event(Event);
}

bool TCodeEditorForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == parentWidget() &&
      (Event->type() == QEvent::Resize || Event->type() == QEvent::ContentsRectChange))
    FillParent();
  return QWidget::eventFilter(Watched, Event);
}

void TCodeEditorForm::FillParent() {
  QWidget* parent = parentWidget();
  if (!parent || isWindow()) return;
  // A parent whose top layout holds the form places it itself; only that layout is searched, not
  // nested ones.
  if (parent->layout() && parent->layout()->indexOf(this) >= 0) return;
  setGeometry(parent->contentsRect());
}

void TCodeEditorForm::UpdateGutterWidth() {
  // The extra "0" pads the gutter by one digit: 99 lines are measured as "099" and 100 lines as
  // "0100". At least one line is assumed, so an empty editor still gets a digit.
  const QString digits = QString::number(qMax(Editor->lines(), 1));
  Editor->setMarginWidth(LineNumberMargin, QStringLiteral("0") + digits);
}

}  // namespace Lumetra::Designer
