// What the browser-form tests share: the process's engine loader made ready for the forms of a
// test (platform/webview/EngineLoaderTests.h), message boxes and a shell that only record
// (platform/dialogs/RecordingMessageDialogs.h, platform/shell/RecordingShell.h), and a driver of
// a form's page.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "browser/BrowserForm.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "platform/shell/RecordingShell.h"
#include "platform/webview/EngineLoaderTests.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

namespace Lumetra::Tests {

// A browser form filling a window of its own, as a host embeds it: the window goes into
// `Host`, which owns the form returned.
inline Browser::TBrowserForm* HostedBrowserForm(std::unique_ptr<QWidget>& Host) {
  Host = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(Host.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* form = new Browser::TBrowserForm();
  layout->addWidget(form);
  return form;
}

// Drives the page of a browser form (either kind) whose browser exists: opens addresses and
// waits for the end of their navigation, runs scripts and waits for their results.
class TFormPage {
 public:
  explicit TFormPage(Browser::TWebViewHostForm& Form) : FForm(Form) {
    auto formCompleted = Form.Browser()->OnNavigationCompleted;
    Form.Browser()->OnNavigationCompleted = [this, formCompleted](bool Success) {
      if (formCompleted) formCompleted(Success);
      Completed.push_back(Success);
    };
  }
  TFormPage(const TFormPage&) = delete;
  TFormPage& operator=(const TFormPage&) = delete;

  // Opens `Address` and waits for the end of its navigation; whether it loaded.
  bool Open(const QString& Address) {
    const size_t before = Completed.size();
    FForm.Browser()->Navigate(Address);
    return WaitUntil([&] { return Completed.size() > before; }) && Completed.back();
  }

  // The JSON text of `Script`'s result in the current page.
  QString Evaluate(const QString& Script) {
    std::optional<QString> result;
    FForm.Browser()->ExecuteScript(Script, [&](const QString& Json) { result = Json; });
    EXPECT_TRUE(WaitUntil([&] { return result.has_value(); })) << Script.toStdString();
    return result.value_or(QString());
  }

  // Waits until `Script` evaluates to something other than null or undefined; its JSON text.
  QString WaitForValue(const QString& Script) {
    QString value;
    WaitUntil([&] {
      value = Evaluate(Script);
      return value != QStringLiteral("null");
    });
    return value;
  }

  // Waits until `Count` navigations have ended; whether the last of them loaded.
  bool WaitForLoads(size_t Count) {
    return WaitUntil([&] { return Completed.size() >= Count; }) && Completed.back();
  }

  // Whether each navigation so far loaded.
  std::vector<bool> Completed;

 private:
  Browser::TWebViewHostForm& FForm;
};

}  // namespace Lumetra::Tests
