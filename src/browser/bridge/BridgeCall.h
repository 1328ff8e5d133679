// One call of a bridge function as its handler sees it: the request, the module whose page made
// it (the app's archive, folder and settings, the window hosting the browser) and the one
// answer the call gets.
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
#include <stdexcept>

#include "browser/bridge/BridgeAnswer.h"
#include "browser/bridge/BridgeRequest.h"

namespace Lumetra::Browser {

class IBridgeHost;
class TBrowserExternalModule;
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

  // The module that dispatched the call: ExeZip(), AppDirPath() and ResolvePath(),
  // ProjectINI(), BrowserForm(), InFullscreen(), OnAppCloseRequest. Not to be used once the
  // handler has done something that may free it (firing OnAppCloseRequest).
  TBrowserExternalModule& Module() const;
  // The window hosting the browser (the module's MainForm()); none when the host gave none.
  IBridgeHost* Host() const;
  // True in runtime mode (the module has the app's archive).
  bool IsRuntime() const;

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
