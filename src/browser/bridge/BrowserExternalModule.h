// The host side of the script bridge: it receives the web messages a page posts through
// window.kvo, runs the function each one names and posts the reply back into the same browser.
//
// One module serves one browser. With an app archive set (ExeZip) it works in runtime mode and
// every function is available; without one it serves the designer's app preview, in which the
// runtime-only functions show a notice instead of acting and get no reply.
//
// Only the app's own documents are served: a message from any other origin, or from a document
// that is not the app's own, gets no reply and runs nothing.
//
// Every message is dispatched from the event loop, never inside the browser's message
// delivery: a handler that shows a modal window runs a nested loop, and messages that arrive
// meanwhile are dispatched and answered before the first call's reply. Pages match replies by
// their uuid, never by order.
//
// The function table (BridgeFunctions.h) names each function's handler; the module
// looks the function up, applies the runtime-only rule and hands the handler a TBridgeCall,
// which answers at most once. A failure a handler throws ends its call without a reply and is
// logged as a warning (category "lumetra.bridge"); it never reaches the page or the user.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "browser/bridge/BridgeAnswer.h"
#include "browser/bridge/BridgeMessage.h"

namespace Lumetra::Shared {
struct TAppSettings;
}  // namespace Lumetra::Shared

namespace Lumetra::Browser {

class IBridgeHost;
class TAppArchive;
class TBridgeCall;
class TBridgeMenus;
class TBrowserForm;
struct TBridgeFunction;

class TBrowserExternalModule : public QObject {
  Q_OBJECT

 public:
  explicit TBrowserExternalModule(QObject* Parent = nullptr);
  ~TBrowserExternalModule() override;

  // The running app's attached archive (not owned). Set means runtime mode, none means the
  // designer preview; kvo.isRuntime reports exactly this.
  const TAppArchive* ExeZip() const { return FExeZip; }
  void SetExeZip(const TAppArchive* Value) { FExeZip = Value; }

  // The origin of the app's own pages; messages from any other origin are ignored. Empty until
  // the host sets it: nothing is served then.
  const QString& AppOrigin() const { return FAppOrigin; }
  void SetAppOrigin(const QString& Value) { FAppOrigin = Value; }

  // The folder relative paths of the page are resolved against (the browser form's
  // AppDirPath), with a trailing "/".
  const QString& AppDirPath() const { return FAppDirPath; }
  void SetAppDirPath(const QString& Value) { FAppDirPath = Value; }

  // The window hosting the browser, which the app and window functions act on; its browser
  // form; the app settings (none of them owned; no settings in the designer preview).
  IBridgeHost* MainForm() const { return FMainForm; }
  void SetMainForm(IBridgeHost* Value) { FMainForm = Value; }
  TBrowserForm* BrowserForm() const { return FBrowserForm; }
  void SetBrowserForm(TBrowserForm* Value) { FBrowserForm = Value; }
  const Shared::TAppSettings* ProjectINI() const { return FProjectINI; }
  void SetProjectINI(const Shared::TAppSettings* Value) { FProjectINI = Value; }
  // True while the app is in full screen; the runtime host sets it when the app starts so.
  bool InFullscreen() const { return FInFullscreen; }
  void SetInFullscreen(bool Value) { FInFullscreen = Value; }

  // Fired by kvo.app.close(): the runtime host lets its window close, the preview shows a
  // notice. The call gets no reply.
  std::function<void(TBrowserExternalModule* Sender)> OnAppCloseRequest;

  // Posts a reply as JSON to the document that asked (the browser's PostWebMessageAsJson),
  // which drops it when that document is no longer shown.
  std::function<void(const QString& Json, const QString& Document)> PostWebMessageAsJson;
  // Gives the keyboard focus to the browser (the designer's click notice,
  // TBrowserForm::BrowserClickedNotice).
  std::function<void()> FocusBrowser;
  // Runs a script in the page in place of BrowserForm()'s browser, when set.
  std::function<void(const QString& Script)> ExecuteScript;

  // Raises an event in the page: runs `Script` (statements calling a kvo.events hook) in the
  // app's own document that is shown now, without awaiting its result. With any other
  // document on top (a remote page, a local file from outside the app's files) nothing runs;
  // nothing without a browser either.
  void RunPageScript(const QString& Script);

  // The page's menu bar, tray menu and tray icon events, made on the first ask and freed with
  // the module.
  TBridgeMenus& Menus();

  // The web-message handler of the bridge: queues `Message` for dispatch from the event loop
  // and returns at once, or dispatches it at once when it comes from the event loop already
  // (TBridgeMessage::FromEventLoop).
  void BrowserWebMessageReceived(const TBridgeMessage& Message);

  // `Path` resolved for the file and folder functions and base64.decodeToFile: a path that
  // begins with "/" is used unchanged; any other, with every "\" read as "/", is appended to
  // AppDirPath(), with no further normalisation (parent-folder steps and doubled separators go
  // to the file system as they are: the page may name any path, an absolute one as well).
  QString ResolvePath(const QString& Path) const;

  // Shows, in a message box, the notice of a function that acts only at run time when the
  // designer preview calls it (TBridgeFunctions::RuntimeOnlyNotice): the runtime-only
  // functions, and app.close through the preview's close request.
  static void ShowRuntimeOnlyNotice(const TBridgeFunction& Function);

 protected:
  // Runs the handler the table names for the call's function. The runtime-only rule has been
  // applied already. The module may be freed by the time it returns (app.close). A
  // derived module may serve a function its own way (the tests stand in handlers so).
  virtual TBridgeAnswer RunHandler(TBridgeCall& Call);

 private:
  friend class TBridgeCall;

  // The dispatch of one message, run from the event loop.
  void Dispatch(const TBridgeMessage& Message);
  bool IsServedSender(const TBridgeMessage& Message) const;
  // Builds the reply to the request `Uuid` of the document `Document` and posts it there.
  void PostBridgeReply(const QString& Document, const QString& Uuid, const QString& Result,
                       bool Success);

  const TAppArchive* FExeZip = nullptr;
  IBridgeHost* FMainForm = nullptr;
  TBrowserForm* FBrowserForm = nullptr;
  const Shared::TAppSettings* FProjectINI = nullptr;
  bool FInFullscreen = false;
  QString FAppOrigin;
  QString FAppDirPath;
  std::unique_ptr<TBridgeMenus> FMenus;
};

}  // namespace Lumetra::Browser
