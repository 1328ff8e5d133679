// A browser view without the engine: it records what its host asks of it, and tests raise its
// events by hand.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "platform/webview/WebView.h"

namespace Lumetra::Tests {

// Stands in for the engine's view: each host request is appended to a public field for tests to
// read, and it raises no events of its own.
class TFakeWebView : public Platform::IWebView {
 public:
  TFakeWebView() : FWidget(new QWidget()) {}
  // If a parent layout already destroyed the widget, the QPointer has become null and this delete
  // does nothing.
  ~TFakeWebView() override { delete FWidget.data(); }

  QWidget* Widget() const override { return FWidget.data(); }
  void ApplySettings(const Platform::TWebViewSettings& Value) override {
    Settings.push_back(Value);
  }
  void Navigate(const QString& Address) override { Navigated.append(Address); }
  // The last navigated address, or empty before any Navigate; there is no history, so back and
  // forward stay off.
  QString Address() const override { return Navigated.isEmpty() ? QString() : Navigated.last(); }
  bool CanGoBack() const override { return false; }
  bool CanGoForward() const override { return false; }
  void GoBack() override {}
  void GoForward() override {}
  void Reload() override { ++Reloads; }
  void SetFileHandler(Platform::TWebFileHandler Handler) override {
    FileHandler = std::move(Handler);
  }
  void AddScriptToExecuteOnDocumentCreated(const QString& Script) override {
    Scripts.append(Script);
  }
  void ExecuteScript(const QString& Script,
                     std::function<void(const QString& ResultAsJson)> Done) override {
    // Answers at once, inside this call, with the JSON "null"; a missing callback is skipped.
    Executed.append(Script);
    if (Done) Done(QStringLiteral("null"));
  }
  void ExecuteAppScript(
      const QString& Body,
      std::function<void(const std::optional<QString>& ResultAsJson)> Done) override {
    AppScripts.append(Body);
    // Lets a test act out the app's document not being shown: the callback then gets nullopt
    // instead of "null".
    if (Done) {
      if (ShowsAppDocument)
        Done(QStringLiteral("null"));
      else
        Done(std::nullopt);
    }
  }
  void PostWebMessageAsJson(const QString& Json, const QString& Document) override {
    // Posted and PostedTo grow in step, so the same index pairs a message with its target
    // document.
    Posted.append(Json);
    PostedTo.append(Document);
  }
  QString DocumentTitle() const override { return Title; }
  double ZoomFactor() const override { return Zoom; }
  void SetZoomFactor(double Value) override { Zoom = Value; }

  QPointer<QWidget> FWidget;
  // One entry per ApplySettings call, in call order.
  std::vector<Platform::TWebViewSettings> Settings;
  QStringList Navigated;
  int Reloads = 0;
  Platform::TWebFileHandler FileHandler;
  QStringList Scripts;
  QStringList Executed;
  QStringList AppScripts;
  // Whether ExecuteAppScript finds the app's own document shown.
  bool ShowsAppDocument = true;
  QStringList Posted;
  QStringList PostedTo;
  QString Title;
  double Zoom = 1;
};

}  // namespace Lumetra::Tests
