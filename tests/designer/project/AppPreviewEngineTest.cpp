// An open app's preview over the real engine (headless): the new app's start page is shown, and
// Home goes back to it from another page of the app.
#include "browser/BrowserForm.h"
#include "browser/BrowserFormTests.h"
#include "designer/preview/AppIndexDockForm.h"
#include "designer/project/AppsTestSupport.h"
#include "platform/webview/EngineLoaderTests.h"
#include "support/EventLoopWait.h"
#include "support/WebEngineTests.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::TAppsTest;
using Lumetra::Tests::TFormPage;
using Lumetra::Tests::TTestLoader;
using Lumetra::Tests::WaitUntil;
using Lumetra::Tests::WriteFileBytes;

namespace {

class AppPreviewEngineTest : public TAppsTest {
 protected:
  // The base SetUp runs first so that Dir, Site and Apps exist. The user data folder is then set
  // to a fresh temporary folder before the loader starts, so each run starts the engine with an
  // empty profile.
  void SetUp() override {
    TAppsTest::SetUp();
    qputenv("WEBVIEW2_USER_DATA_FOLDER",
            Lumetra::Tests::NewTempDir(QStringLiteral("userdata")).toUtf8());
    // With ASSERT in SetUp, an engine that does not start stops the test before its body runs.
    ASSERT_TRUE(Loader.StartAndWait());
    Site->show();
  }

  // The fixture owns the engine loader for the whole test, so the engine stays up while the app's
  // preview uses it.
  TTestLoader Loader;
};

TEST_F(AppPreviewEngineTest, HomeGoesBackToTheStartPage) {
  const QString folder = Dir + QStringLiteral("/site/");
  WriteFileBytes(folder + QStringLiteral("start.html"),
                 "<!DOCTYPE html><html><head><title>Start</title></head><body></body></html>");
  WriteFileBytes(folder + QStringLiteral("other.html"),
                 "<!DOCTYPE html><html><head><title>Other</title></head><body></body></html>");
  TAppModule* app = Apps->CreateApp(folder + QStringLiteral("start.html"));
  Lumetra::Browser::TBrowserForm* browser = app->AppIndexDockForm()->BrowserForm();
  // The preview's browser appears only after the engine has created it, so the test waits for it
  // before wrapping it in a TFormPage.
  ASSERT_TRUE(WaitUntil([&] { return browser->Browser() != nullptr; }));
  TFormPage page(*browser);
  // Evaluate gives the value back as script text, so a string title comes back in quotes: a title
  // of Start is read as "\"Start\"".
  const auto title = [&] { return page.Evaluate(QStringLiteral("document.title")); };
  ASSERT_TRUE(WaitUntil([&] { return title() == QStringLiteral("\"Start\""); }))
      << title().toStdString();

  ASSERT_TRUE(page.Open(QStringLiteral("file:///other.html")));
  ASSERT_EQ(title(), QStringLiteral("\"Other\""));

  // Going home navigates asynchronously, so the title is polled until it is the start page's
  // again.
  app->AppIndexDockForm()->GoHomeActionExecute();
  EXPECT_TRUE(WaitUntil([&] { return title() == QStringLiteral("\"Start\""); }))
      << title().toStdString();
}

}  // namespace
