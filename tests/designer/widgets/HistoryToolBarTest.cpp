// The history tool bar over a browser form whose browser is a view without the engine: its
// actions with and without Home, Back and Forward following the view's history, and the bar
// and the browser form going in either order.
#include <gtest/gtest.h>

#include <QAction>
#include <memory>
#include <vector>

#include "browser/BrowserForm.h"
#include "browser/FakeWebView.h"
#include "designer/widgets/HistoryToolBar.h"
#include "platform/webview/EngineLoaderTests.h"

using Lumetra::Browser::TBrowserForm;
using Lumetra::Designer::THistoryToolBar;
using namespace Lumetra::Tests;

namespace {

// A view whose history the test sets, counting the steps asked of it.
class THistoryView : public TFakeWebView {
 public:
  // The history flags come straight from Back and Forward, and the steps only count calls, so the
  // tests can see exactly which step the bar asked for.
  bool CanGoBack() const override { return Back; }
  bool CanGoForward() const override { return Forward; }
  void GoBack() override { ++BackSteps; }
  void GoForward() override { ++ForwardSteps; }

  bool Back = false;
  bool Forward = false;
  int BackSteps = 0;
  int ForwardSteps = 0;
};

// Every browser made while a test runs is a THistoryView, and its raw pointer is kept in FViews
// while the browser form owns the view.
class HistoryToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory captures this fixture; TearDown clears it so no later test builds views through
    // a lambda whose fixture is gone.
    Lumetra::Platform::SetWebViewFactory([this] {
      auto view = std::make_unique<THistoryView>();
      FViews.push_back(view.get());
      return view;
    });
  }
  void TearDown() override { Lumetra::Platform::SetWebViewFactory({}); }

  // A browser form with its browser made.
  std::unique_ptr<TBrowserForm> NewBrowserForm() {
    // The loader must have started before InitializeBrowser. The View cast below holds only
    // because the factory from SetUp made the browser.
    EXPECT_TRUE(FLoader.StartAndWait());
    auto form = std::make_unique<TBrowserForm>();
    form->InitializeBrowser();
    EXPECT_NE(form->Browser(), nullptr);
    return form;
  }
  THistoryView& View(const TBrowserForm& Form) {
    return *static_cast<THistoryView*>(Form.Browser());
  }
  // The flags are set before OnHistoryChanged is called, because the notification is what makes
  // the bar read CanGoBack and CanGoForward again.
  static void ChangeHistory(THistoryView& View, bool Back, bool Forward) {
    View.Back = Back;
    View.Forward = Forward;
    View.OnHistoryChanged();
  }

  TTestLoader FLoader;
  std::vector<THistoryView*> FViews;
};

TEST_F(HistoryToolBarTest, BackAndForwardWithHomeBetweenThemWhenTheOwnerHasOne) {
  struct TCase {
    const char* HomeHint;
    std::vector<const char*> Names;
    std::vector<const char*> Captions;
    std::vector<const char*> Hints;
  };
  // With a Home hint there are three actions in the order Back, Home, Forward, and Home's tool tip
  // and status tip are the hint. With nullptr there are only Back and Forward.
  const TCase cases[] = {
      {"Go to the index page",
       {"GoBackAction", "GoHomeAction", "GoForwardAction"},
       {"Go back", "Home", "Go forward"},
       {"Go back", "Go to the index page", "Go forward"}},
      {nullptr,
       {"GoBackAction", "GoForwardAction"},
       {"Go back", "Go forward"},
       {"Go back", "Go forward"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.HomeHint ? c.HomeHint : "no Home");
    THistoryToolBar bar(nullptr, c.HomeHint);
    EXPECT_EQ(bar.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(bar.isMovable());
    // GoHomeAction is non-null exactly when a hint was given.
    EXPECT_EQ(bar.GoHomeAction() != nullptr, c.HomeHint != nullptr);
    const QList<QAction*> actions = bar.actions();
    ASSERT_EQ(actions.size(), qsizetype(c.Names.size()));
    for (qsizetype i = 0; i < actions.size(); ++i) {
      QAction* action = actions.at(i);
      EXPECT_EQ(action->objectName(), QLatin1String(c.Names.at(i)));
      EXPECT_EQ(action->text(), QLatin1String(c.Captions.at(i)));
      EXPECT_EQ(action->toolTip(), QLatin1String(c.Hints.at(i)));
      EXPECT_EQ(action->statusTip(), QLatin1String(c.Hints.at(i)));
      EXPECT_FALSE(action->icon().isNull()) << c.Names.at(i);
    }
    EXPECT_EQ(actions.first(), bar.GoBackAction());
    EXPECT_EQ(actions.last(), bar.GoForwardAction());
    // Without a browser there is no step to take, and a trigger does nothing.
    EXPECT_FALSE(bar.GoBackAction()->isEnabled());
    EXPECT_FALSE(bar.GoForwardAction()->isEnabled());
    bar.GoBackActionExecute();
    bar.GoForwardActionExecute();
  }
}

TEST_F(HistoryToolBarTest, BackAndForwardFollowTheBrowsersHistoryAndStepInIt) {
  const std::unique_ptr<TBrowserForm> form = NewBrowserForm();
  THistoryView& view = View(*form);
  THistoryToolBar bar(nullptr, "Home");
  // Back is set without a notification, so the enabled state checked below can only come from the
  // bar reading the history when it takes the form.
  view.Back = true;
  // The bar reads the history as it takes the browser form.
  bar.SetBrowserForm(form.get());
  EXPECT_TRUE(bar.GoBackAction()->isEnabled());
  EXPECT_FALSE(bar.GoForwardAction()->isEnabled());

  const struct {
    bool Back;
    bool Forward;
  } histories[] = {{false, false}, {false, true}, {true, true}, {true, false}, {false, false}};
  for (const auto& h : histories) {
    SCOPED_TRACE(testing::Message() << "back " << h.Back << ", forward " << h.Forward);
    ChangeHistory(view, h.Back, h.Forward);
    EXPECT_EQ(bar.GoBackAction()->isEnabled(), h.Back);
    EXPECT_EQ(bar.GoForwardAction()->isEnabled(), h.Forward);
  }

  // With both steps possible, one Back and two Forward triggers must reach the view as 1 and 2
  // steps.
  ChangeHistory(view, true, true);
  bar.GoBackAction()->trigger();
  bar.GoForwardAction()->trigger();
  bar.GoForwardAction()->trigger();
  EXPECT_EQ(view.BackSteps, 1);
  EXPECT_EQ(view.ForwardSteps, 2);
  // Home is the owner's: it takes no step.
  bar.GoHomeAction()->trigger();
  EXPECT_EQ(view.BackSteps, 1);
  EXPECT_EQ(view.ForwardSteps, 2);
}

TEST_F(HistoryToolBarTest, TheBarAndTheBrowserFormMayGoInEitherOrder) {
  {
    SCOPED_TRACE("the bar first");
    const std::unique_ptr<TBrowserForm> form = NewBrowserForm();
    // The form's OnHistoryChanged is set while the bar is attached and empty once the bar is
    // destroyed. The later ChangeHistory then calls an empty handler, not the destroyed bar.
    auto bar = std::make_unique<THistoryToolBar>(nullptr);
    bar->SetBrowserForm(form.get());
    EXPECT_TRUE(form->OnHistoryChanged);
    bar.reset();
    EXPECT_FALSE(form->OnHistoryChanged);
    ChangeHistory(View(*form), true, true);
  }
  {
    SCOPED_TRACE("the browser form first");
    auto form = NewBrowserForm();
    THistoryToolBar bar(nullptr);
    bar.SetBrowserForm(form.get());
    ChangeHistory(View(*form), true, true);
    EXPECT_TRUE(bar.GoBackAction()->isEnabled());
    // With the form gone, UpdateHistoryActions must disable both actions, and the Execute calls
    // run with no form behind them.
    form.reset();
    bar.UpdateHistoryActions();
    EXPECT_FALSE(bar.GoBackAction()->isEnabled());
    EXPECT_FALSE(bar.GoForwardAction()->isEnabled());
    bar.GoBackActionExecute();
    bar.GoForwardActionExecute();
  }
  {
    SCOPED_TRACE("another browser form");
    const std::unique_ptr<TBrowserForm> first = NewBrowserForm();
    const std::unique_ptr<TBrowserForm> second = NewBrowserForm();
    THistoryToolBar bar(nullptr);
    bar.SetBrowserForm(first.get());
    // Taking a second form empties the first form's OnHistoryChanged. A Forward step then reaches
    // only the second view: 1 step there and 0 on the first.
    bar.SetBrowserForm(second.get());
    EXPECT_FALSE(first->OnHistoryChanged);
    ChangeHistory(View(*second), false, true);
    EXPECT_TRUE(bar.GoForwardAction()->isEnabled());
    bar.GoForwardAction()->trigger();
    EXPECT_EQ(View(*second).ForwardSteps, 1);
    EXPECT_EQ(View(*first).ForwardSteps, 0);
  }
}

}  // namespace
