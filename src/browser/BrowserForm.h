// The browser host of an app's pages: one engine view whose `file:///` addresses are answered
// from the app's archive or folder, with the bridge script in every document and the bridge's
// host side answering the messages of the app's own pages.
//
// So far it holds only what joins the view to the bridge; the window around the view comes
// later.
#pragma once

#include <QString>

#include "browser/BrowserExternalModule.h"
#include "platform/webview/WebView.h"

namespace Lumetra::Browser {

class TAppArchive;

class TBrowserForm {
 public:
  // The origin of the app's pages in the engine (the app scheme with its one host).
  static QString AppOrigin();

  // `Browser` (not owned) outlives this form. Its file handler, its message handler and the
  // bridge script are put in place at once; the settings below are read on every request.
  explicit TBrowserForm(Platform::IWebView& Browser);
  TBrowserForm(const TBrowserForm&) = delete;
  TBrowserForm& operator=(const TBrowserForm&) = delete;

  Platform::IWebView& Browser() const { return FBrowser; }
  TBrowserExternalModule& External() { return FExternal; }

  // Whether the app's `file:///` addresses are answered by this form.
  bool HandleRequests() const { return FHandleRequests; }
  void SetHandleRequests(bool Value) { FHandleRequests = Value; }

  // The running app's archive (not owned); set means runtime mode, none the designer preview.
  const TAppArchive* ExeZip() const { return FExternal.ExeZip(); }
  void SetExeZip(const TAppArchive* Value) { FExternal.SetExeZip(Value); }

  // The app's folder inside the archive.
  const QString& AppDirName() const { return FAppDirName; }
  void SetAppDirName(const QString& Value) { FAppDirName = Value; }

  // The app's folder on disk, with a trailing "/".
  const QString& AppDirPath() const { return FExternal.AppDirPath(); }
  void SetAppDirPath(const QString& Value) { FExternal.SetAppDirPath(Value); }

 private:
  void BrowserWebMessageReceived(const Platform::TWebMessage& Message);

  Platform::IWebView& FBrowser;
  TBrowserExternalModule FExternal;
  bool FHandleRequests = true;
  QString FAppDirName;
};

}  // namespace Lumetra::Browser
