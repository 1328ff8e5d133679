#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "shared/ActivityIndicator.h"
#include "shared/Colors.h"
#include "runtime/EdgeInstallerForm.h"
#include "runtime/RequirePasswordForm.h"
#include "shared/PasswordVerifier.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Runtime;
using namespace Lumetra::Shared;
using Lumetra::Shared::TModalResult;
using Lumetra::Tests::WaitUntil;

namespace {

QRgb PixelOf(QWidget& Widget, QPoint Where) { return Widget.grab().toImage().pixel(Where); }

QImage ImageOf(TActivityIndicator& Indicator) { return Indicator.grab().toImage(); }

// Runs the event loop for `Frames` frames of an animating indicator: one that animated all
// along has advanced by then.
bool WaitForFrames(int Frames) {
  return Lumetra::Tests::WaitForTimerPeriods(TActivityIndicator::FrameDelayMs, Frames);
}

}  // namespace

TEST(Colors, StoredValuesAndSystemColours) {
  const QPalette palette = QGuiApplication::palette();
  struct TCase {
    TColor Value;
    QColor Expected;
  };
  const TCase cases[] = {
      {0x000000FF, QColor(255, 0, 0)},  // red in the low byte
      {0x00FF0000, QColor(0, 0, 255)},  // blue in the high one
      {0x00336699, QColor(0x99, 0x66, 0x33)},
      {0x00000000, QColor(0, 0, 0)},
      {0x02336699, QColor(0x99, 0x66, 0x33)},                        // a logical palette's colour
      {-16777190, palette.color(QPalette::Active, QPalette::Link)},  // hot-tracked items
      {clHotLight, palette.color(QPalette::Active, QPalette::Link)},
      {static_cast<TColor>(0xFF000005u), palette.color(QPalette::Active, QPalette::Base)},
      {static_cast<TColor>(0xFF00000Du), palette.color(QPalette::Active, QPalette::Highlight)},
      {static_cast<TColor>(0xFF000040u), QColor()},  // no such system colour
      {clNone, QColor()},
      {clDefault, QColor()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(ColorToQColor(c.Value), c.Expected);
  }
  EXPECT_EQ(clHotLight, -16777190);
}

TEST(EdgeInstallerForm, BorderlessBusySquareWithAnAnimatingIndicator) {
  TEdgeInstallerForm form;
  EXPECT_EQ(form.size(), QSize(80, 80));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
  EXPECT_EQ(form.cursor().shape(), Qt::BusyCursor);
  EXPECT_EQ(form.Color(), clHotLight);
  EXPECT_EQ(form.palette().color(QPalette::Window),
            QGuiApplication::palette().color(QPalette::Link));
  EXPECT_EQ(form.GetCornerPreference(), 2);

  TActivityIndicator& indicator = *form.ActivityIndicator;
  EXPECT_EQ(indicator.geometry(), QRect(9, 8, 64, 64));
  EXPECT_EQ(indicator.IndicatorColor(), TActivityIndicatorColor::White);
  EXPECT_EQ(indicator.IndicatorSize(), TActivityIndicatorSize::XLarge);
  EXPECT_TRUE(indicator.Animate());
  EXPECT_EQ(indicator.cursor().shape(), Qt::BusyCursor);

  // Not running while hidden; running once shown, and the picture changes with the frame.
  ASSERT_TRUE(WaitForFrames(3));
  EXPECT_EQ(indicator.Frame(), 0);
  form.show();
  const QImage first = ImageOf(indicator);
  ASSERT_TRUE(WaitUntil([&] { return indicator.Frame() >= 2; }));
  EXPECT_NE(ImageOf(indicator), first);

  // Centred on the screen while there is no main form.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

TEST(EdgeInstallerForm, CannotBeClosed) {
  TEdgeInstallerForm form;
  form.show();
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  QTest::keyClick(&form, Qt::Key_F4, Qt::AltModifier);
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
}

TEST(EdgeInstallerForm, RoundedRegionOnePixelLargerThanTheForm) {
  TEdgeInstallerForm form;
  const QRegion mask = form.mask();
  ASSERT_FALSE(mask.isEmpty());
  struct TCase {
    QPoint Pixel;
    bool Inside;
  };
  const TCase cases[] = {
      {{0, 0}, false},  // cut corners
      {{80, 0}, false}, {{0, 80}, false}, {{80, 80}, false},
      {{40, 40}, true}, {{2, 2}, true},   {{79, 79}, true},  // the region reaches 81 x 81
      {{40, 0}, true},  {{0, 40}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Pixel.x() << "," << c.Pixel.y());
    EXPECT_EQ(mask.contains(c.Pixel), c.Inside);
  }
}

TEST(EdgeInstallerForm, ColourAndIndicatorFromTheSettings) {
  TEdgeInstallerForm form;
  form.SetColor(0x00336699);
  form.show();
  // The border around the indicator shows the colour.
  EXPECT_EQ(QColor(PixelOf(form, {4, 40})), QColor(0x99, 0x66, 0x33));

  struct TCase {
    int Colour;
    int Type;
    TActivityIndicatorColor ShownColour;
    TActivityIndicatorType ShownType;
  };
  const TCase cases[] = {
      {0, 0, TActivityIndicatorColor::Black, TActivityIndicatorType::MomentumDots},
      {1, 1, TActivityIndicatorColor::White, TActivityIndicatorType::RotatingSector},
      {1, 2, TActivityIndicatorColor::White, TActivityIndicatorType::SectorRing},
      {7, 9, TActivityIndicatorColor::White, TActivityIndicatorType::MomentumDots},
      {-1, -1, TActivityIndicatorColor::White, TActivityIndicatorType::MomentumDots},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Colour << "/" << c.Type);
    form.SetIndicatorColor(c.Colour);
    form.SetIndicatorType(c.Type);
    EXPECT_EQ(form.ActivityIndicator->IndicatorColor(), c.ShownColour);
    EXPECT_EQ(form.ActivityIndicator->IndicatorType(), c.ShownType);
    EXPECT_EQ(form.IndicatorColor(), static_cast<int>(c.ShownColour));
    EXPECT_EQ(form.IndicatorType(), static_cast<int>(c.ShownType));
  }
}

// Each kind and each colour of indicator draws a picture of its own, in its own ink.
TEST(ActivityIndicator, KindsAndColoursDrawDifferently) {
  TActivityIndicator indicator;
  indicator.SetIndicatorSize(TActivityIndicatorSize::XLarge);
  QList<QImage> pictures;
  for (auto type : {TActivityIndicatorType::MomentumDots, TActivityIndicatorType::RotatingSector,
                    TActivityIndicatorType::SectorRing}) {
    for (auto colour : {TActivityIndicatorColor::Black, TActivityIndicatorColor::White}) {
      indicator.SetIndicatorType(type);
      indicator.SetIndicatorColor(colour);
      const QImage picture = ImageOf(indicator);
      // Some opaque ink, all of the chosen colour.
      int inked = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
          const QColor pixel = picture.pixelColor(x, y);
          if (pixel.alpha() < 250) continue;
          ++inked;
          EXPECT_EQ(pixel.rgb(),
                    colour == TActivityIndicatorColor::White ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
      EXPECT_GT(inked, 10);
      for (const QImage& other : pictures) EXPECT_NE(picture, other);
      pictures << picture;
    }
  }
  const std::pair<TActivityIndicatorSize, int> sizes[] = {{TActivityIndicatorSize::Small, 24},
                                                          {TActivityIndicatorSize::Medium, 32},
                                                          {TActivityIndicatorSize::Large, 48},
                                                          {TActivityIndicatorSize::XLarge, 64}};
  for (const auto& [size, edge] : sizes) {
    indicator.SetIndicatorSize(size);
    EXPECT_EQ(indicator.size(), QSize(edge, edge));
  }
}

TEST(ActivityIndicator, StopsWhenToldOrHidden) {
  TActivityIndicator indicator;
  indicator.show();
  ASSERT_TRUE(WaitForFrames(3));
  EXPECT_EQ(indicator.Frame(), 0);  // not animating
  indicator.SetAnimate(true);
  ASSERT_TRUE(WaitUntil([&] { return indicator.Frame() >= 1; }));
  indicator.hide();
  const int frame = indicator.Frame();
  ASSERT_TRUE(WaitForFrames(3));
  EXPECT_EQ(indicator.Frame(), frame);
}

namespace {

// A verifier of "Sesame7" and the prompt checking it.
class RequirePasswordForm : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Lumetra::Shared::TPasswordVerifier::Create(QStringLiteral("Sesame7"), FVerifier));
    Form.setWindowTitle(QStringLiteral("My App"));
    Form.SetPassword(FVerifier);
  }

  // Runs the prompt modally; `Steps` run one after the other inside the run, each a little
  // after the one before has run, however late the run starts on a busy machine (steps due
  // at once would run in one go, before the prompt has ended its run). A step that would come
  // after the run has ended never runs, in this run or a later one. Whatever the steps did,
  // the run ends in the end.
  TModalResult Run(const std::vector<std::function<void()>>& Steps) {
    QTimer step;
    step.setSingleShot(true);
    size_t next = 0;
    QObject::connect(&step, &QTimer::timeout, &Form, [&] {
      Steps[next++]();
      if (next < Steps.size())
        step.start(20);
      else
        QTimer::singleShot(3000, &step, [this] { Form.close(); });
    });
    step.start(0);
    return Form.ShowModal();
  }

  QString FVerifier;
  TRequirePasswordForm Form;
};

}  // namespace

TEST_F(RequirePasswordForm, SettingsOfThePrompt) {
  TRequirePasswordForm fresh;
  EXPECT_EQ(fresh.windowTitle(), QStringLiteral("[App Name]"));
  EXPECT_TRUE(fresh.Password().isEmpty());
  EXPECT_EQ(fresh.size(), QSize(308, 71));
  EXPECT_EQ(fresh.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_EQ(fresh.GetCornerPreference(), 2);
  QLineEdit& edit = *fresh.PasswordEdit;
  EXPECT_EQ(edit.geometry(), QRect(24, 24, 257, 21));
  EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
  fresh.show();
  edit.setText(QStringLiteral("abc"));
  EXPECT_EQ(edit.displayText(), QStringLiteral("***"));
  // The key at the left.
  const QList<QAction*> actions = edit.actions();
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0]->objectName(), QStringLiteral("key"));
  EXPECT_FALSE(actions[0]->icon().isNull());
  EXPECT_EQ(TRequirePasswordForm::KeyIcon().availableSizes(),
            QList<QSize>({QSize(16, 16), QSize(32, 32)}));
  QWidget* keyButton = nullptr;
  for (QWidget* child : edit.findChildren<QWidget*>())
    if (child->isVisible() && child->geometry().right() < edit.width() / 2) keyButton = child;
  EXPECT_NE(keyButton, nullptr);
}

TEST_F(RequirePasswordForm, RightPasswordClosesAtTheLastKeyRelease) {
  bool openBeforeLastRelease = false;
  const TModalResult result = Run({
      [&] { QTest::keyClicks(Form.PasswordEdit, "Sesame"); },
      [&] { QTest::keyPress(Form.PasswordEdit, Qt::Key_7, Qt::NoModifier); },
      [&] {
        openBeforeLastRelease =
            Form.IsModalRunning() && Form.isVisible() && Form.PasswordEdit->text() == "Sesame7";
        QTest::keyRelease(Form.PasswordEdit, Qt::Key_7, Qt::NoModifier);
      },
  });
  EXPECT_TRUE(openBeforeLastRelease);
  EXPECT_EQ(result, Lumetra::Shared::TModalResult::Ok);
  EXPECT_FALSE(Form.isVisible());
}

TEST_F(RequirePasswordForm, OnlyAKeyReleaseChecksThePassword) {
  struct TCase {
    const char* Name;
    std::function<void(QLineEdit&)> Act;
    TModalResult Result;
  };
  const auto autoRepeatRelease = [](QLineEdit& Edit) {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, "7", true);
    QApplication::sendEvent(&Edit, &release);
  };
  const TCase cases[] = {
      // Pasted with the mouse: nothing until a key is released in the box, whatever key.
      {"pasted", [](QLineEdit& Edit) { Edit.setText("Sesame7"); },
       Lumetra::Shared::TModalResult::Cancel},
      {"pasted-then-shift",
       [](QLineEdit& Edit) {
         Edit.setText("Sesame7");
         QTest::keyClick(&Edit, Qt::Key_Shift);
       },
       Lumetra::Shared::TModalResult::Ok},
      {"pasted-then-repeat",
       [&](QLineEdit& Edit) {
         Edit.setText("Sesame7");
         autoRepeatRelease(Edit);
       },
       Lumetra::Shared::TModalResult::Cancel},
      // Wrong or incomplete passwords, Enter and Esc: the prompt just stays.
      {"wrong", [](QLineEdit& Edit) { QTest::keyClicks(&Edit, "sesame7"); },
       Lumetra::Shared::TModalResult::Cancel},
      {"prefix", [](QLineEdit& Edit) { QTest::keyClicks(&Edit, "Sesame"); },
       Lumetra::Shared::TModalResult::Cancel},
      // The prompt closes as soon as the text matches: a further key comes too late.
      {"longer", [](QLineEdit& Edit) { QTest::keyClicks(&Edit, "Sesame77"); },
       Lumetra::Shared::TModalResult::Ok},
      {"enter-escape",
       [](QLineEdit& Edit) {
         QTest::keyClicks(&Edit, "Sesame");
         QTest::keyClick(&Edit, Qt::Key_Return);
         QTest::keyClick(&Edit, Qt::Key_Escape);
       },
       Lumetra::Shared::TModalResult::Cancel},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Form.PasswordEdit->clear();
    bool openAfterAct = false;
    const TModalResult result = Run({
        [&] { c.Act(*Form.PasswordEdit); },
        [&] {
          openAfterAct = Form.IsModalRunning();
          if (openAfterAct) Form.close();  // the close box
        },
    });
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(openAfterAct, c.Result == Lumetra::Shared::TModalResult::Cancel);
  }
}

TEST_F(RequirePasswordForm, NoStoredPasswordMatchesNothing) {
  Form.SetPassword(QString());
  const TModalResult result = Run({
      [&] { QTest::keyClick(Form.PasswordEdit, Qt::Key_Shift); },
      [&] { Form.close(); },
  });
  EXPECT_EQ(result, Lumetra::Shared::TModalResult::Cancel);
}
