// The real runtime host on a private X server with a window manager: the sample compiled by
// the command-line compiler shows its start page, and the window settings of kvo.ini reach the
// window manager.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <cctype>
#include <string>
#include <utility>

#include "browser/AppArchive.h"
#include "runtime/AppIcon.h"
#include "runtime/PrivateDesktop.h"
#include "runtime/RuntimeStartupFixture.h"
#include "shared/Calculations.h"
#include "shared/ExeUtils.h"
#include "shared/SysUtils.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Tests;
using Lumetra::Shared::TAppSettings;

namespace {

QProcessEnvironment DesktopEnvironment(const TPrivateDesktop& Desktop) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), Desktop.Display());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
  return environment;
}

// A running program that is ended when the test is done with it.
class TRunning {
 public:
  TRunning(const QString& Program, const QProcessEnvironment& Environment) {
    FProcess.setProcessEnvironment(Environment);
    FProcess.setStandardOutputFile(QProcess::nullDevice());
    FProcess.setStandardErrorFile(QProcess::nullDevice());
    FProcess.start(Program, {});
  }
  ~TRunning() {
    FProcess.kill();
    FProcess.waitForFinished();
  }
  QProcess& Process() { return FProcess; }

 private:
  QProcess FProcess;
};

// What `Read` gives once it meets `Holds`, or what it gives last when it does not within
// ReadyTimeoutMs. A window that shows its page may still be settling: the window manager frames
// and places it in its own time, and the app fits its size and limits to the frame once it
// knows the frame.
template <typename TRead, typename THolds>
auto Settled(TRead Read, THolds Holds) {
  auto value = Read();
  WaitUntil([&] { return Holds(value = Read()); });
  return value;
}

bool IsLightBlue(const QColor& Colour) {
  return Colour.blue() > 230 && Colour.red() > 190 && Colour.red() < Colour.blue() &&
         Colour.green() < Colour.blue();
}

// The sample, compiled by the staged command-line compiler, carries the edited version block,
// an icon and the loader of its build, and its window shows the start page.
TEST(RuntimeDesktop, TheSampleCompiledByTheCommandLineCompilerShowsItsStartPage) {
  const QString work = NewTempDir(QStringLiteral("sample"));
  ASSERT_TRUE(Lumetra::Shared::TSysUtils::CopyDirectory(
      QStringLiteral(INSTALL_TREE "/Samples/HelloLumetra"), work + "HelloLumetra"));
  const TProgramRun compile = RunProgram(QStringLiteral(INSTALL_TREE "/LumetraCLI.exe"),
                                         {work + "HelloLumetra/HelloLumetra.kvo"}, 120000);
  ASSERT_TRUE(compile.Finished);
  ASSERT_EQ(compile.ExitCode, 0) << compile.Out.toStdString();
  const QString exe = work + "HelloLumetra/app/Hello Lumetra_Win64.exe";
  for (const char* build : {"Win64", "Win32"}) {
    SCOPED_TRACE(build);
    const QString output = work + "HelloLumetra/app/Hello Lumetra_" + build + ".exe";
    const QByteArray bytes = ReadFileBytes(output);
    const QString description = QStringLiteral("Hello Lumetra sample app");
    EXPECT_TRUE(bytes.contains(
        QByteArray(reinterpret_cast<const char*>(description.utf16()), description.size() * 2)));
    EXPECT_FALSE(Lumetra::Runtime::TAppIcon::FromExecutable(output).isNull());
    Lumetra::Shared::TExeUtils utils;
    utils.SetExePath(output);
    QBuffer archiveBytes;
    utils.GetZipFromExe(archiveBytes);
    Lumetra::Browser::TAppArchive archive;
    ASSERT_EQ(archive.Open(archiveBytes.data(), Lumetra::Shared::GetArchivePassword()),
              Lumetra::Browser::TAppArchiveResult::Success);
    EXPECT_TRUE(archive.HasEntry(QStringLiteral("WebView2Loader%1.dll").arg(build)));
    EXPECT_TRUE(archive.HasEntry(QStringLiteral("kvo.ini")));
  }

  TPrivateDesktop desktop;
  ASSERT_TRUE(desktop.Ready()) << desktop.Problem().toStdString();
  TRunning app(exe, DesktopEnvironment(desktop));
  // The page's background shows near the window's top left corner once it has loaded (the
  // window found first may be replaced when the browser joins it).
  QString window;
  QRect area;
  QColor corner;
  EXPECT_TRUE(WaitUntil([&] {
    const QImage screen = desktop.Screenshot();
    // Titled by the app's name, then by the caption the sample's page sets once it is ready.
    const QStringList candidates = desktop.WindowsTitled(QStringLiteral("Hello Lumetra")) +
                                   desktop.WindowsTitled(QStringLiteral("Hello Lumetra - ready"));
    for (const QString& candidate : candidates) {
      area = desktop.Geometry(candidate);
      corner = screen.isNull() ? QColor() : screen.pixelColor(area.left() + 20, area.top() + 20);
      if (IsLightBlue(corner)) window = candidate;
    }
    return !window.isEmpty();
  })) << "no window \"Hello Lumetra\" showed its page; the corner showed "
      << corner.name().toStdString() << "\n"
      << desktop.DescribeClients();
  ASSERT_FALSE(window.isEmpty());
  EXPECT_EQ(Settled([&] { return desktop.FrameGeometry(window).size(); },
                    [](const QSize& Frame) { return Frame == QSize(900, 640); }),
            QSize(900, 640));
  EXPECT_TRUE(desktop.Properties(window, {QStringLiteral("_NET_WM_ICON")}).contains("Icon"));
  // The page has read the window's caption and set it.
  EXPECT_TRUE(WaitUntil([&] {
    return !desktop.WindowsTitled(QStringLiteral("Hello Lumetra - ready")).isEmpty();
  })) << desktop.DescribeClients();
}

struct TWindowCase {
  const char* Name;
  std::function<void(TAppSettings&)> Settings;
  std::function<void(const TPrivateDesktop&, const QString& Window)> Check;
};

bool Maximized(const QString& State) {
  return State.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
         State.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
}

QString Prop(const TPrivateDesktop& Desktop, const QString& Window, const char* Name) {
  return Desktop.Properties(Window, {QString::fromLatin1(Name)});
}

// Whether the window's _NET_WM_STATE comes to meet `Holds` (the window manager answers a
// window's requests in its own time); `Window` names the window at each look.
bool Eventually(const TPrivateDesktop& Desktop, const std::function<QString()>& Window,
                const std::function<bool(const QString&)>& Holds) {
  return Holds(Settled([&] { return Prop(Desktop, Window(), "_NET_WM_STATE"); }, Holds));
}
bool Eventually(const TPrivateDesktop& Desktop, const QString& Window,
                const std::function<bool(const QString&)>& Holds) {
  return Eventually(
      Desktop, [&] { return Window; }, Holds);
}

// The text of a size hint as xprop prints it, such as "minimum size: 640 by 480".
QString SizeHint(const char* Which, const QSize& Size) {
  return QStringLiteral("%1 size: %2 by %3")
      .arg(QString::fromLatin1(Which))
      .arg(Size.width())
      .arg(Size.height());
}

// WM_NORMAL_HINTS once the window has come to the size `Frame` with its frame and its `Which`
// (minimum, maximum) size hints equal its client area: a fixed-size window fitted to its frame.
QString FixedSizeHints(const TPrivateDesktop& Desktop, const QString& Window, const QSize& Frame,
                       std::initializer_list<const char*> Which) {
  return Settled([&] { return Prop(Desktop, Window, "WM_NORMAL_HINTS"); },
                 [&](const QString& Hints) {
                   if (Desktop.FrameGeometry(Window).size() != Frame) return false;
                   const QSize client = Desktop.Geometry(Window).size();
                   for (const char* which : Which)
                     if (!Hints.contains(SizeHint(which, client))) return false;
                   return true;
                 });
}

// The Motif decoration hint that a frameless window sets: flags with the decorations bit, and
// no decorations.
bool Frameless(const TPrivateDesktop& Desktop, const QString& Window) {
  const QString hints = Prop(Desktop, Window, "_MOTIF_WM_HINTS");
  const QStringList values = hints.mid(hints.indexOf('=') + 1).split(',', Qt::SkipEmptyParts);
  return values.size() >= 3 && (values[0].trimmed().toUInt(nullptr, 16) & 2) &&
         values[2].trimmed().toUInt(nullptr, 16) == 0;
}

const QByteArray GreenPage =
    "<html><head><style>html,body{margin:0;height:100%;background:rgb(0,128,96);}</style></head>"
    "<body></body></html>";

// A compiled test app of the Win64 build that shows `Page` as its start page, with its settings
// as `Settings` leaves them (several instances allowed, so that no earlier one stands in its way).
QString TestAppShowing(const QByteArray& Page,
                       const std::function<void(TAppSettings&)>& Settings = {}) {
  TAppArchiveContent content;
  content.Loader = ReadFileBytes(QStringLiteral(ENGINE_LOADER));
  content.Settings.AllowInstances = true;
  if (Settings) Settings(content.Settings);
  TEntries entries = content.Entries();
  for (auto& entry : entries)
    if (entry.first == "myapp/index.html") entry.second = Page;
  return MakeAppExecutable(MakeArchive(entries), QStringLiteral(RUNTIME_WIN64));
}

// The window settings of kvo.ini, each case its own app and its own desktop, so that a slow
// machine gives every case the whole time of a test.
const std::vector<TWindowCase>& WindowCases() {
  static const std::vector<TWindowCase> cases = {
      {"defaults: sizeable, 800 x 600 with the frame, centred", [](TAppSettings&) {},
       [](const TPrivateDesktop& d, const QString& w) {
         const QRect frame =
             Settled([&] { return d.FrameGeometry(w); },
                     [](const QRect& Frame) {
                       return Frame.size() == QSize(800, 600) &&
                              qAbs(Frame.center().x() - TPrivateDesktop::Width / 2) <= 2 &&
                              qAbs(Frame.center().y() - TPrivateDesktop::Height / 2) <= 2;
                     });
         EXPECT_NE(frame, d.Geometry(w));
         EXPECT_EQ(frame.size(), QSize(800, 600));
         EXPECT_NEAR(frame.center().x(), TPrivateDesktop::Width / 2, 2);
         EXPECT_NEAR(frame.center().y(), TPrivateDesktop::Height / 2, 2);
         EXPECT_FALSE(Maximized(Prop(d, w, "_NET_WM_STATE")));
         EXPECT_FALSE(Frameless(d, w));
         EXPECT_FALSE(Prop(d, w, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
       }},
      {"maximized", [](TAppSettings& s) { s.WindowState = 1; },
       [](const TPrivateDesktop& d, const QString& w) {
         EXPECT_TRUE(Eventually(d, w, Maximized));
       }},
      {"state 2 opens normal", [](TAppSettings& s) { s.WindowState = 2; },
       [](const TPrivateDesktop& d, const QString& w) {
         EXPECT_FALSE(Maximized(Prop(d, w, "_NET_WM_STATE")));
       }},
      {"full screen ignores the border",
       [](TAppSettings& s) {
         s.WindowStyle = 1;
         s.WindowBorder = 2;
       },
       [](const TPrivateDesktop& d, const QString& w) {
         EXPECT_TRUE(Eventually(d, w, Maximized));
         EXPECT_TRUE(Frameless(d, w));
       }},
      {"stays on top", [](TAppSettings& s) { s.WindowOrder = 1; },
       [](const TPrivateDesktop& d, const QString& w) {
         EXPECT_TRUE(Eventually(
             d, w, [](const QString& State) { return State.contains("_NET_WM_STATE_ABOVE"); }))
             << w.toStdString() << ": " << Prop(d, w, "_NET_WM_STATE").toStdString() << "\n"
             << d.DescribeClients();
       }},
      {"no border", [](TAppSettings& s) { s.WindowBorder = 0; },
       [](const TPrivateDesktop& d, const QString& w) {
         EXPECT_TRUE(Frameless(d, w));
         EXPECT_FALSE(Maximized(Prop(d, w, "_NET_WM_STATE")));
       }},
      {"dialog border: fixed size", [](TAppSettings& s) { s.WindowBorder = 3; },
       [](const TPrivateDesktop& d, const QString& w) {
         EXPECT_TRUE(Prop(d, w, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DIALOG"));
         const QString hints = FixedSizeHints(d, w, QSize(800, 600), {"minimum", "maximum"});
         EXPECT_EQ(d.FrameGeometry(w).size(), QSize(800, 600));
         const QSize client = d.Geometry(w).size();
         EXPECT_TRUE(hints.contains(SizeHint("minimum", client))) << hints.toStdString();
         EXPECT_TRUE(hints.contains(SizeHint("maximum", client))) << hints.toStdString();
       }},
      {"tool window", [](TAppSettings& s) { s.WindowBorder = 4; },
       [](const TPrivateDesktop& d, const QString& w) {
         EXPECT_TRUE(Prop(d, w, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_UTILITY"));
         const QString hints = FixedSizeHints(d, w, QSize(800, 600), {"maximum"});
         EXPECT_EQ(d.FrameGeometry(w).size(), QSize(800, 600));
         EXPECT_TRUE(hints.contains(SizeHint("maximum", d.Geometry(w).size())))
             << hints.toStdString();
       }},
      {"sizeable tool window", [](TAppSettings& s) { s.WindowBorder = 5; },
       [](const TPrivateDesktop& d, const QString& w) {
         EXPECT_TRUE(Prop(d, w, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_UTILITY"));
         EXPECT_FALSE(Prop(d, w, "WM_NORMAL_HINTS").contains("maximum size"));
       }},
      {"size limits",
       [](TAppSettings& s) {
         s.MinWidth = 400;
         s.MinHeight = 300;
         s.MaxWidth = 1000;
         s.MaxHeight = 700;
       },
       [](const TPrivateDesktop& d, const QString& w) {
         // The limits hold for the window with its frame.
         const auto frame = [&] { return d.FrameGeometry(w).size() - d.Geometry(w).size(); };
         const auto minimum = [&] { return SizeHint("minimum", QSize(400, 300) - frame()); };
         const auto maximum = [&] { return SizeHint("maximum", QSize(1000, 700) - frame()); };
         const QString hints =
             Settled([&] { return Prop(d, w, "WM_NORMAL_HINTS"); },
                     [&](const QString& Hints) {
                       return Hints.contains(minimum()) && Hints.contains(maximum());
                     });
         EXPECT_TRUE(hints.contains(minimum())) << hints.toStdString();
         EXPECT_TRUE(hints.contains(maximum())) << hints.toStdString();
       }},
      {"placed by the window manager, size kept",
       [](TAppSettings& s) {
         s.WindowPosition = 1;
         s.Width = 500;
         s.Height = 400;
       },
       [](const TPrivateDesktop& d, const QString& w) {
         EXPECT_EQ(Settled([&] { return d.FrameGeometry(w).size(); },
                           [](const QSize& Frame) { return Frame == QSize(500, 400); }),
                   QSize(500, 400));
       }},
  };
  return cases;
}

class RuntimeDesktopWindowSettings : public testing::TestWithParam<size_t> {};

TEST_P(RuntimeDesktopWindowSettings, ReachTheWindowManager) {
  const TWindowCase& c = WindowCases()[GetParam()];
  TPrivateDesktop desktop;
  ASSERT_TRUE(desktop.Ready()) << desktop.Problem().toStdString();
  SCOPED_TRACE(c.Name);
  TRunning app(TestAppShowing(GreenPage, c.Settings), DesktopEnvironment(desktop));
  const QString window =
      desktop.WaitForPaintedWindow(QStringLiteral("Test App"), QColor(0, 128, 96));
  ASSERT_FALSE(window.isEmpty()) << "no window \"Test App\" showed its page\n"
                                 << desktop.DescribeClients();
  // The window manager has taken the window once it has framed it.
  ASSERT_TRUE(WaitUntil([&] { return Prop(desktop, window, "_NET_FRAME_EXTENTS").contains("="); }))
      << "the window manager did not frame the window " << window.toStdString();
  c.Check(desktop, window);
}

// The test names spell the cases: "dialog border: fixed size" runs as
// RuntimeDesktopWindowSettings/ReachTheWindowManager/dialog_border_fixed_size.
INSTANTIATE_TEST_SUITE_P(, RuntimeDesktopWindowSettings,
                         testing::Range(size_t(0), WindowCases().size()),
                         [](const testing::TestParamInfo<size_t>& Info) {
                           std::string name;
                           for (const char* c = WindowCases()[Info.param].Name; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c)))
                               name += *c;
                             else if (!name.empty() && name.back() != '_')
                               name += '_';
                           }
                           while (!name.empty() && name.back() == '_') name.pop_back();
                           return name;
                         });

// With DynamicAppTitle the caption follows the page's title; without, it stays the app's name.
TEST(RuntimeDesktop, TheCaptionFollowsThePageOnlyWhenAsked) {
  TPrivateDesktop desktop;
  ASSERT_TRUE(desktop.Ready()) << desktop.Problem().toStdString();
  for (const bool dynamic : {true, false}) {
    SCOPED_TRACE(dynamic);
    const QByteArray page =
        "<html><head><title>first</title><style>html,body{margin:0;height:100%;}</style>"
        "</head><body><script>setTimeout(function () { document.title = 'changed'; "
        "document.body.style.background = 'rgb(255,0,0)'; }, 300);</script></body></html>";
    TRunning app(TestAppShowing(page, [&](TAppSettings& s) { s.DynamicAppTitle = dynamic; }),
                 DesktopEnvironment(desktop));
    // The page turns red once it has changed its title.
    const QString window = desktop.WaitForPaintedWindow(
        dynamic ? QStringLiteral("changed") : QStringLiteral("Test App"), QColor(255, 0, 0));
    EXPECT_FALSE(window.isEmpty()) << "no window with that title turned red\n"
                                   << desktop.DescribeClients();
  }
}

// What the page asks of its window through the bridge reaches the window manager, as the
// window settings of kvo.ini do.
TEST(RuntimeDesktop, ThePagesWindowCallsReachTheWindowManager) {
  TPrivateDesktop desktop;
  ASSERT_TRUE(desktop.Ready()) << desktop.Problem().toStdString();
  struct TCase {
    const char* Name;
    const char* Script;
    // `Window` gives the app's window as it is at the moment: the toolkit may make it anew after
    // the page has been painted (when the browser joins it, or for new window flags).
    std::function<void(const TPrivateDesktop&, const std::function<QString()>& Window)> Check;
  };
  const std::vector<TCase> cases = {
      {"stay on top", "kvo.window.setStyle({style: 'ontop'});",
       [](const TPrivateDesktop& d, const std::function<QString()>& w) {
         EXPECT_TRUE(Eventually(
             d, w, [](const QString& State) { return State.contains("_NET_WM_STATE_ABOVE"); }))
             << w().toStdString() << ": " << Prop(d, w(), "_NET_WM_STATE").toStdString() << "\n"
             << d.DescribeClients();
       }},
      {"maximized", "kvo.window.setState({state: 'maximized'});",
       [](const TPrivateDesktop& d, const std::function<QString()>& w) {
         EXPECT_TRUE(Eventually(d, w, Maximized));
       }},
      {"full screen: no frame, maximized", "kvo.app.enterFullscreen();",
       [](const TPrivateDesktop& d, const std::function<QString()>& w) {
         EXPECT_TRUE(Eventually(d, w, Maximized));
         EXPECT_TRUE(Frameless(d, w()));
       }},
      {"no border", "kvo.window.setBorder({border: 'none'});",
       [](const TPrivateDesktop& d, const std::function<QString()>& w) {
         EXPECT_TRUE(WaitUntil([&] { return Frameless(d, w()); }));
         EXPECT_FALSE(Maximized(Prop(d, w(), "_NET_WM_STATE")));
       }},
      {"a size of its own", "kvo.window.setSize({left: 40, top: 30, width: 520, height: 410});",
       [](const TPrivateDesktop& d, const std::function<QString()>& w) {
         EXPECT_EQ(Settled([&] { return d.FrameGeometry(w()).size(); },
                           [](const QSize& Frame) { return Frame == QSize(520, 410); }),
                   QSize(520, 410));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray page = QByteArray(GreenPage).replace(
        "<body></body>", QByteArray("<body><script>") + c.Script + "</script></body>");
    TRunning app(TestAppShowing(page), DesktopEnvironment(desktop));
    const QString window =
        desktop.WaitForPaintedWindow(QStringLiteral("Test App"), QColor(0, 128, 96));
    ASSERT_FALSE(window.isEmpty()) << "no window \"Test App\" showed its page\n"
                                   << desktop.DescribeClients();
    c.Check(desktop, [&] {
      const QStringList windows = desktop.WindowsTitled(QStringLiteral("Test App"));
      return windows.size() == 1 ? windows.first() : window;
    });
  }
}

// The page's steps on its window, each waiting for the window to show what the one before asked
// (the window manager answers in its own time), then the title "done L T W H" with the outer
// rectangle the window had before the first step. A step the window never shows ends the
// steps with the title "timed out".
const QByteArray WindowStepsScript = R"js(
function until(check, then) {
  var start = Date.now();
  (function poll() {
    check().then(function (ok) {
      if (ok) then();
      else if (Date.now() - start > 100000) kvo.window.setTitle({title: 'timed out'});
      else setTimeout(poll, 50);
    });
  })();
}
function sizeHolds(holds) {
  return function () {
    return kvo.window.getSize().then(function (s) {
      return holds(typeof s === 'string' ? JSON.parse(s) : s);
    });
  };
}
function rect(s) { return [s.left, s.top, s.width, s.height].join(' '); }
// The stored 800 x 600 centred on the screen: the window has been framed and fitted.
function whenPlaced(then) {
  until(sizeHolds(function (s) {
    return s.width == 800 && s.height == 600 && Math.abs(s.left - 240) <= 2 &&
           Math.abs(s.top - 212) <= 2;
  }), function () { kvo.window.getSize().then(function (s) {
    then(typeof s === 'string' ? JSON.parse(s) : s);
  }); });
}
// The window fills the screen (what the toolkit knows of a maximized window's frame may lag).
function whenScreenSized(then) {
  until(sizeHolds(function (s) { return s.width >= 1280 && s.height >= 1000; }), then);
}
function done(initial) { kvo.window.setTitle({title: 'done ' + rect(initial)}); }
)js";

// Waits for the window whose title starts with "done " and gives its id and the rectangle of
// the rest of the title; an empty id when none comes.
std::pair<QString, QRect> WaitForDone(const TPrivateDesktop& Desktop) {
  static const QRegularExpression done(
      QStringLiteral("= \"done (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)\""));
  std::pair<QString, QRect> found;
  WaitUntil([&] {
    for (const QString& id : Desktop.Clients()) {
      const QRegularExpressionMatch match =
          done.match(Desktop.Properties(id, {QStringLiteral("_NET_WM_NAME")}));
      if (!match.hasMatch()) continue;
      found = {id, QRect(match.captured(1).toInt(), match.captured(2).toInt(),
                         match.captured(3).toInt(), match.captured(4).toInt())};
      return true;
    }
    return false;
  });
  return found;
}

// A border the user cannot resize does not stop the page: its size, the maximized state and
// full screen apply, and the window comes back to its normal place and size, locked there again
// with a fixed border. Full screen and back give back the exact place with any border.
TEST(RuntimeDesktop, TheHostsOwnChangesApplyOnAFixedBorder) {
  TPrivateDesktop desktop;
  ASSERT_TRUE(desktop.Ready()) << desktop.Problem().toStdString();
  struct TCase {
    const char* Name;
    int Border;
    const char* Steps;
    // The outer rectangle expected at the end; empty: the one before the first step.
    QRect Expected;
    bool Fixed;
    // How much lower the frame may end: a new border keeps the client area, and a frame that
    // cannot be resized has no resize handle at its bottom.
    int HeightSlack = 0;
  };
  const std::vector<TCase> cases = {
      {"single: the page's size", 1,
       "whenPlaced(function (initial) {"
       "  kvo.window.setSize({left: 40, top: 30, width: 520, height: 410});"
       "  done(initial); });",
       QRect(40, 30, 520, 410), true},
      {"dialog: maximized by the page, then normal", 3,
       "whenPlaced(function (initial) {"
       "  kvo.window.setState({state: 'maximized'});"
       "  whenScreenSized(function () {"
       "    kvo.window.setState({state: 'normal'}); done(initial); }); });",
       QRect(), true},
      {"single: full screen and back", 1,
       "whenPlaced(function (initial) {"
       "  kvo.app.enterFullscreen();"
       "  whenScreenSized(function () { kvo.app.exitFullscreen(); done(initial); }); });",
       QRect(), true},
      {"sizeable: full screen and back", 2,
       "whenPlaced(function (initial) {"
       "  kvo.app.enterFullscreen();"
       "  whenScreenSized(function () { kvo.app.exitFullscreen(); done(initial); }); });",
       QRect(), false},
      {"sizeable, maximized, made single, then normal", 2,
       "whenPlaced(function (initial) {"
       "  kvo.window.setState({state: 'maximized'});"
       "  whenScreenSized(function () {"
       "    kvo.window.setBorder({border: 'single'});"
       "    kvo.window.getBorder().then(function () {"
       "      kvo.window.setState({state: 'normal'}); done(initial); }); }); });",
       QRect(), true, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray page = QByteArray(GreenPage).replace(
        "<body></body>", "<body><script>" + WindowStepsScript + c.Steps + "</script></body>");
    TRunning app(TestAppShowing(page, [&](TAppSettings& s) { s.WindowBorder = c.Border; }),
                 DesktopEnvironment(desktop));
    const std::pair<QString, QRect> done = WaitForDone(desktop);
    const QString window = done.first;
    ASSERT_FALSE(window.isEmpty()) << "the page did not finish its steps\n"
                                   << desktop.DescribeClients();
    const QRect expected = c.Expected.isNull() ? done.second : c.Expected;
    const auto expectedHeight = [&](const QRect& Frame) {
      return Frame.height() <= expected.height() &&
             Frame.height() >= expected.height() - c.HeightSlack;
    };
    const auto holds = [&](const QRect& Frame) {
      return Frame.topLeft() == expected.topLeft() && Frame.width() == expected.width() &&
             expectedHeight(Frame);
    };
    const QRect frame = Settled([&] { return desktop.FrameGeometry(window); }, holds);
    if (c.HeightSlack == 0)
      EXPECT_EQ(frame, expected) << desktop.DescribeClients();
    else
      EXPECT_TRUE(holds(frame)) << ::testing::PrintToString(frame) << " for "
                                << ::testing::PrintToString(expected) << "\n"
                                << desktop.DescribeClients();
    EXPECT_FALSE(Maximized(Prop(desktop, window, "_NET_WM_STATE")));
    if (c.Fixed) {
      const QString hints = FixedSizeHints(desktop, window, frame.size(), {"minimum", "maximum"});
      const QSize client = desktop.Geometry(window).size();
      EXPECT_TRUE(hints.contains(SizeHint("minimum", client))) << hints.toStdString();
      EXPECT_TRUE(hints.contains(SizeHint("maximum", client))) << hints.toStdString();
    }
  }
}

}  // namespace
