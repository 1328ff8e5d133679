// An app's window settings on a plain window: the border flags, size, limits, centring, fixed
// size, stay on top, start state and full screen, and later border changes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <functional>
#include <vector>

#include "shared/AppSettingsFile.h"
#include "shared/AppWindowSettingsMapper.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Shared;

namespace {

// A bare window that hands its events to the mapper, as the programs' windows do.
class TMappedWindow : public QWidget {
 public:
  TAppWindowSettingsMapper Mapper{this};

 protected:
  // The base class handles each event first and the mapper only sees it afterwards, so the mapper
  // cannot change the result returned to Qt. This hook is how the mapper can react once the window
  // is shown, which the maximized case relies on.
  bool event(QEvent* Event) override {
    const bool handled = QWidget::event(Event);
    Mapper.WindowEvent(Event);
    return handled;
  }
};

// Border numbers map to a window type, a frameless hint and sizeability: 0 is a frameless sizeable
// window, 1 a fixed window, 2 a sizeable window, 3 a fixed dialog, 4 a fixed tool and 5 a sizeable
// tool. The unknown 7 and -1 both come out like 2.
TEST(AppWindowSettingsMapper, TheBorders) {
  struct TCase {
    int Border;
    Qt::WindowType Type;
    bool Frameless;
    bool Sizeable;
  };
  for (const TCase& c : {TCase{0, Qt::Window, true, true}, TCase{1, Qt::Window, false, false},
                         TCase{2, Qt::Window, false, true}, TCase{3, Qt::Dialog, false, false},
                         TCase{4, Qt::Tool, false, false}, TCase{5, Qt::Tool, false, true},
                         TCase{7, Qt::Window, false, true}, TCase{-1, Qt::Window, false, true}}) {
    SCOPED_TRACE(c.Border);
    const Qt::WindowFlags flags = TAppWindowSettingsMapper::BorderFlags(c.Border);
    // Masking with Qt::WindowType_Mask keeps only the window type bits, so hints such as
    // FramelessWindowHint do not spoil the comparison.
    EXPECT_EQ(flags & Qt::WindowType_Mask, c.Type);
    EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), c.Frameless);
    EXPECT_EQ(TAppWindowSettingsMapper::BorderIsSizeable(c.Border), c.Sizeable);
  }
}

// Each case starts from default settings, changes a few fields, builds a fresh window and calls
// Apply before anything is shown. The checks then read the window and the mapper's getters.
TEST(AppWindowSettingsMapper, TheSettingsOnAPlainWindow) {
  struct TCase {
    const char* Name;
    std::function<void(TAppSettings&)> Change;
    std::function<void(TMappedWindow&)> Check;
  };
  const std::vector<TCase> cases = {
      {"defaults: the stored size, centred on the desktop, normal", [](TAppSettings&) {},
       [](TMappedWindow& w) {
         EXPECT_EQ(w.size(), QSize(800, 600));
         // The centre is measured against the virtual desktop, not the screen's available area.
         // Two pixels of slack allow for halving an odd remainder when centring.
         const QPoint offCentre =
             w.geometry().center() - QGuiApplication::primaryScreen()->virtualGeometry().center();
         EXPECT_LE(offCentre.manhattanLength(), 2);
         EXPECT_EQ(w.windowState(), Qt::WindowNoState);
         EXPECT_EQ(w.windowFlags() & Qt::WindowType_Mask, Qt::Window);
         EXPECT_FALSE(w.Mapper.StaysOnTop());
         EXPECT_FALSE(w.Mapper.FullScreen());
         EXPECT_EQ(w.Mapper.WindowBorder(), 2);
       }},
      {"placed by the system: Top and Left are not used",
       [](TAppSettings& s) {
         // With WindowPosition 1 the stored Top and Left must be ignored, so the window stays
         // where any new QWidget starts.
         s.WindowPosition = 1;
         s.Top = 300;
         s.Left = 400;
       },
       [](TMappedWindow& w) { EXPECT_EQ(w.pos(), QWidget().pos()); }},
      {"sizes below one are one, negative limits none",
       [](TAppSettings& s) {
         // A width of 0 and a height of -5 are both raised to 1. The negative limits become no
         // limit: a minimum of 0 and a maximum of QWIDGETSIZE_MAX.
         s.Width = 0;
         s.Height = -5;
         s.MinWidth = -1;
         s.MaxHeight = -1;
       },
       [](TMappedWindow& w) {
         EXPECT_EQ(w.size(), QSize(1, 1));
         EXPECT_EQ(w.minimumSize(), QSize(0, 0));
         EXPECT_EQ(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
       }},
      {"limits, 0 meaning none",
       [](TAppSettings& s) {
         // The limits left at their defaults come out as no limit, next to the two that are set.
         s.MinWidth = 200;
         s.MaxHeight = 700;
       },
       [](TMappedWindow& w) {
         EXPECT_EQ(w.minimumSize(), QSize(200, 0));
         EXPECT_EQ(w.maximumSize(), QSize(QWIDGETSIZE_MAX, 700));
       }},
      {"a maximum below the minimum is raised to it",
       [](TAppSettings& s) {
         // Each maximum below its minimum is lifted to it: 300 becomes 500 and 80 becomes 240. The
         // default 800x600 size is then held to 500x240 by those equal limits.
         s.MinWidth = 500;
         s.MaxWidth = 300;
         s.MinHeight = 240;
         s.MaxHeight = 80;
       },
       [](TMappedWindow& w) {
         EXPECT_EQ(w.minimumSize(), QSize(500, 240));
         EXPECT_EQ(w.maximumSize(), QSize(500, 240));
         EXPECT_EQ(w.size(), QSize(500, 240));
       }},
      {"a tool window keeps its size and stays on top",
       [](TAppSettings& s) {
         // Border 4 is a fixed tool, so minimum and maximum both equal the stored 500x300.
         // WindowOrder 1 gives stay-on-top.
         s.WindowBorder = 4;
         s.WindowOrder = 1;
         s.Width = 500;
         s.Height = 300;
       },
       [](TMappedWindow& w) {
         EXPECT_EQ(w.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
         EXPECT_EQ(w.minimumSize(), QSize(500, 300));
         EXPECT_EQ(w.maximumSize(), QSize(500, 300));
         EXPECT_TRUE(w.Mapper.StaysOnTop());
       }},
      {"maximized, given again after the first show", [](TAppSettings& s) { s.WindowState = 1; },
       [](TMappedWindow& w) {
         EXPECT_TRUE(w.windowState().testFlag(Qt::WindowMaximized));
         // After the first show, a later attempt to clear the state is undone by the mapper once
         // the events are processed. It restores maximized.
         w.show();
         w.setWindowState(Qt::WindowNoState);
         QCoreApplication::processEvents();
         EXPECT_TRUE(w.windowState().testFlag(Qt::WindowMaximized));
       }},
      {"full screen: frameless and maximized whatever the border and state",
       [](TAppSettings& s) {
         // Full screen overrides border 1 and state 0. The mapper then reports border 0, and the
         // window has no maximum size.
         s.WindowStyle = 1;
         s.WindowBorder = 1;
         s.WindowState = 0;
       },
       [](TMappedWindow& w) {
         EXPECT_TRUE(w.Mapper.FullScreen());
         EXPECT_EQ(w.Mapper.WindowBorder(), 0);
         EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
         EXPECT_TRUE(w.windowState().testFlag(Qt::WindowMaximized));
         EXPECT_EQ(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppSettings settings;
    c.Change(settings);
    TMappedWindow window;
    window.Mapper.Apply(settings);
    c.Check(window);
  }
}

// Once framed, the stored size and limits are those of the outer window. A border change on a
// shown window keeps it shown and on top; a fixed border holds the size of the moment, a
// sizeable one gets the stored limits back, less the frame.
TEST(AppWindowSettingsMapper, TheFrameAndABorderChangeOnAShownWindow) {
  // The stored sizes count the outer frame, so they can only be checked once the window is shown.
  // For example, MaxWidth 1000 with a frame f pixels wide gives a client maximum of 1000 - f.
  TAppSettings settings;
  settings.WindowOrder = 1;
  settings.Width = 640;
  settings.Height = 480;
  settings.MaxWidth = 1000;
  settings.MinHeight = 300;
  TMappedWindow window;
  window.Mapper.Apply(settings);
  window.show();
  const QSize frame = window.Mapper.FrameSize();
  EXPECT_EQ(frame, window.frameGeometry().size() - window.geometry().size());
  EXPECT_EQ(window.frameGeometry().size(), QSize(640, 480));
  EXPECT_EQ(window.maximumSize(), QSize(1000 - frame.width(), QWIDGETSIZE_MAX));
  EXPECT_EQ(window.minimumSize(), QSize(0, 300 - frame.height()));
  // The client is resized before the border change, so the fixed border must pin 700x500 rather
  // than the stored 640x480.
  window.resize(700, 500);

  // In Qt, changing a shown widget's window flags hides it. The visibility check confirms that the
  // mapper shows it again and keeps stay-on-top.
  window.Mapper.SetWindowBorder(3);
  EXPECT_EQ(window.Mapper.WindowBorder(), 3);
  EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_EQ(window.minimumSize(), QSize(700, 500));
  EXPECT_EQ(window.maximumSize(), QSize(700, 500));
  EXPECT_TRUE(window.Mapper.StaysOnTop());
  EXPECT_TRUE(window.isVisible());

  // Unknown border 42 is reported as 2. The stored limits return, less the frame measured earlier
  // under border 2.
  window.Mapper.SetWindowBorder(42);
  EXPECT_EQ(window.Mapper.WindowBorder(), 2);
  EXPECT_EQ(window.maximumSize(), QSize(1000 - frame.width(), QWIDGETSIZE_MAX));
  EXPECT_EQ(window.minimumSize(), QSize(0, 300 - frame.height()));
  EXPECT_TRUE(window.isVisible());

  // Clearing stay-on-top must also leave the window shown after its flags change.
  window.Mapper.SetStaysOnTop(false);
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
