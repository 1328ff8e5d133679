// The code editor form: the form and its editor as made, the form filling the parent it is put
// into, the editing options and the look that LoadEditorConfig gives, light and dark, as painted.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "designer/editor/CodeEditorForm.h"
#include "designer/editor/HighlightersModule.h"
#include "designer/project/AppOptionsDockForm.h"
#include "shared/ProgramConfig.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Designer;
using Lumetra::Shared::TProgramConfig;

namespace {

long Send(QsciScintilla& Editor, unsigned int Message, unsigned long Argument = 0) {
  return Editor.SendScintilla(Message, Argument);
}

QColor StyleColour(QsciScintilla& Editor, unsigned int Message, int Style) {
  const long bgr = Send(Editor, Message, static_cast<unsigned long>(Style));
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// How high the ink of `Text` stands on the first line of `Editor` as painted: the rows of its
// viewport that hold a pixel other than the paper's.
int InkHeight(QsciScintilla& Editor, const QString& Text) {
  Editor.setText(Text);
  Editor.resize(400, 120);
  const QImage image = Editor.viewport()->grab().toImage();
  const QColor paper = image.pixelColor(image.width() - 1, image.height() - 1);
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width() / 2; ++x)
      if (image.pixelColor(x, y) != paper) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  return top < 0 ? 0 : bottom - top + 1;
}

// A program configuration for the test's lifetime.
class TConfigScope {
 public:
  explicit TConfigScope(bool DarkTheme) : FConfig(std::make_unique<TProgramConfig>()) {
    FConfig->GUI->DarkTheme = DarkTheme;
    Lumetra::Shared::ProgramConfig = FConfig.get();
  }
  ~TConfigScope() { Lumetra::Shared::ProgramConfig = nullptr; }

 private:
  std::unique_ptr<TProgramConfig> FConfig;
};

TEST(CodeEditorForm, TheDesignedForm) {
  TCodeEditorForm form;
  EXPECT_EQ(form.windowTitle(), "Code Editor");
  EXPECT_EQ(form.size(), QSize(941, 718));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(form.Editor->parentWidget(), &form);

  QsciScintilla& editor = *form.Editor;
  const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  EXPECT_EQ(editor.font().family(), fixed);
  EXPECT_EQ(Send(editor, QsciScintilla::SCI_STYLEGETSIZE, QsciScintilla::STYLE_DEFAULT), 10);
  EXPECT_EQ(Send(editor, QsciScintilla::SCI_STYLEGETSIZE, QsciScintilla::STYLE_LINENUMBER), 8);
  EXPECT_EQ(editor.edgeMode(), QsciScintilla::EdgeNone);
  EXPECT_EQ(editor.folding(), QsciScintilla::NoFoldStyle);
  EXPECT_TRUE(editor.marginLineNumbers(0));
  EXPECT_EQ(editor.marginWidth(1), 0);

  // The line numbers' margin grows with the number of lines.
  const int narrow = editor.marginWidth(0);
  EXPECT_GT(narrow, 0);
  editor.setText(QString("x\n").repeated(12345));
  EXPECT_GT(editor.marginWidth(0), narrow);
}

TEST(CodeEditorForm, FillsTheParentItIsPutInto) {
  for (const bool atCreation : {true, false}) {
    SCOPED_TRACE(atCreation);
    QWidget panel;
    panel.setContentsMargins(10, 0, 10, 10);
    panel.resize(400, 300);
    panel.show();
    auto* form = atCreation ? new TCodeEditorForm(&panel) : new TCodeEditorForm;
    if (!atCreation) form->setParent(&panel);
    EXPECT_FALSE(form->isWindow());
    EXPECT_EQ(form->geometry(), panel.contentsRect());
    panel.resize(640, 480);
    EXPECT_EQ(form->geometry(), QRect(10, 0, 620, 470));
    panel.setContentsMargins(0, 0, 0, 0);
    EXPECT_EQ(form->geometry(), QRect(0, 0, 640, 480));
  }
}

TEST(CodeEditorForm, LoadEditorConfigGivesTheEditingOptions) {
  struct TCase {
    const char* Name;
    QString Text;
    int Line, Index;  // where the keys are typed
    Qt::Key Key;
    QString Expected;
  };
  const TCase cases[] = {
      // Tab indents with spaces, to the next tab stop.
      {"tab", "", 0, 0, Qt::Key_Tab, "        "},
      // Return keeps the indent of the line.
      {"auto indent", "  x", 0, 3, Qt::Key_Return, "  x\n  "},
      // Backspace in the indent takes one indent level.
      {"backspace unindents", "                x", 0, 16, Qt::Key_Backspace, "        x"},
  };
  TConfigScope config(false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCodeEditorForm form;
    form.LoadEditorConfig();
    QsciScintilla& editor = *form.Editor;
    editor.setEolMode(QsciScintilla::EolUnix);
    editor.setText(c.Text);
    editor.setCursorPosition(c.Line, c.Index);
    QTest::keyClick(&editor, c.Key);
    EXPECT_EQ(editor.text(), c.Expected);
  }
}

TEST(CodeEditorForm, LoadEditorConfigShowsScrollBarsOnlyWhileNeeded) {
  TConfigScope config(false);
  TCodeEditorForm form;
  form.LoadEditorConfig();
  form.resize(300, 200);
  form.show();
  QsciScintilla& editor = *form.Editor;
  editor.setText("a\nb");
  QCoreApplication::processEvents();
  EXPECT_FALSE(editor.verticalScrollBar()->isVisible());
  EXPECT_FALSE(editor.horizontalScrollBar()->isVisible());
  // The scroll width follows the longest line.
  editor.setText(QString("x\n").repeated(100) + QString("y").repeated(400));
  editor.setCursorPosition(100, 399);
  QCoreApplication::processEvents();
  EXPECT_TRUE(editor.verticalScrollBar()->isVisible());
  EXPECT_TRUE(editor.horizontalScrollBar()->isVisible());
}

TEST(CodeEditorForm, LoadEditorConfigColoursEditorAndGutterByTheLook) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    TConfigScope config(dark);
    TCodeEditorForm form;
    form.LoadEditorConfig();
    QsciScintilla& editor = *form.Editor;
    const QColor background = dark ? Qt::black : Qt::white;
    EXPECT_EQ(editor.paper(), background);
    EXPECT_EQ(editor.color(), dark ? QColor(Qt::white) : QColor(Qt::black));
    EXPECT_EQ(StyleColour(editor, QsciScintilla::SCI_STYLEGETBACK, QsciScintilla::STYLE_LINENUMBER),
              background);
    EXPECT_EQ(StyleColour(editor, QsciScintilla::SCI_STYLEGETFORE, QsciScintilla::STYLE_LINENUMBER),
              QColor(0x80, 0x80, 0x80));

    // As painted: the gutter and the text area on the background, the numbers grey.
    editor.setText("a\nb\nc");
    form.resize(300, 200);
    form.show();
    const QImage image = editor.viewport()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const int gutter = editor.marginWidth(0);
    EXPECT_EQ(image.pixelColor(1, image.height() - 2), background);
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2), background);
    int numberPixels = 0;
    for (int y = 0; y < image.height() / 2; ++y)
      for (int x = 0; x < gutter; ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (pixel == background) continue;
        ++numberPixels;
        // Grey, between the background and the numbers' grey.
        EXPECT_TRUE(pixel.red() == pixel.green() && pixel.green() == pixel.blue())
            << pixel.name().toStdString();
        EXPECT_TRUE(dark ? pixel.red() <= 0x80 : pixel.red() >= 0x80) << pixel.name().toStdString();
      }
    EXPECT_GT(numberPixels, 0);
  }
}

// Every code editor of the designer draws its text at a readable size, whatever the styles the
// highlighter gives: the app options' script editor (13 pixels) and the code editor of the code
// generation panel in each highlighter's two schemes.
TEST(CodeEditorForm, EveryEditorOfTheDesignerDrawsReadableText) {
  constexpr int Readable = 10;
  const QString text = QStringLiteral("Wg| x = 1; // Wg");
  {
    TAppOptionsDockForm options;
    options.resize(800, 600);
    options.show();
    options.TreeView->setCurrentItem(
        options.TreeView->topLevelItem(TAppOptionsDockForm::JavascriptPage));
    QsciScintilla& editor = *options.JavascriptEditor;
    EXPECT_GE(InkHeight(editor, text), Readable);
    // The line as high as the font's 13 pixels, or a little more.
    const long line = Send(editor, QsciScintilla::SCI_TEXTHEIGHT, 0);
    EXPECT_GE(line, 13);
    EXPECT_LE(line, 20);
  }
  THighlightersModule highlighters;
  for (const THighlighterLanguage language :
       {THighlighterLanguage::JavaScript, THighlighterLanguage::HTML, THighlighterLanguage::CSS,
        THighlighterLanguage::JSON, THighlighterLanguage::XML,
        THighlighterLanguage::UnixShellScript, THighlighterLanguage::Batch,
        THighlighterLanguage::PHP})
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(testing::Message() << int(language) << (dark ? " dark" : " light"));
      TCodeEditorForm form;
      form.Editor->setLexer(highlighters.Highlighter(language, dark));
      EXPECT_GE(InkHeight(*form.Editor, text), Readable);
      form.Editor->setLexer(nullptr);
    }
}

}  // namespace
