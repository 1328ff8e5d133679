// One call of a bridge function as its handler sees it: the request, what the page that made
// it is served with (the app's archive, folder and settings, the page's menus, the browser and
// the window hosting it, all kept by the dispatching module) and the one answer the call gets.
// Handlers reach those through the call, never through the module itself.
//
// A call is answered at most once, in one of three ways: success with a JSON result, failure
// with an error text, or deliberately no reply (the page's promise then stays pending). Each
// way returns the TBridgeAnswer its handler must return, so forgetting to answer does not
// compile. A second answer is ignored and logged as a warning; the first one stands.
//
// The module may be gone by the time a handler answers (app.close lets the runtime host close
// its window, which frees the browser and its module): an answer after that posts nothing.
#pragma once

#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <functional>
#include <stdexcept>

#include "browser/bridge/BridgeAnswer.h"
#include "browser/bridge/BridgeRequest.h"

namespace Lumetra::Shared {
struct TAppSettings;
}  // namespace Lumetra::Shared

namespace Lumetra::Browser {

class IBridgeHost;
class TAppArchive;
class TBridgeMenus;
class TBrowserExternalModule;
class TBrowserForm;
struct TBridgeFunction;

// The bridge's log ("lumetra.bridge"): second answers, and failures that end a call without a
// reply.
Q_DECLARE_LOGGING_CATEGORY(BridgeLog)

// A member of `data` given as an array or an object where the handler reads a text.
class TBridgeMemberError : public std::runtime_error {
 public:
  explicit TBridgeMemberError(QStringView Name);
};

class TBridgeCall {
 public:
  // `Document` is the asking document (TBridgeMessage::Document): the answer goes there only.
  TBridgeCall(TBrowserExternalModule& Module, const TBridgeFunction& Function,
              const TBridgeRequest& Request, const QString& Document = QString());
  TBridgeCall(const TBridgeCall&) = delete;
  TBridgeCall& operator=(const TBridgeCall&) = delete;

  const TBridgeFunction& Function() const { return FFunction; }
  const TBridgeRequest& Request() const { return FRequest; }
  // The function's path under window.kvo ("window.setSize"), for messages.
  QString Path() const;

  // What the module that dispatched the call serves the page with. Each of them is none (or
  // false) once the module is gone, which RequestAppClose may bring about.
  //
  // The window hosting the browser (the module's MainForm()); none when the host gave none.
  IBridgeHost* Host() const;
  // True in runtime mode (the module has the app's archive).
  bool IsRuntime() const;
  // The running app's attached archive (the module's ExeZip()); none in the designer preview.
  const TAppArchive* Archive() const;
  // The app settings (the module's ProjectINI()); none in the designer preview.
  const Shared::TAppSettings* Settings() const;
  // The browser form whose page made the call; none when the host gave none.
  TBrowserForm* BrowserForm() const;
  // Whether the app is in full screen, as the app functions keep it on the module.
  bool InFullscreen() const;
  void SetInFullscreen(bool Value);
  // The page's menu bar, tray menu and tray icon events (the module's Menus()). Unlike the
  // others, this needs the module: not to be used after RequestAppClose.
  TBridgeMenus& Menus() const;
  // Fires the module's OnAppCloseRequest (kvo.app.close()). The runtime host may free the
  // browser and its module inside it: after it, the call still answers, but posts nothing.
  void RequestAppClose();
  // A function that runs `Script` in the app's page shown when it is called (the module's
  // RunPageScript), for an event that comes after the call (a notification's click); once the
  // module is gone it does nothing.
  std::function<void()> DeferredPageScript(const QString& Script) const;

  // The member `Name` of the request's `data` as a text: `Default` when it is absent or null, a
  // string's text, a number's text as written, "true" or "false". An array or an object where
  // a text is read is a failure of the handler: this raises TBridgeMemberError, and the
  // dispatcher ends the request without a reply (and logs it). An empty text is returned as it
  // is: a function whose member is required answers its "Missing ..." failure for it.
  QString Text(QStringView Name, const QString& Default = QString()) const;
  // `Path` by the relative-path rule (TBrowserExternalModule::ResolvePath).
  QString ResolvePath(const QString& Path) const;

  // Answers with success and `Result`, one JSON value (TBridgeReply's results).
  TBridgeAnswer Succeed(const QString& Result);
  // Answers with failure and the error text `Text` (sent as a JSON string).
  TBridgeAnswer Fail(const QString& Text);
  // Ends the call without a reply.
  TBridgeAnswer NoReply();

  // Whether one of the three answers has been given.
  bool Answered() const { return FAnswered; }

 private:
  // Takes the answer `Kind` unless the call was answered before (then warns and refuses).
  bool Accept(const char* Kind);
  void Post(const QString& Result, bool Success);

  QPointer<TBrowserExternalModule> FModule;
  const TBridgeFunction& FFunction;
  const TBridgeRequest& FRequest;
  const QString FDocument;
  bool FAnswered = false;
};

}  // namespace Lumetra::Browser
