// The designer's hint window, offscreen: the tip the toolkit would show appears in it (a
// control's own, a parent's, an item's, a tab's), in its font with its margin and wrapped
// within its width; the off switch and the time-out come from the configuration at each hint;
// and it goes at its time-out and when the user acts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

#include "designer/main/ProgramHint.h"
#include "shared/ProgramConfig.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Designer;

namespace {

const QString LongText =
    "This hint is long enough to need more than one line at the hint window's width: it goes on "
    "and on with ordinary words, so that the lines can break at word ends only, and it still "
    "has more words to say after the first line has been filled with as many as fit in it.";

class ProgramHintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = std::make_unique<Lumetra::Shared::TProgramConfig>();
    Lumetra::Shared::ProgramConfig = FConfig.get();
    Window.resize(400, 300);
    auto* layout = new QVBoxLayout(&Window);
    Button = new QPushButton("Button", &Window);
    Button->setToolTip("The button's hint");
    Frame = new QWidget(&Window);
    Frame->setToolTip("The frame's hint");
    Label = new QLabel("Inside", Frame);
    List = new QListWidget(&Window);
    List->addItem("plain item");
    List->addItem("hinted item");
    List->item(1)->setToolTip("The item's hint");
    Tabs = new QTabBar(&Window);
    Tabs->addTab("First");
    Tabs->addTab("Second");
    Tabs->setTabToolTip(1, "The tab's hint");
    // A tab whose tip repeats its caption, as a dock panel's does.
    Tabs->addTab("Tom && Jerry");
    Tabs->setTabToolTip(2, "Tom && Jerry");
    for (QWidget* widget : {static_cast<QWidget*>(Button), Frame, static_cast<QWidget*>(List),
                            static_cast<QWidget*>(Tabs)})
      layout->addWidget(widget);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  }
  void TearDown() override { Lumetra::Shared::ProgramConfig = nullptr; }

  Lumetra::Shared::TGUIConfig& GUI() { return *FConfig->GUI; }

  // Asks `Control` for its tip at `Pos`, as the toolkit does when the mouse rests there;
  // whether the request was taken.
  static bool RequestHint(QWidget* Control, const QPoint& Pos = QPoint(5, 5)) {
    QHelpEvent request(QEvent::ToolTip, Pos, Control->mapToGlobal(Pos));
    return QApplication::sendEvent(Control, &request);
  }

  std::unique_ptr<Lumetra::Shared::TProgramConfig> FConfig;
  TProgramHint Hint;
  QWidget Window;
  QPushButton* Button = nullptr;
  QWidget* Frame = nullptr;
  QLabel* Label = nullptr;
  QListWidget* List = nullptr;
  QTabBar* Tabs = nullptr;
};

}  // namespace

TEST_F(ProgramHintTest, ShowsTheTipTheToolkitWouldShowInItsOwnWindow) {
  const struct {
    const char* Case;
    std::function<QWidget*()> Control;
    std::function<QPoint()> Pos;
    QString Shown;  // empty: no hint
  } cases[] = {
      {"a control's own tip", [&] { return Button; }, [] { return QPoint(5, 5); },
       "The button's hint"},
      {"a control without one: its parent's", [&] { return Label; }, [] { return QPoint(2, 2); },
       "The frame's hint"},
      {"an item's tip", [&] { return List->viewport(); },
       [&] { return List->visualItemRect(List->item(1)).center(); }, "The item's hint"},
      {"an item without one", [&] { return List->viewport(); },
       [&] { return List->visualItemRect(List->item(0)).center(); }, ""},
      {"a tab's tip", [&] { return Tabs; }, [&] { return Tabs->tabRect(1).center(); },
       "The tab's hint"},
      {"a tab without one", [&] { return Tabs; }, [&] { return Tabs->tabRect(0).center(); }, ""},
      {"a tab whose tip is its caption: what the tab shows", [&] { return Tabs; },
       [&] { return Tabs->tabRect(2).center(); }, "Tom & Jerry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    Hint.HideHint();
    RequestHint(c.Control(), c.Pos());
    EXPECT_EQ(Hint.isVisible(), !c.Shown.isEmpty());
    if (!c.Shown.isEmpty()) {
      EXPECT_EQ(Hint.HintText(), c.Shown);
    }
    EXPECT_FALSE(QToolTip::isVisible());
  }
}

TEST_F(ProgramHintTest, TheFontTheMarginAndTheWidth) {
  EXPECT_EQ(Hint.font().family(), "Tahoma");
  EXPECT_EQ(Hint.font().pointSize(), 9);
  EXPECT_TRUE(Hint.windowFlags().testFlag(Qt::ToolTip));
  const QFontMetrics metrics(Hint.font());

  RequestHint(Button);
  ASSERT_TRUE(Hint.isVisible());
  // One line, 10 pixels of margin on every side.
  EXPECT_EQ(Hint.height(), metrics.height() + 20);
  EXPECT_GE(Hint.width(), metrics.horizontalAdvance("The button's hint") + 20);
  EXPECT_LE(Hint.width(), metrics.horizontalAdvance("The button's hint") + 22);

  // A long hint wraps at word ends within 600 pixels plus the margin.
  Button->setToolTip(LongText);
  RequestHint(Button);
  EXPECT_EQ(Hint.HintText(), LongText);
  EXPECT_LE(Hint.width(), 620);
  EXPECT_GT(Hint.width(), 520);
  const int lines = (Hint.height() - 20) / metrics.lineSpacing();
  EXPECT_GE(lines, 2);
  EXPECT_GE(metrics.horizontalAdvance(LongText) / 600 + 1, lines - 1);
  EXPECT_EQ(Hint.size(), Hint.HintSize(LongText));
}

TEST_F(ProgramHintTest, OffNoControlShowsATipAndTheControlsKeepTheirTexts) {
  GUI().ShowHints = false;
  for (QWidget* control : {static_cast<QWidget*>(Button), static_cast<QWidget*>(Label),
                           List->viewport(), static_cast<QWidget*>(Tabs)}) {
    SCOPED_TRACE(control->metaObject()->className());
    EXPECT_TRUE(RequestHint(control, control == Tabs
                                         ? Tabs->tabRect(1).center()
                                         : List->visualItemRect(List->item(1)).center()));
    EXPECT_FALSE(Hint.isVisible());
    EXPECT_FALSE(QToolTip::isVisible());
  }
  EXPECT_EQ(Button->toolTip(), "The button's hint");
  EXPECT_EQ(Tabs->tabToolTip(1), "The tab's hint");

  // A tip shown through the toolkit directly, as a menu or a web page does, goes at once.
  QToolTip::showText(Button->mapToGlobal(QPoint(5, 5)), "Shown directly", Button);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 60000));
  GUI().ShowHints = true;
  QToolTip::showText(Button->mapToGlobal(QPoint(5, 5)), "Shown directly", Button);
  QApplication::processEvents();
  EXPECT_TRUE(QToolTip::isVisible());
  QToolTip::hideText();
}

// 30 seconds by default; the hint goes when its time is up (the timer is made short here, so
// that the test does not wait for it).
TEST_F(ProgramHintTest, TheHintGoesAtItsTimeOut) {
  RequestHint(Button);
  ASSERT_TRUE(Hint.isVisible());
  EXPECT_TRUE(Hint.HideTimer()->isActive());
  EXPECT_TRUE(Hint.HideTimer()->isSingleShot());
  EXPECT_EQ(Hint.HideTimer()->interval(), 30000);
  Hint.HideTimer()->start(1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Hint.isVisible(); }, 60000));

  // 0: the toolkit's own rule for a tip, 10 seconds for a short text, longer for a long one.
  GUI().HintsDuration = 0;
  RequestHint(Button);
  EXPECT_EQ(Hint.HideTimer()->interval(), 10000);
  EXPECT_EQ(TProgramHint::HideTimeout(LongText), 10000 + 40 * (LongText.size() - 100));
}

TEST_F(ProgramHintTest, AChangedConfigurationAppliesToTheNextHint) {
  RequestHint(Button);
  EXPECT_EQ(Hint.HideTimer()->interval(), 30000);
  GUI().HintsDuration = 5;
  RequestHint(Button);
  EXPECT_EQ(Hint.HideTimer()->interval(), 5000);
  GUI().ShowHints = false;
  RequestHint(Button);
  EXPECT_FALSE(Hint.isVisible());
  GUI().ShowHints = true;
  RequestHint(Button);
  EXPECT_TRUE(Hint.isVisible());
}

TEST_F(ProgramHintTest, TheHintGoesWhenTheUserActs) {
  const struct {
    const char* Case;
    std::function<void()> Act;
    bool Stays;
  } cases[] = {
      {"a click", [&] { QTest::mouseClick(Button, Qt::LeftButton); }, false},
      {"a key", [&] { QTest::keyClick(Button, Qt::Key_A); }, false},
      {"a modifier key alone", [&] { QTest::keyClick(Button, Qt::Key_Shift); }, true},
      {"the mouse leaves the control",
       [&] {
         QEvent leave(QEvent::Leave);
         QApplication::sendEvent(Button, &leave);
       },
       false},
      {"the mouse leaves another control",
       [&] {
         QEvent leave(QEvent::Leave);
         QApplication::sendEvent(Tabs, &leave);
       },
       true},
      {"the control hides", [&] { Button->hide(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    Button->show();
    RequestHint(Button);
    ASSERT_TRUE(Hint.isVisible());
    c.Act();
    EXPECT_EQ(Hint.isVisible(), c.Stays);
  }

  // An item's hint goes when the mouse moves off the item, not while it moves on it (once the
  // window is laid out again with the button shown).
  Button->show();
  QApplication::processEvents();
  const QRect item = List->visualItemRect(List->item(1));
  RequestHint(List->viewport(), item.center());
  ASSERT_TRUE(Hint.isVisible());
  QTest::mouseMove(List->viewport(), item.center() + QPoint(1, 0));
  EXPECT_TRUE(Hint.isVisible());
  QTest::mouseMove(List->viewport(), List->visualItemRect(List->item(0)).center());
  EXPECT_FALSE(Hint.isVisible());
}
