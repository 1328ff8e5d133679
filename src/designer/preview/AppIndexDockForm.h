// An open app's live preview: the form of its "Index" panel. The app's pages run in it as they
// will in the compiled app, served from the app folder on disk, with the bridge attached in
// designer mode (runtime-only functions show a notice naming the function and get no reply);
// a tool bar offers Go back, Home and Go forward. The app module points the browser at the app
// folder and opens the start page.
#pragma once

#include <QWidget>

class QAction;
class QToolBar;

namespace Lumetra::Browser {
class IBridgeHost;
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

  QToolBar* ActionToolBar() const { return FActionToolBar; }
  QAction* GoBackAction() const { return FGoBackAction; }
  QAction* GoHomeAction() const { return FGoHomeAction; }
  QAction* GoForwardAction() const { return FGoForwardAction; }

 public slots:
  void GoBackActionExecute();
  void GoForwardActionExecute();
  void GoHomeActionExecute();

 private:
  TAppModule* FAppModuleRef = nullptr;
  Browser::TBrowserForm* FBrowserForm = nullptr;
  QToolBar* FActionToolBar = nullptr;
  QAction* FGoBackAction = nullptr;
  QAction* FGoHomeAction = nullptr;
  QAction* FGoForwardAction = nullptr;
};

}  // namespace Lumetra::Designer
