// The bridge's tests with a browser form beside the module, as the hosts wire it: the form's
// browser is a recording view (no engine), created on demand with a ready engine loader.
#pragma once

#include <memory>
#include <vector>

#include "../BridgeTestBench.h"
#include "browser/BrowserForm.h"
#include "browser/FakeWebView.h"
#include "platform/webview/EngineLoaderTests.h"

namespace Lumetra::Tests {

// A request of the function `Id` with the `data` object `Data`, and the reply of its success
// with `Result`; both with the uuid "u1".
inline QString Request(int Id, const QString& Data = QStringLiteral("{}")) {
  return QStringLiteral(R"({"id": %1, "uuid": "u1", "data": %2})").arg(Id).arg(Data);
}
inline QString Success(const QString& Result) {
  return QStringLiteral(R"({"uuid": "u1", "success": true, "result": %1})").arg(Result);
}

class TFormBridgeTest : public TBridgeTest {
 protected:
  void SetUp() override {
    TBridgeTest::SetUp();
    Platform::SetWebViewFactory([this] {
      auto view = std::make_unique<TFakeWebView>();
      Views.push_back(view.get());
      return view;
    });
    ASSERT_TRUE(Loader.StartAndWait());
    Form = std::make_unique<Browser::TBrowserForm>();
    Module.SetBrowserForm(Form.get());
  }
  void TearDown() override {
    Module.SetBrowserForm(nullptr);
    Form.reset();
    Platform::SetWebViewFactory({});
    TBridgeTest::TearDown();
  }

  // The form's browser, created now.
  TFakeWebView& CreateBrowser() {
    Form->InitializeBrowser();
    EXPECT_EQ(Views.size(), 1u);
    return *Views.at(0);
  }

  // The one reply `Json` gets ("" for none).
  QString Ask(const QString& Json) {
    Posted.clear();
    Send(Json);
    EXPECT_LE(Posted.size(), 1u);
    return Posted.empty() ? QString() : Posted.front();
  }

  TTestLoader Loader;
  std::vector<TFakeWebView*> Views;
  std::unique_ptr<Browser::TBrowserForm> Form;
};

}  // namespace Lumetra::Tests
