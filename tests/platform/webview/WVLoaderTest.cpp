// The process's engine loader: its states after the loader check, and the environment it
// passes on to the engine (the profile's folder, the engine's switches, which a page can see).
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <optional>

#include "platform/webview/EngineLoaderTests.h"
#include "platform/webview/QtWebView.h"
#include "platform/webview/WVLoader.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"
#include "support/WebEngineTests.h"

using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

// Each test gets the fake loader check. The three variables the loader reads are cleared so that
// nothing inherited from the environment or from an earlier test changes the result.
class WVLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEngineLoader(&FCheck);
    qunsetenv("WEBVIEW2_USER_DATA_FOLDER");
    qunsetenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  }
  // Putting back the real check keeps the fake, which dies with the fixture, from being called
  // later.
  void TearDown() override { SetEngineLoader(nullptr); }

  TFakeEngineLoader FCheck;
};

// The check is made once when a loader path is set, and its answer chooses Initialized or Error.
// With no path the state is Error and the check is never called (Checks stays 0).
TEST_F(WVLoaderTest, TheLoaderCheckDecidesTheStateWhenItStarts) {
  struct TCase {
    const char* Name;
    QString Path;
    bool Installed;
    TWVLoader::TState State;
    int Checks;
  };
  const QString path = TestRoot() + QStringLiteral("/Win64/WebView2Loader.dll");
  for (const TCase& c : {TCase{"engine found", path, true, TWVLoader::TState::Initialized, 1},
                         TCase{"engine missing", path, false, TWVLoader::TState::Error, 1},
                         TCase{"no loader given", QString(), true, TWVLoader::TState::Error, 0}}) {
    SCOPED_TRACE(c.Name);
    FCheck.Installed = c.Installed;
    FCheck.Checks = 0;
    // A fresh loader for each case, so no state carries over between cases.
    TWVLoader loader;
    EXPECT_EQ(loader.State(), TWVLoader::TState::NotStarted);
    loader.SetLoaderDllPath(c.Path);
    // The first start reports true even when it ends in Error.
    EXPECT_TRUE(loader.StartWebView2());
    EXPECT_EQ(loader.State(), c.State);
    EXPECT_EQ(FCheck.Checks, c.Checks);
    EXPECT_EQ(loader.Initialized(), c.State == TWVLoader::TState::Initialized);
    EXPECT_EQ(loader.InitializationError(), c.State == TWVLoader::TState::Error);
    EXPECT_EQ(loader.ErrorMessage().isEmpty(), c.State != TWVLoader::TState::Error);
    // An error caused by the check must name the path that was checked.
    if (!c.Path.isEmpty() && c.State == TWVLoader::TState::Error) {
      EXPECT_TRUE(loader.ErrorMessage().contains(c.Path)) << loader.ErrorMessage().toStdString();
    }
    if (c.Checks) {
      EXPECT_EQ(FCheck.LastPath, c.Path);
    }
    // A second start changes nothing.
    EXPECT_FALSE(loader.StartWebView2());
    EXPECT_EQ(loader.State(), c.State);
  }
}

// The profile folder always ends in a separator. Setting the variable with or without a trailing
// slash gives the same folder. When it is unset, the folder is the app's local data location plus
// "/".
TEST_F(WVLoaderTest, TheProfileFolderComesFromTheEnvironment) {
  struct TCase {
    std::optional<QString> Variable;
    QString Expected;
  };
  const QString folder = NewTempDir(QStringLiteral("data"));
  // Drops the trailing separator that NewTempDir adds, to test the variable without one.
  const QString withoutSlash = folder.chopped(1);
  for (const TCase& c :
       {TCase{withoutSlash, folder}, TCase{folder, folder},
        TCase{std::nullopt,
              QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/"}}) {
    SCOPED_TRACE(c.Variable.value_or(QStringLiteral("(unset)")).toStdString());
    if (c.Variable)
      qputenv("WEBVIEW2_USER_DATA_FOLDER", c.Variable->toUtf8());
    else
      qunsetenv("WEBVIEW2_USER_DATA_FOLDER");
    TWVLoader loader;
    // The folder is only worked out by the start.
    EXPECT_EQ(loader.UserDataFolder(), QString());
    loader.StartWebView2();
    EXPECT_EQ(loader.UserDataFolder(), c.Expected);
  }
}

// The engine's switches are any existing flags followed by the extra browser arguments, with
// spaces trimmed and blank arguments dropped. A token with a quoted value is quoted whole instead.
// --disable-web-security is removed in any letter case, with one or two dashes, quoted, or with a
// value, from both sources. A switch that only starts with that name, such as
// --disable-web-security-x, is kept.
TEST_F(WVLoaderTest, TheBrowserArgumentsBecomeTheEnginesSwitches) {
  struct TCase {
    const char* Name;
    std::optional<QByteArray> Own;
    std::optional<QByteArray> Arguments;
    QByteArray Expected;
  };
  for (const TCase& c :
       {TCase{"arguments only", std::nullopt, QByteArray("--a --b=1"), QByteArray("--a --b=1")},
        TCase{"after the engine's own", QByteArray("--own"), QByteArray(" --a "),
              QByteArray("--own --a")},
        TCase{"blank arguments", QByteArray("--own"), QByteArray("  "), QByteArray("--own")},
        // Set even when empty: the engine then takes no switch from the program's arguments.
        TCase{"none", std::nullopt, std::nullopt, QByteArray()},
        TCase{"quoted value kept whole", std::nullopt, QByteArray("--lang=\"de DE\" --x"),
              QByteArray("\"--lang=de DE\" --x")},
        // The default browser arguments of every app and of the designer.
        TCase{"web security stays on", std::nullopt,
              QByteArray("--disable-logging --disable-web-security "
                         "--disable-features=RendererCodeIntegrity "
                         "--enable-features=msSpeechRecognition "
                         "--autoplay-policy=no-user-gesture-required"),
              QByteArray("--disable-logging --disable-features=RendererCodeIntegrity "
                         "--enable-features=msSpeechRecognition "
                         "--autoplay-policy=no-user-gesture-required")},
        TCase{"every spelling of the switch", QByteArray("--Disable-Web-Security --own"),
              QByteArray("-disable-web-security \"--disable-web-security\" "
                         "--disable-web-security=1 --disable-web-security-x"),
              QByteArray("--own --disable-web-security-x")}}) {
    SCOPED_TRACE(c.Name);
    if (c.Own)
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", *c.Own);
    else
      qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (c.Arguments)
      qputenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", *c.Arguments);
    else
      qunsetenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
    TWVLoader loader;
    loader.StartWebView2();
    // The variable is set even when empty, as the "none" case requires.
    EXPECT_TRUE(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"));
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), c.Expected);
  }
}

// End to end, a switch from the arguments variable must reach the page's script engine: with
// --expose-gc, a page sees gc as a function.
TEST_F(WVLoaderTest, AnArgumentReachesTheEngineAndThePageSeesIt) {
  // A switch of the script engine that makes a function visible to every page.
  qputenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--js-flags=--expose-gc");
  // Its own temporary profile keeps this engine from touching the real one.
  qputenv("WEBVIEW2_USER_DATA_FOLDER", NewTempDir(QStringLiteral("userdata")).toUtf8());
  TWVLoader loader;
  loader.SetLoaderDllPath(QStringLiteral("/opt/engine/WebView2Loader.dll"));
  // The loader is made global before it starts and is cleared only after the view has been
  // released.
  TWVLoader::SetGlobal(&loader);
  loader.StartWebView2();
  ASSERT_TRUE(loader.Initialized());

  // The view the browser hosts get, in the loader's profile folder.
  std::unique_ptr<IWebView> view = CreateWebView();
  bool loaded = false;
  view->OnNavigationCompleted = [&](bool) { loaded = true; };
  view->Navigate(QStringLiteral("about:blank"));
  ASSERT_TRUE(WaitUntil([&] { return loaded; }));
  std::optional<QString> type;
  view->ExecuteScript(QStringLiteral("typeof gc"), [&](const QString& Json) { type = Json; });
  ASSERT_TRUE(WaitUntil([&] { return type.has_value(); }));
  // The script result comes back as JSON, so the string function arrives wrapped in quotes.
  EXPECT_EQ(*type, QStringLiteral("\"function\""));
  view.reset();
  TWVLoader::SetGlobal(nullptr);
}

}  // namespace
