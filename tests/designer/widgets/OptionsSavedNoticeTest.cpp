// The "Options saved" notice: it slides open from its middle, stands for its time, and slides
// closed towards its middle, its caption blanked while it slides; a change of page hides it at
// once, also in the middle of a slide.
#include <gtest/gtest.h>

#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include "designer/widgets/OptionsSavedNotice.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Designer;
using Lumetra::Tests::WaitUntil;

namespace {

// What the notice was like when its slide ended.
struct TSlideEnd {
  bool Ended = false;
  bool Visible = false;
  QRect Place;
  QString Text;
  bool TimerRunning = false;
};

class OptionsSavedNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Page.resize(400, 300);
    Page.show();
    QObject::connect(Notice.Slide, &QPropertyAnimation::finished, [this] {
      End = {true, Notice.isVisible(), Notice.geometry(), Notice.text(), Notice.Timer->isActive()};
    });
  }
  QRect FullPlace() const {
    const QSize size = Notice.sizeHint();
    return QRect(QPoint((Page.width() - size.width()) / 2, (Page.height() - size.height()) / 2),
                 size);
  }
  bool SlideEnds() {
    End = {};
    return WaitUntil([this] { return End.Ended; });
  }

  QWidget Page;
  QWidget OtherPage{&Page};
  TOptionsSavedNotice Notice{QStringLiteral("Options saved"),
                             TOptionsSavedNotice::TPlacement::Centre, &Page};
  TSlideEnd End;
};

TEST_F(OptionsSavedNoticeTest, SlidesOpenStandsAndSlidesClosed) {
  const QRect full = FullPlace();
  Notice.ShowNotice();
  // It starts as a point in the middle of its place, blank, its time not yet running.
  EXPECT_TRUE(Notice.isVisible());
  EXPECT_EQ(Notice.Slide->state(), QAbstractAnimation::Running);
  EXPECT_EQ(Notice.Slide->duration(), TOptionsSavedNotice::SlideInTime);
  EXPECT_EQ(Notice.geometry().size(), QSize(0, 0));
  EXPECT_EQ(Notice.geometry().topLeft(), full.center());
  EXPECT_EQ(Notice.text(), "");
  EXPECT_FALSE(Notice.Timer->isActive());

  ASSERT_TRUE(SlideEnds());
  EXPECT_TRUE(End.Visible);
  EXPECT_EQ(End.Place, full);
  EXPECT_EQ(End.Text, "Options saved");
  EXPECT_TRUE(End.TimerRunning);

  // Its time up (or the mouse on it), it slides closed and then goes.
  Notice.HideNotice();
  EXPECT_TRUE(Notice.isVisible());
  EXPECT_EQ(Notice.Slide->state(), QAbstractAnimation::Running);
  EXPECT_EQ(Notice.Slide->duration(), TOptionsSavedNotice::SlideOutTime);
  EXPECT_EQ(Notice.text(), "");
  EXPECT_FALSE(Notice.Timer->isActive());
  ASSERT_TRUE(SlideEnds());
  EXPECT_FALSE(End.Visible);
  EXPECT_EQ(End.Place.size(), QSize(0, 0));
  EXPECT_EQ(End.Place.topLeft(), full.center());
  EXPECT_EQ(Notice.text(), "Options saved");

  // Shown again, it opens to its full place once more.
  Notice.ShowNotice();
  ASSERT_TRUE(SlideEnds());
  EXPECT_EQ(End.Place, full);
}

TEST_F(OptionsSavedNoticeTest, AChangeOfPageHidesItAtOnceEvenWhileItSlides) {
  for (const bool opening : {true, false}) {
    SCOPED_TRACE(opening);
    Notice.MoveToPage(&Page);
    Notice.ShowNotice();
    if (!opening) {
      ASSERT_TRUE(SlideEnds());
      Notice.HideNotice();
    }
    ASSERT_EQ(Notice.Slide->state(), QAbstractAnimation::Running);
    Notice.MoveToPage(&OtherPage);
    EXPECT_FALSE(Notice.isVisible());
    EXPECT_EQ(Notice.Slide->state(), QAbstractAnimation::Stopped);
    EXPECT_FALSE(Notice.Timer->isActive());
    EXPECT_EQ(Notice.text(), "Options saved");
    EXPECT_EQ(Notice.parentWidget(), &OtherPage);
  }
}

}  // namespace
