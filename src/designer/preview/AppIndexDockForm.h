// An open app's live preview: the form of its "Index" panel. The app's pages run in it as they
// will in the compiled app, served from the app folder on disk, with the bridge attached in
// designer mode (runtime-only functions show a notice naming the function and get no reply);
// a tool bar offers Go back, Home and Go forward. The app module points the browser at the app
// folder, opens the start page and gives the page Home opens.
//
// The bridge is the browser form's own module, without archive or app settings; the window
// its functions read (window.getTitle, window.getStyle) is the designer window holding the
// preview. kvo.app.close() shows that closing works only at run time and gets no reply; a
// click in a page gives the keyboard focus to the preview's browser. F5 in the preview loads
// the current page again, its files read afresh from the app folder.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

#include "designer/widgets/HistoryToolBar.h"
#include "shared/Translator.h"

class QAction;

namespace Lumetra::Browser {
class IBridgeHost;
class TBrowserExternalModule;
class TBrowserForm;
}  // namespace Lumetra::Browser

namespace Lumetra::Designer {

class TAppIndexDockForm : public QWidget {
  Q_OBJECT

 public:
  explicit TAppIndexDockForm(QWidget* Parent = nullptr);
  ~TAppIndexDockForm() override;

  // The embedded browser host (owned); the app module sets its folder, its request handling,
  // its three Allow flags and its start page.
  Browser::TBrowserForm* BrowserForm() const { return FBrowserForm; }

  // The page Home opens, asked at every Home: a full path, empty for none. Its owner gives it
  // (the app module: the app's index page); without one Home opens nothing.
  using THomePage = std::function<QString()>;
  void SetHomePage(THomePage Value) { FHomePage = std::move(Value); }
  QString HomePage() const { return FHomePage ? FHomePage() : QString(); }

  // The bridge the preview's pages call (the browser form's own module), and the window its
  // functions act on.
  Browser::TBrowserExternalModule* BrowserExternalModule() const { return FBrowserExternalModule; }
  Browser::IBridgeHost* BridgeHost() const { return FBridgeHost.get(); }

  // Back and Forward follow the browser's history (run at every change of its address or load
  // state); Home runs GoHomeActionExecute.
  THistoryToolBar* ActionToolBar() const { return FActionToolBar; }
  QAction* GoBackAction() const;
  QAction* GoHomeAction() const;
  QAction* GoForwardAction() const;
  // F5 anywhere in the preview; not on the tool bar.
  QAction* ReloadAction() const { return FReloadAction; }

 public slots:
  // Opens the app's index page by its full path; before the browser exists, it becomes the
  // start page and the browser's creation is started.
  void GoHomeActionExecute();
  // Loads the current page again, nothing taken from the cache.
  void ReloadActionExecute();

 private:
  void FormCreate();
  void FormDestroy();
  // kvo.app.close() in the preview: the notice, no reply; the page keeps running.
  void HandleAppCloseRequest();
  // The click notice of a page: the preview's browser takes the keyboard focus.
  void FocusBrowser();

  Shared::TTranslator FTranslator;
  THomePage FHomePage;
  Browser::TBrowserForm* FBrowserForm = nullptr;
  Browser::TBrowserExternalModule* FBrowserExternalModule = nullptr;
  std::unique_ptr<Browser::IBridgeHost> FBridgeHost;
  THistoryToolBar* FActionToolBar = nullptr;
  QAction* FReloadAction = nullptr;
};

}  // namespace Lumetra::Designer
