// The progress dialog of a compile: its look as designed, the three ways of asking to cancel
// (the button, Escape, the frame's close) and the label shortened at a word end.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "designer/main/AppCompileProgressForm.h"
#include "support/EventLoopWait.h"

using namespace Lumetra::Designer;
using Lumetra::Tests::WaitUntil;

namespace {

TEST(AppCompileProgressForm, StartsAsDesigned) {
  TAppCompileProgressForm form;
  EXPECT_EQ(form.windowTitle(), "Compile");
  EXPECT_EQ(form.ProgressLabel->text(), "Compile app...");
  EXPECT_EQ(form.CancelButton->text(), "Cancel");
  EXPECT_TRUE(form.CancelButton->isEnabled());
  EXPECT_FALSE(form.Cancelled());
  EXPECT_EQ(form.width(), TAppCompileProgressForm::DesignClientWidth);
  EXPECT_GE(form.height(), TAppCompileProgressForm::DesignClientHeight);
  // Endless, and no close box in the frame.
  EXPECT_EQ(form.ProgressBar->minimum(), 0);
  EXPECT_EQ(form.ProgressBar->maximum(), 0);
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::Dialog));
}

// Each way of asking disables the button at once, puts "Cancelling..." into the caption, the
// button and the label, and leaves the dialog on the screen for the compile to end.
TEST(AppCompileProgressForm, EveryWayOfCancellingAsksOnceAndKeepsTheDialog) {
  const struct {
    const char* Way;
    std::function<void(TAppCompileProgressForm&)> Ask;
  } cases[] = {
      {"the button",
       [](TAppCompileProgressForm& Form) { QTest::mouseClick(Form.CancelButton, Qt::LeftButton); }},
      {"Escape", [](TAppCompileProgressForm& Form) { QTest::keyClick(&Form, Qt::Key_Escape); }},
      {"the frame's close", [](TAppCompileProgressForm& Form) { EXPECT_FALSE(Form.close()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Way);
    TAppCompileProgressForm form;
    form.setWindowTitle("Compile My App");
    form.show();
    ASSERT_TRUE(WaitUntil([&form] { return form.isVisible(); }));
    c.Ask(form);
    EXPECT_TRUE(form.Cancelled());
    EXPECT_FALSE(form.CancelButton->isEnabled());
    EXPECT_EQ(form.windowTitle(), "Cancelling...");
    EXPECT_EQ(form.CancelButton->text(), "Cancelling...");
    EXPECT_EQ(form.ProgressLabel->text(), "Cancelling...");
    EXPECT_TRUE(form.isVisible());
    // Asking again changes nothing.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.Cancelled());
    EXPECT_EQ(form.windowTitle(), "Cancelling...");
  }
}

TEST(AppCompileProgressForm, TheLabelIsShortenedAtAWordEnd) {
  TAppCompileProgressForm form;
  const QFontMetrics metrics = form.ProgressLabel->fontMetrics();
  const int width = TAppCompileProgressForm::ProgressLabelWidth;
  const QString word = "Adding";
  const QString longName = QString("x").repeated(200);
  QString manyWords;
  while (metrics.horizontalAdvance(manyWords) <= 2 * width) manyWords += "word ";
  manyWords = manyWords.trimmed();

  const struct {
    const char* Case;
    QString Text;
  } cases[] = {
      {"a short text", "Adding \"index.html\""},
      {"many words", manyWords},
      {"a long last word", word + " \"" + longName + "\""},
      {"one long word", longName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    form.SetProgressText(c.Text);
    const QString shown = form.ProgressLabel->text();
    EXPECT_EQ(form.ProgressText(), c.Text);
    EXPECT_LE(metrics.horizontalAdvance(shown), width);
    if (metrics.horizontalAdvance(c.Text) <= width) {
      EXPECT_EQ(shown, c.Text);
      continue;
    }
    EXPECT_NE(shown, c.Text);
    if (!c.Text.contains(' ')) continue;  // no word end to cut at: cut inside the word
    ASSERT_TRUE(shown.endsWith("...")) << shown.toStdString();
    const QString kept = shown.chopped(3);
    // Whole words: the kept part ends where a word of the text ends.
    EXPECT_TRUE(c.Text.startsWith(kept + ' ')) << shown.toStdString();
  }
  EXPECT_EQ(
      TAppCompileProgressForm::ShortenAtWordEnd(word + " \"" + longName + "\"", metrics, width),
      word + "...");
}

}  // namespace
