// The window test of the app options: the app's window settings on it, the instruction per
// border, the status bar's size, and how a modal run ends.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "designer/DesignerTestServices.h"
#include "designer/forms/WindowTestForm.h"
#include "shared/AppSettingsFile.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Shared::TAppSettings;
using Lumetra::Shared::TModalResult;

namespace {

// This builds the status message expected in English. For example, a size of 650 x 420 gives
// "Current size: 650 x 420".
QString SizeText(const QSize& Size) {
  return QStringLiteral("Current size: %1 x %2").arg(Size.width()).arg(Size.height());
}

// Runs the form modally; `During` acts on it once the run has started.
TModalResult RunModal(TWindowTestForm& Form, const std::function<void()>& During) {
  // The zero-delay timer fires only once ShowModal's event loop processes events, so During acts
  // on a dialog whose modal run has already started. Giving &Form as the context ties the timer to
  // the form's lifetime.
  QTimer::singleShot(0, &Form, During);
  return Form.ShowModal();
}

TEST(WindowTestForm, TheDesignedForm) {
  TWindowTestForm form;
  // The designed size is 628 x 444 with a white window background, before any app settings are
  // applied.
  EXPECT_EQ(form.size(), QSize(628, 444));
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(form.windowTitle(), "[App name] - Window preview");
  EXPECT_TRUE(form.InfoTextLabel->wordWrap());
  EXPECT_EQ(form.InfoTextLabel->text(),
            "Resize this window and then use the Save button to apply this window size to your "
            "application window size.");
  EXPECT_EQ(form.SaveButton->text(), "Save");
  EXPECT_TRUE(form.SaveButton->isDefault());
  EXPECT_EQ(form.SaveButton->toolTip(),
            "Click on this button to save this window size, apply to your application window "
            "size settings and then close this window.");
  EXPECT_EQ(form.CancelButton->text(), "Cancel");
  EXPECT_EQ(form.CancelButton->toolTip(),
            "Click on this button to cancel the window size test and close this window.");
  EXPECT_EQ(form.RoundedCorners(), Lumetra::Shared::TRoundedCornerType::rcDefault);

  // The buttons keep to the bottom right corner, above the status bar, as the window grows.
  form.show();
  // At the designed size and at a larger one, Cancel stays within 20 px of the right edge and just
  // above the status bar, and Save stays to its left. QRect's bottom is inclusive, so a status bar
  // that touches the window's bottom ends at height() - 1.
  for (const QSize size : {QSize(628, 444), QSize(900, 700)}) {
    form.resize(size);
    // Processing events lets the layout apply the resize before the geometry is read.
    QCoreApplication::processEvents();
    const QRect cancel = form.CancelButton->geometry();
    EXPECT_LT(form.width() - cancel.right(), 20);
    EXPECT_LE(cancel.bottom(), form.StatusBar->geometry().top());
    EXPECT_LT(form.StatusBar->geometry().top() - cancel.bottom(), 20);
    EXPECT_LT(form.SaveButton->geometry().right(), cancel.left());
    EXPECT_EQ(form.StatusBar->geometry().bottom(), form.height() - 1);
  }
}

TEST(WindowTestForm, TheInstructionOnlyWithABorderTheUserCanResize) {
  // Borders 0 to 5 are tried in turn, and only 2 and 5 show the instruction. isVisible is
  // meaningful only after show, because a hidden widget always reports false.
  for (int border = 0; border <= 5; ++border) {
    SCOPED_TRACE(border);
    TAppSettings settings;
    settings.WindowBorder = border;
    TWindowTestForm form;
    form.ApplyAppWindow("My App", settings);
    form.show();
    EXPECT_EQ(form.InfoTextLabel->isVisible(), border == 2 || border == 5);
  }
  // Full screen has no border.
  TAppSettings settings;
  // WindowStyle 1 is set with the default border, so WindowBorder() reading back 0 shows that the
  // style overrides the border.
  settings.WindowStyle = 1;
  TWindowTestForm form;
  form.ApplyAppWindow("My App", settings);
  form.show();
  EXPECT_EQ(form.WindowBorder(), 0);
  EXPECT_FALSE(form.InfoTextLabel->isVisible());
}

TEST(WindowTestForm, TheStatusBarFollowsEveryResize) {
  TAppSettings settings;
  settings.Width = 700;
  settings.Height = 500;
  TWindowTestForm form;
  form.ApplyAppWindow("My App", settings);
  form.show();
  // The outer size: once framed, the app's stored size.
  EXPECT_EQ(form.StatusBar->currentMessage(), "Current size: 700 x 500");
  // The frame's extra size is measured once the window is shown and framed. The status message
  // reports the outer size, so a client resize to 650 x 420 is expected to show 650 x 420 plus
  // this frame.
  const QSize frame = form.frameGeometry().size() - form.geometry().size();
  form.resize(650, 420);
  EXPECT_EQ(form.StatusBar->currentMessage(), SizeText(QSize(650, 420) + frame));
  // Within the app's limits only.
  form.resize(3, 3);
  // The expected text is taken from the frame geometry that results from the resize. This way the
  // test holds whatever the size limits turn 3 x 3 into.
  EXPECT_EQ(form.StatusBar->currentMessage(), SizeText(form.frameGeometry().size()));
}

// The texts come through the localisation module's catalog in the current language; the size
// and the app's name go into the translated formats.
TEST(WindowTestForm, TheTextsAreTranslated) {
  // The catalog translates the formats themselves, with their %s and %d markers. The form must
  // then fill in the app's name and the two dimensions after translation.
  Tests::TTranslatedTexts texts(
      "[es-ES]\nSave = Guardar\nCancel = Cancelar\n"
      "%s - Window preview = Vista de la ventana: %s\n"
      "Current size: %d x %d = Tama\xc3\xb1o actual: %d por %d\n",
      "es-ES");

  TAppSettings settings;
  settings.Width = 500;
  settings.Height = 400;
  TWindowTestForm form;
  form.ApplyAppWindow("My App", settings);
  form.show();
  // The name "My App" replaces %s in the translated title format.
  EXPECT_EQ(form.windowTitle(), "Vista de la ventana: My App");
  EXPECT_EQ(form.SaveButton->text(), "Guardar");
  EXPECT_EQ(form.CancelButton->text(), "Cancelar");
  EXPECT_EQ(form.StatusBar->currentMessage(),
            QString::fromUtf8("Tama\xc3\xb1o actual: 500 por 400"));
}

TEST(WindowTestForm, TheAppsWindowSettings) {
  struct TCase {
    const char* Name;
    std::function<void(TAppSettings&)> Change;
    std::function<void(TWindowTestForm&)> Check;
  };
  const std::vector<TCase> cases = {
      {"size and limits",
       [](TAppSettings& s) {
         // Only MinWidth and MaxHeight are set. The unset minimum height stays 0 and the unset
         // maximum width stays QWIDGETSIZE_MAX.
         s.Width = 640;
         s.Height = 480;
         s.MinWidth = 320;
         s.MaxHeight = 600;
       },
       [](TWindowTestForm& f) {
         EXPECT_EQ(f.size(), QSize(640, 480));
         EXPECT_EQ(f.minimumSize(), QSize(320, 0));
         EXPECT_EQ(f.maximumSize(), QSize(QWIDGETSIZE_MAX, 600));
         EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
         EXPECT_EQ(f.windowState(), Qt::WindowNoState);
       }},
      {"a single border holds the size",
       [](TAppSettings& s) {
         // With WindowBorder 1, the minimum and maximum are both pinned to the stored 360 x 640.
         s.WindowBorder = 1;
         s.Width = 360;
         s.Height = 640;
       },
       [](TWindowTestForm& f) {
         EXPECT_EQ(f.minimumSize(), QSize(360, 640));
         EXPECT_EQ(f.maximumSize(), QSize(360, 640));
       }},
      {"stay on top as a sizeable tool window",
       [](TAppSettings& s) {
         // WindowOrder 1 adds the stay-on-top hint. WindowBorder 5 makes the window type Tool,
         // which is compared under WindowType_Mask so other flags do not interfere.
         s.WindowOrder = 1;
         s.WindowBorder = 5;
       },
       [](TWindowTestForm& f) {
         EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
         EXPECT_EQ(f.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
       }},
      {"maximized", [](TAppSettings& s) { s.WindowState = 1; },
       [](TWindowTestForm& f) { EXPECT_TRUE(f.windowState().testFlag(Qt::WindowMaximized)); }},
      {"full screen: frameless and maximized",
       [](TAppSettings& s) {
         // This pairs full screen with WindowBorder 1, the border that pins the size in the
         // earlier case. Here the maximum stays unlimited, because full screen overrides it.
         s.WindowStyle = 1;
         s.WindowBorder = 1;
       },
       [](TWindowTestForm& f) {
         EXPECT_TRUE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
         EXPECT_TRUE(f.windowState().testFlag(Qt::WindowMaximized));
         EXPECT_EQ(f.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppSettings settings;
    c.Change(settings);
    TWindowTestForm form;
    // The name holds format characters. The title "100% %d App - Window preview" shows they are
    // inserted literally and never read as a format.
    form.ApplyAppWindow("100% %d App", settings);
    EXPECT_EQ(form.windowTitle(), "100% %d App - Window preview");
    c.Check(form);
  }
}

// The app's name is shown in the title as written, a "[*]" in it included.
TEST(WindowTestForm, TheTitleShowsTheAppsNameAsWritten) {
  TWindowTestForm form;
  form.ApplyAppWindow("Draft [*] & Co", TAppSettings());
  // Qt replaces "[*]" in a window title when the window is modified. The check on the native
  // window's title shows the name's "[*]" still comes through unchanged.
  form.setWindowModified(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_NE(form.windowHandle(), nullptr);
  EXPECT_EQ(form.windowHandle()->title().toStdString(), "Draft [*] & Co - Window preview");
}

TEST(WindowTestForm, SaveGivesTheFinalOuterRectangle) {
  TAppSettings settings;
  settings.WindowPosition = 1;
  TWindowTestForm form;
  form.ApplyAppWindow("My App", settings);
  QRect resized;
  const TModalResult result = RunModal(form, [&] {
    EXPECT_TRUE(form.IsModalRunning());
    // setGeometry sets the client area. The outer rectangle is captured right after, before Save
    // ends the run.
    form.setGeometry(120, 80, 555, 333);
    resized = form.frameGeometry();
    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
  });
  EXPECT_EQ(result, TModalResult::Ok);
  EXPECT_FALSE(form.isVisible());
  // WindowRect keeps the outer rectangle the window had when Save was clicked, even after it is
  // hidden.
  EXPECT_EQ(form.WindowRect(), resized);
  // The outer rectangle holds the client area that was set.
  EXPECT_EQ(form.geometry(), QRect(120, 80, 555, 333));
  EXPECT_TRUE(form.WindowRect().contains(form.geometry()));
  EXPECT_EQ(form.StatusBar->currentMessage(), SizeText(resized.size()));
}

TEST(WindowTestForm, HowAModalRunEnds) {
  struct TCase {
    const char* Name;
    std::function<void(TWindowTestForm&)> Act;
    TModalResult Expected;
  };
  const std::vector<TCase> cases = {
      {"Cancel", [](TWindowTestForm& f) { QTest::mouseClick(f.CancelButton, Qt::LeftButton); },
       TModalResult::Cancel},
      {"closed", [](TWindowTestForm& f) { f.close(); }, TModalResult::Cancel},
      {"Enter saves", [](TWindowTestForm& f) { QTest::keyClick(&f, Qt::Key_Return); },
       TModalResult::Ok},
      {"Enter on the focused Cancel button cancels",
       [](TWindowTestForm& f) {
         // With focus on Cancel, Enter goes to the focused button and not to the default Save.
         f.CancelButton->setFocus();
         QTest::keyClick(f.CancelButton, Qt::Key_Return);
       },
       TModalResult::Cancel},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWindowTestForm form;
    form.ApplyAppWindow("My App", TAppSettings());
    EXPECT_EQ(RunModal(form, [&] { c.Act(form); }), c.Expected);
  }
}

}  // namespace
