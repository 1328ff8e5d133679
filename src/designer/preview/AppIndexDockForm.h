// An open app's live preview: the form of its "Index" panel. The app's pages run in it as they
// will in the compiled app, served from the app folder on disk, with the bridge attached in
// designer mode (runtime-only functions show a notice naming the function and get no reply);
// a tool bar offers Go back, Home and Go forward. The app module points the browser at the app
// folder and opens the start page.
//
// The bridge is the browser form's own module, without archive or app settings; the window
// its functions read (window.getTitle, window.getStyle) is the designer window holding the
// preview. kvo.app.close() shows that closing works only at run time and gets no reply; a
// click in a page gives the keyboard focus to the preview's browser. F5 in the preview loads
// the current page again, its files read afresh from the app folder.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "shared/Translator.h"

class QAction;
class QToolBar;

namespace Lumetra::Browser {
class IBridgeHost;
class TBrowserExternalModule;
class TBrowserForm;
}  // namespace Lumetra::Browser

namespace Lumetra::Designer {

class TAppModule;

class TAppIndexDockForm : public QWidget {
  Q_OBJECT

 public:
  explicit TAppIndexDockForm(QWidget* Parent = nullptr);
  ~TAppIndexDockForm() override;

  // The embedded browser host (owned); the app module sets its folder, its request handling,
  // its three Allow flags and its start page.
  Browser::TBrowserForm* BrowserForm() const { return FBrowserForm; }

  TAppModule* AppModuleRef() const { return FAppModuleRef; }
  void SetAppModuleRef(TAppModule* Value) { FAppModuleRef = Value; }

  // The bridge the preview's pages call (the browser form's own module), and the window its
  // functions act on.
  Browser::TBrowserExternalModule* BrowserExternalModule() const { return FBrowserExternalModule; }
  Browser::IBridgeHost* BridgeHost() const { return FBridgeHost.get(); }

  QToolBar* ActionToolBar() const { return FActionToolBar; }
  QAction* GoBackAction() const { return FGoBackAction; }
  QAction* GoHomeAction() const { return FGoHomeAction; }
  QAction* GoForwardAction() const { return FGoForwardAction; }
  // F5 anywhere in the preview; not on the tool bar.
  QAction* ReloadAction() const { return FReloadAction; }

 public slots:
  void GoBackActionExecute();
  void GoForwardActionExecute();
  // Opens the app's index page by its full path; before the browser exists, it becomes the
  // start page and the browser's creation is started.
  void GoHomeActionExecute();
  // Loads the current page again, nothing taken from the cache.
  void ReloadActionExecute();
  // Enable the actions exactly when the browser can go back / forward (run at every change
  // of the browser's address or load state).
  void GoBackActionUpdate();
  void GoForwardActionUpdate();

 protected:
  // The page Home opens: the app module's index page by its full path; empty without an app.
  virtual QString HomePage() const;

 private:
  void FormCreate();
  void FormDestroy();
  QString T(const char* Text) const;
  // kvo.app.close() in the preview: the notice, no reply; the page keeps running.
  void HandleAppCloseRequest();
  // The click notice of a page: the preview's browser takes the keyboard focus.
  void FocusBrowser();

  Shared::TTranslator FTranslator;
  TAppModule* FAppModuleRef = nullptr;
  Browser::TBrowserForm* FBrowserForm = nullptr;
  Browser::TBrowserExternalModule* FBrowserExternalModule = nullptr;
  std::unique_ptr<Browser::IBridgeHost> FBridgeHost;
  QToolBar* FActionToolBar = nullptr;
  QAction* FGoBackAction = nullptr;
  QAction* FGoHomeAction = nullptr;
  QAction* FGoForwardAction = nullptr;
  QAction* FReloadAction = nullptr;
};

}  // namespace Lumetra::Designer
