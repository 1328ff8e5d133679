#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "shared/Form.h"
#include "support/EventLoopWait.h"

using namespace Lumetra::Shared;
using Lumetra::Tests::WaitUntil;

namespace {

// Puts the unit default back when a test ends.
class TDefaultCornersScope {
 public:
  explicit TDefaultCornersScope(TRoundedCornerType Value) : FSaved(DefaultRoundedCorners) {
    DefaultRoundedCorners = Value;
  }
  ~TDefaultCornersScope() { DefaultRoundedCorners = FSaved; }

 private:
  TRoundedCornerType FSaved;
};

// A form whose close query answers as told, counting the questions.
class TQueryForm : public TForm {
 public:
  bool AllowClose = true;
  int Queries = 0;

 protected:
  void FormCloseQuery(bool& CanClose) override {
    ++Queries;
    CanClose = AllowClose;
  }
};

// Runs `Step` once the event loop turns (inside a modal run started right after).
void Later(const std::function<void()>& Step, int DelayMs = 0) {
  QTimer::singleShot(DelayMs, qApp, Step);
}

}  // namespace

TEST(Form, RoundedFromTheProgramsStart) {
  EXPECT_EQ(DefaultRoundedCorners, TRoundedCornerType::rcOn);
  TForm form;
  EXPECT_EQ(form.RoundedCorners(), TRoundedCornerType::rcDefault);
  EXPECT_EQ(form.GetCornerPreference(), 2);
}

TEST(Form, CornerPreferenceOfChoiceAndDefault) {
  struct TCase {
    TRoundedCornerType Default;
    TRoundedCornerType Own;
    int Preference;
  };
  const TCase cases[] = {
      {TRoundedCornerType::rcOn, TRoundedCornerType::rcDefault, 2},
      {TRoundedCornerType::rcDefault, TRoundedCornerType::rcDefault, 0},
      {TRoundedCornerType::rcSmall, TRoundedCornerType::rcDefault, 3},
      {TRoundedCornerType::rcOn, TRoundedCornerType::rcOff, 1},
      {TRoundedCornerType::rcOff, TRoundedCornerType::rcOn, 2},
      {TRoundedCornerType::rcDefault, TRoundedCornerType::rcSmall, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Default) * 10 + static_cast<int>(c.Own));
    TDefaultCornersScope scope(c.Default);
    TForm form;
    form.SetRoundedCorners(c.Own);
    EXPECT_EQ(form.GetCornerPreference(), c.Preference);
    form.show();
    EXPECT_EQ(form.SentCornerPreference(), c.Preference);
  }
}

TEST(Form, PreferenceIsSentWhenTheWindowExists) {
  TForm form;
  // No window yet: the choice is only stored.
  form.SetRoundedCorners(TRoundedCornerType::rcSmall);
  EXPECT_EQ(form.CornerPreferenceSendCount(), 0);
  EXPECT_EQ(form.SentCornerPreference(), -1);

  form.show();  // creates the window
  EXPECT_EQ(form.CornerPreferenceSendCount(), 1);
  EXPECT_EQ(form.SentCornerPreference(), 3);

  // Set on the visible window: sent at once; back to the default: the unit default again.
  form.SetRoundedCorners(TRoundedCornerType::rcOff);
  EXPECT_EQ(form.CornerPreferenceSendCount(), 2);
  EXPECT_EQ(form.SentCornerPreference(), 1);
  form.SetRoundedCorners(TRoundedCornerType::rcDefault);
  EXPECT_EQ(form.CornerPreferenceSendCount(), 3);
  EXPECT_EQ(form.SentCornerPreference(), 2);

  // A change of the window kind makes the toolkit recreate the window: sent again.
  form.setWindowFlags(form.windowFlags() | Qt::FramelessWindowHint);
  form.show();
  EXPECT_EQ(form.CornerPreferenceSendCount(), 4);
  EXPECT_EQ(form.SentCornerPreference(), 2);
}

TEST(Form, ModalRunEndsWithTheResultSet) {
  TQueryForm form;
  bool visibleDuringRun = false;
  Later([&] {
    visibleDuringRun = form.isVisible() && form.IsModalRunning();
    form.SetModalResult(TModalResult::Ok);
  });
  EXPECT_EQ(form.ShowModal(), TModalResult::Ok);
  EXPECT_TRUE(visibleDuringRun);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.IsModalRunning());
  EXPECT_EQ(form.ModalResult(), TModalResult::Ok);
  EXPECT_EQ(form.Queries, 1);
}

TEST(Form, ClosingAModalFormGivesCancel) {
  TQueryForm form;
  form.SetModalResult(TModalResult::Yes);  // a result left from before does not end the next run
  Later([&] { form.close(); });
  EXPECT_EQ(form.ShowModal(), TModalResult::Cancel);
  EXPECT_FALSE(form.isVisible());
}

TEST(Form, RefusedCloseKeepsTheModalRunGoing) {
  TQueryForm form;
  form.AllowClose = false;
  int queriesAfterRefusals = -1;
  bool visibleAfterRefusals = false;
  Later([&] {
    form.close();
    form.SetModalResult(TModalResult::Ok);
    // Started from here, so it comes after the run has asked and been refused, however late
    // the run started (two steps due at once would run before the run asks).
    Later(
        [&] {
          queriesAfterRefusals = form.Queries;
          visibleAfterRefusals = form.isVisible();
          form.AllowClose = true;
          form.SetModalResult(TModalResult::Retry);
        },
        50);
  });
  EXPECT_EQ(form.ShowModal(), TModalResult::Retry);
  EXPECT_GE(queriesAfterRefusals, 1);
  EXPECT_TRUE(visibleAfterRefusals);
}

TEST(Form, RefusedCloseKeepsAModelessFormOpen) {
  TQueryForm form;
  form.show();
  form.AllowClose = false;
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Queries, 1);
  form.AllowClose = true;
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
}

TEST(Form, HidingAModalFormFromOutsideGivesCancel) {
  TForm form;
  Later([&] { form.hide(); });
  EXPECT_EQ(form.ShowModal(), TModalResult::Cancel);
}

TEST(Form, ModalRunnerTakesThePlaceOfTheLoop) {
  TForm form;
  int runs = 0;
  TForm::SetModalRunner([&](TForm& Run) {
    ++runs;
    EXPECT_EQ(&Run, &form);
    return TModalResult::Abort;
  });
  EXPECT_EQ(form.ShowModal(), TModalResult::Abort);
  TForm::SetModalRunner({});
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(form.ModalResult(), TModalResult::Abort);
}

TEST(Form, CentredOnTheScreenOrTheMainForm) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  TForm mainForm;
  mainForm.setGeometry(screen.left() + 10, screen.top() + 20, 400, 300);

  struct TCase {
    TFormStartPosition Position;
    bool MainFormShown;
    QPoint Centre;
  };
  const TCase cases[] = {
      {TFormStartPosition::ScreenCenter, true, screen.center()},
      {TFormStartPosition::MainFormCenter, false, screen.center()},
      {TFormStartPosition::MainFormCenter, true,
       QRect(screen.topLeft() + QPoint(10, 20), QSize(400, 300)).center()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Position));
    mainForm.setVisible(c.MainFormShown);
    TForm::SetMainForm(&mainForm);
    TForm form;
    form.resize(100, 60);
    form.SetPosition(c.Position);
    form.show();
    EXPECT_LE((form.frameGeometry().center() - c.Centre).manhattanLength(), 2)
        << form.frameGeometry().center().x() << "," << form.frameGeometry().center().y();
    TForm::SetMainForm(nullptr);
  }
  // Placed where it was put.
  TForm designed;
  designed.move(screen.topLeft() + QPoint(5, 7));
  designed.show();
  EXPECT_EQ(designed.pos(), screen.topLeft() + QPoint(5, 7));
}
