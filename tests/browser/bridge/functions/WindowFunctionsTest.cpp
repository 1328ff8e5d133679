// kvo.window through the real dispatcher with a window host and a browser form: the exact
// replies, what each function does to the window (the host's calls in order), the members'
// readings, the tray's say in setState, and the runtime-only notices of the designer preview.
#include <QSystemTrayIcon>
#include <functional>

#include "FormBridgeTestBench.h"

using Lumetra::Tests::Request;
using Lumetra::Tests::Success;
using Lumetra::Tests::TFakeBridgeHost;
using Lumetra::Tests::TFormBridgeTest;
using Lumetra::Tests::TMode;

namespace {

using WindowFunctionsTest = TFormBridgeTest;

const QString True = Success(QStringLiteral("true"));
const QString NoReply;

struct TCase {
  int Id;
  QString Data;
  // The reply; empty: none.
  QString Reply;
  // The host's calls, in order.
  QStringList Calls;
  // The host as the case finds it.
  std::function<void(TFakeBridgeHost&)> Given = {};
};

class WindowFunctionsTableTest : public TFormBridgeTest {
 protected:
  void Run(const std::vector<TCase>& Cases) {
    SetMode(Module, TMode::Runtime);
    for (const TCase& c : Cases) {
      SCOPED_TRACE(Request(c.Id, c.Data).toStdString());
      Host.FStaysOnTop = false;
      Host.FWindowState = Qt::WindowNoState;
      Host.FWindowRect = QRect(10, 20, 800, 600);
      Host.FWindowBorder = 2;
      if (c.Given) c.Given(Host);
      Host.Calls.clear();
      EXPECT_EQ(Ask(Request(c.Id, c.Data)), c.Reply);
      EXPECT_EQ(Host.Calls, c.Calls);
    }
    EXPECT_TRUE(Dialogs.Shown.empty());
  }
};

TEST_F(WindowFunctionsTableTest, StyleAndState) {
  const auto onTop = [](TFakeBridgeHost& H) { H.FStaysOnTop = true; };
  const auto states = [](Qt::WindowStates S) {
    return [S](TFakeBridgeHost& H) { H.FWindowState = S; };
  };
  Run({
      {60001, "{}", Success(R"("normal")"), {"StaysOnTop"}},
      {60001, "{}", Success(R"("ontop")"), {"StaysOnTop"}, onTop},
      {60002, R"({"style": "ontop"})", True, {"SetStaysOnTop 1"}},
      // Anything but "ontop" exactly makes a normal window.
      {60002, R"({"style": "OnTop"})", True, {"SetStaysOnTop 0"}, onTop},
      {60002, R"({"style": "normal"})", True, {"SetStaysOnTop 0"}, onTop},
      {60002, "{}", True, {"SetStaysOnTop 0"}, onTop},
      {60002, R"({"style": null})", True, {"SetStaysOnTop 0"}},
      {60002, R"({"style": 1})", True, {"SetStaysOnTop 0"}},
      {60002, R"({"style": ["ontop"]})", NoReply, {}},
      {60003, "{}", Success(R"("normal")"), {"WindowState"}},
      {60003, "{}", Success(R"("minimized")"), {"WindowState"}, states(Qt::WindowMinimized)},
      {60003, "{}", Success(R"("maximized")"), {"WindowState"}, states(Qt::WindowMaximized)},
      {60003,
       "{}",
       Success(R"("minimized")"),
       {"WindowState"},
       states(Qt::WindowMinimized | Qt::WindowMaximized)},
      // Without a tray icon the state alone changes (the icon is not made to ask).
      {60004, R"({"state": "minimized"})", True, {"SetWindowState 1", "TrayIconShown"}},
      {60004, R"({"state": "maximized"})", True, {"SetWindowState 2", "TrayIconShown"}},
      {60004,
       R"({"state": "normal"})",
       True,
       {"SetWindowState 0", "TrayIconShown"},
       states(Qt::WindowMaximized)},
      {60004, "{}", True, {"SetWindowState 0", "TrayIconShown"}},
      // Letter case counts; any other text changes nothing.
      {60004, R"({"state": "Minimized"})", True, {}},
      {60004, R"({"state": ""})", True, {}},
      {60004, R"({"state": 2})", True, {}},
      {60004, R"({"state": {"a": 1}})", NoReply, {}},
  });
  EXPECT_EQ(Host.FTrayIcon, nullptr);
}

TEST_F(WindowFunctionsTableTest, TitleSizeAndBorder) {
  const auto caption = [](TFakeBridgeHost& H) { H.FCaption = R"(A "quoted" \ caption)"; };
  const auto placed = [](TFakeBridgeHost& H) { H.FWindowRect = QRect(-8, 0, 1024, 768); };
  const auto sized = [](int Border) {
    return [Border](TFakeBridgeHost& H) { H.FWindowBorder = Border; };
  };
  Run({
      {60005, "{}", Success(R"("A \"quoted\" \\ caption")"), {"Caption"}, caption},
      {60006, R"({"title": "New caption"})", True, {"SetCaption New caption"}},
      // An empty caption is allowed, and a number is its text.
      {60006, "{}", True, {"SetCaption "}},
      {60006, R"({"title": 12.50})", True, {"SetCaption 12.50"}},
      {60006, R"({"title": [1]})", NoReply, {}},
      {60009,
       "{}",
       Success(R"({"top": 20, "left": 10, "width": 800, "height": 600})"),
       {"WindowRect"}},
      {60009,
       "{}",
       Success(R"({"top": 0, "left": -8, "width": 1024, "height": 768})"),
       {"WindowRect"},
       placed},
      // The members left out or null keep the window's values.
      {60010, R"({"width": 640})", True, {"WindowRect", "SetWindowRect 10 20 640 600"}},
      {60010,
       R"({"top": 1, "left": 2, "width": 3, "height": 4})",
       True,
       {"WindowRect", "SetWindowRect 2 1 3 4"}},
      {60010,
       R"({"height": null, "top": "-5px", "left": "+7"})",
       True,
       {"WindowRect", "SetWindowRect 7 -5 800 600"}},
      // Whole numbers: the digits up to the first other character, 0 when there is none.
      {60010,
       R"({"width": "640.5", "height": 480.9})",
       True,
       {"WindowRect", "SetWindowRect 10 20 640 480"}},
      {60010, R"({"width": "abc", "height": ""})", True, {"WindowRect", "SetWindowRect 10 20 0 0"}},
      {60010,
       R"({"width": " 12", "height": 1e3})",
       True,
       {"WindowRect", "SetWindowRect 10 20 0 1"}},
      {60010,
       R"({"width": "99999999999", "left": "-99999999999"})",
       True,
       {"WindowRect", "SetWindowRect -2147483648 20 2147483647 600"}},
      // A member that ends the call leaves the window as it was.
      {60010, R"({"width": 640, "height": {}})", NoReply, {"WindowRect"}},
      {60011, "{}", Success(R"("none")"), {"WindowBorder"}, sized(0)},
      {60011, "{}", Success(R"("single")"), {"WindowBorder"}, sized(1)},
      {60011, "{}", Success(R"("sizeable")"), {"WindowBorder"}},
      {60011, "{}", Success(R"("dialog")"), {"WindowBorder"}, sized(3)},
      {60011, "{}", Success(R"("toolwindow")"), {"WindowBorder"}, sized(4)},
      {60011, "{}", Success(R"("sizetoolwindow")"), {"WindowBorder"}, sized(5)},
      {60012, R"({"border": "none"})", NoReply, {"SetWindowBorder 0"}},
      {60012, R"({"border": "single"})", NoReply, {"SetWindowBorder 1"}},
      {60012, R"({"border": "sizeable"})", NoReply, {"SetWindowBorder 2"}, sized(0)},
      {60012, R"({"border": "dialog"})", NoReply, {"SetWindowBorder 3"}},
      {60012, R"({"border": "toolwindow"})", NoReply, {"SetWindowBorder 4"}},
      {60012, R"({"border": "sizetoolwindow"})", NoReply, {"SetWindowBorder 5"}},
      {60012, "{}", NoReply, {"SetWindowBorder 2"}, sized(0)},
      // Any other text, letter case included, changes nothing.
      {60012, R"({"border": "Dialog"})", NoReply, {}},
      {60012, R"({"border": ""})", NoReply, {}},
      {60012, R"({"border": 3})", NoReply, {}},
      {60012, R"({"border": [3]})", NoReply, {}},
  });
}

// While the tray icon is shown, a minimized window goes to the tray and comes back in front;
// where no tray shows the icon, the window is only minimized and stays reachable.
TEST_F(WindowFunctionsTest, SetStateHidesToTheTrayOnlyWhileTheTrayShowsTheIcon) {
  SetMode(Module, TMode::Runtime);
  Host.TrayIcon()->show();
  struct TStep {
    const char* State;
    bool SystemTray;
    QStringList Calls;
    bool Visible;
  };
  const TStep steps[] = {
      {"minimized", true, {"SetWindowState 1", "TrayIconShown", "SetWindowVisible 0"}, false},
      {"normal",
       true,
       {"SetWindowState 0", "TrayIconShown", "SetWindowVisible 1", "BringToFront"},
       true},
      {"minimized", true, {"SetWindowState 1", "TrayIconShown", "SetWindowVisible 0"}, false},
      {"maximized",
       true,
       {"SetWindowState 2", "TrayIconShown", "SetWindowVisible 1", "BringToFront"},
       true},
      {"minimized", false, {"SetWindowState 1", "TrayIconShown"}, true},
      {"normal", false, {"SetWindowState 0", "TrayIconShown"}, true},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.State);
    Host.FSystemTrayAvailable = step.SystemTray;
    Host.Calls.clear();
    EXPECT_EQ(Ask(Request(60004, QStringLiteral(R"({"state": "%1"})").arg(step.State))), True);
    EXPECT_EQ(Host.Calls, step.Calls);
    EXPECT_EQ(Host.FVisible, step.Visible);
  }
  // A hidden tray icon has no say.
  Host.FSystemTrayAvailable = true;
  Host.FTrayIcon->hide();
  Host.Calls.clear();
  EXPECT_EQ(Ask(Request(60004, R"({"state": "minimized"})")), True);
  EXPECT_EQ(Host.Calls, QStringList({"SetWindowState 1", "TrayIconShown"}));
  EXPECT_TRUE(Host.FVisible);
}

TEST_F(WindowFunctionsTest, ZoomIsTheServedBrowsersFactor) {
  // Before the browser exists the zoom is the normal one, and a factor goes nowhere.
  for (const TMode mode : {TMode::Runtime, TMode::Designer}) {
    SetMode(Module, mode);
    EXPECT_EQ(Ask(Request(60007, "{}")), Success(R"("1")"));
    EXPECT_EQ(Ask(Request(60008, R"({"factor": 2})")), True);
    EXPECT_EQ(Ask(Request(60008, R"({"factor": "x"})")), Success("false"));
  }
  Lumetra::Tests::TFakeWebView& view = CreateBrowser();
  struct TShown {
    double Zoom;
    const char* Text;
  };
  for (const TShown& c :
       {TShown{1, "1"}, TShown{1.25, "1.25"}, TShown{0.1 + 0.2, "0.3"},
        TShown{1.0 / 3, "0.333333333333333"}, TShown{4.999999, "4.999999"}, TShown{0.25, "0.25"}}) {
    SCOPED_TRACE(c.Text);
    view.Zoom = c.Zoom;
    EXPECT_EQ(Ask(Request(60007, "{}")), Success(QStringLiteral("\"%1\"").arg(c.Text)));
  }
  struct TSet {
    const char* Data;
    bool Read;
    double Zoom;
  };
  const TSet sets[] = {
      {R"({"factor": 1.5})", true, 1.5},
      {R"({"factor": "1.5"})", true, 1.5},
      {R"({"factor": "2E-1"})", true, 0.2},
      {R"({"factor": 1.5e0})", true, 1.5},
      {R"({"factor": "-3"})", true, -3},
      // Not a number with "." as its separator: the zoom returns to 1.
      {R"({"factor": "1,5"})", false, 1},
      {R"({"factor": "1.5x"})", false, 1},
      {R"({"factor": ""})", false, 1},
      {R"({"factor": null})", false, 1},
      {"{}", false, 1},
      {R"({"factor": true})", false, 1},
  };
  for (const TSet& c : sets) {
    SCOPED_TRACE(c.Data);
    view.Zoom = 3;
    EXPECT_EQ(Ask(Request(60008, c.Data)), Success(c.Read ? "true" : "false"));
    EXPECT_EQ(view.Zoom, c.Zoom);
  }
  // An array or object ends the call and leaves the zoom.
  view.Zoom = 3;
  EXPECT_EQ(Ask(Request(60008, R"({"factor": [1]})")), NoReply);
  EXPECT_EQ(view.Zoom, 3);
  // 1.5 comes back as it went in, in the designer preview as well.
  SetMode(Module, TMode::Designer);
  EXPECT_EQ(Ask(Request(60008, R"({"factor": 1.5})")), True);
  EXPECT_EQ(Ask(Request(60007, "{}")), Success(R"("1.5")"));
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
}

// In the designer preview the runtime-only functions show their notice every time, do not
// reply and leave the window alone; getStyle and getTitle answer for the designer's window.
TEST_F(WindowFunctionsTest, TheDesignerPreviewShowsTheNoticesAndAnswersTheOthers) {
  SetMode(Module, TMode::Designer);
  const struct {
    int Id;
    const char* Name;
  } runtimeOnly[] = {{60002, "setStyle"},  {60003, "getState"}, {60004, "setState"},
                     {60006, "setTitle"},  {60009, "getSize"},  {60010, "setSize"},
                     {60011, "getBorder"}, {60012, "setBorder"}};
  for (const auto& f : runtimeOnly) {
    SCOPED_TRACE(f.Name);
    Dialogs.Shown.clear();
    EXPECT_EQ(Ask(Request(f.Id, R"({"style": "ontop", "state": "minimized", "title": "x",
                                    "width": 1, "border": "none"})")),
              NoReply);
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Text,
              QStringLiteral("Calls to kvo.window.%1() works only at runtime.").arg(f.Name));
  }
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
  Dialogs.Shown.clear();
  Host.FStaysOnTop = true;
  EXPECT_EQ(Ask(Request(60001, "{}")), Success(R"("ontop")"));
  EXPECT_EQ(Ask(Request(60005, "{}")), Success(R"("Main window")"));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// Without a window host, the window's functions end without a reply and the zoom still
// answers.
TEST_F(WindowFunctionsTest, WithoutAHostOnlyTheZoomAnswers) {
  SetMode(Module, TMode::Runtime);
  Module.SetMainForm(nullptr);
  for (const int id : {60001, 60002, 60003, 60004, 60005, 60006, 60009, 60010, 60011, 60012})
    EXPECT_EQ(Ask(Request(id, "{}")), NoReply) << id;
  EXPECT_EQ(Ask(Request(60007, "{}")), Success(R"("1")"));
}

}  // namespace
