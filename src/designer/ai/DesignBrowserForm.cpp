/*
 * Builds the designer's lean browser form on the host form's creation. The constructor shows the
 * progress bar and installs the form's own message handler. Once the view exists, BrowserCreated
 * routes the view's events to the form, and BrowserAfterCreated adds the document script, applies
 * the settings and opens the start page. Before that point, Navigate only stores the start page
 * and starts creation, and ExecuteScript and PostWebMessageAsJson do nothing until a view exists.
 */
#include "designer/ai/DesignBrowserForm.h"

#include <QProgressBar>

#include "browser/bridge/BridgeScript.h"

namespace Lumetra::Designer {

TDesignBrowserForm::TDesignBrowserForm(QWidget* Parent) : Browser::TWebViewHostForm(Parent) {
  setObjectName(QStringLiteral("DesignBrowserForm"));
  // Shown from the start, until the first page has loaded.
  ProgressBar()->show();
  // The default handler sits in the public member, so a user can replace it; the view calls
  // whatever the member holds when a message arrives.
  OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
    BrowserWebMessageReceived(Message);
  };
}

TDesignBrowserForm::~TDesignBrowserForm() {
  // The view goes while the handlers it calls are still there.
  DestroyBrowser();
}

QString TDesignBrowserForm::DesignJavascript() {
  return QStringLiteral("window.kvo = {\r\n") + Browser::TBridgeScript::CallMember() +
         QStringLiteral("};");
}

QString TDesignBrowserForm::DocumentCreatedScript() {
  // Each piece is joined to the next by one carriage return, and the first piece is preceded by
  // one too.
  const QChar cr(13);
  return cr + ForMessagingDocuments(DesignJavascript()) + cr + DragOverBlocker() + cr +
         DropBlocker() + cr + ClickedNoticeScript();
}

void TDesignBrowserForm::BrowserCreated() {
  Platform::IWebView* browser = Browser();
  // Each lambda reads the member at call time, so a handler set or replaced after the view was
  // made is still reached; an empty one is skipped.
  browser->OnWebMessageReceived = [this](const Platform::TWebMessage& Message) {
    if (OnWebMessageReceived) OnWebMessageReceived(Message);
  };
  browser->OnNavigationStarting = [this] {
    if (OnNavigationStarting) OnNavigationStarting();
  };
  browser->OnNavigationCompleted = [this](bool) { BrowserNavigationCompleted(); };
  // A further window opens nothing: a page of the designer has no use for one, and any other
  // page must not get a window of the designer's profile.
  browser->OnNewWindowRequested = [](Platform::TNewWindowRequest& Request) {
    Request.Handled = true;
  };
  // Permission requests stay unanswered, which denies them.
  BrowserAfterCreated();
}

void TDesignBrowserForm::BrowserAfterCreated() {
  // The script is registered before the Navigate below, so the start page already gets it.
  Browser()->AddScriptToExecuteOnDocumentCreated(DocumentCreatedScript());
  FocusBrowser();

  Platform::TWebViewSettings settings;
  settings.IsScriptEnabled = true;
  settings.IsWebMessageEnabled = true;
  settings.IsZoomEnabled = false;
  settings.IsBuiltInErrorPageEnabled = true;
  settings.AreDefaultScriptDialogsEnabled = true;
  settings.AreDefaultContextMenusEnabled = false;
  // The flag is read only here: changing AllowDebug after creation leaves the view as it was.
  settings.AreDevToolsEnabled = FAllowDebug;
  settings.IsStatusBarEnabled = false;
  settings.IsGeneralAutofillEnabled = false;
  settings.IsPasswordAutosaveEnabled = false;
  settings.AreBrowserAcceleratorKeysEnabled = false;
  settings.LocalFileFolders = LocalFileFolders();
  Browser()->ApplySettings(settings);

  // With an empty start page, no navigation is started.
  if (!FStartPageURL.isEmpty()) Browser()->Navigate(FStartPageURL);
}

void TDesignBrowserForm::Navigate(const QString& Address) {
  if (Browser()) {
    Browser()->Navigate(Address);
    return;
  }
  FStartPageURL = Address;
  InitializeBrowser();
}

void TDesignBrowserForm::ExecuteScript(const QString& Script) {
  if (Browser()) Browser()->ExecuteScript(Script);
}

void TDesignBrowserForm::PostWebMessageAsJson(const QString& Json, const QString& Document) {
  if (Browser()) Browser()->PostWebMessageAsJson(Json, Document);
}

void TDesignBrowserForm::BrowserNavigationCompleted() {
  // Only the first completed navigation hides the bar; later loads and reloads leave it hidden.
  if (FFirstPageLoaded) return;
  FFirstPageLoaded = true;
  ProgressBar()->hide();
}

void TDesignBrowserForm::BrowserWebMessageReceived(const Platform::TWebMessage& Message) {
  if (IsClickedNotice(Message)) FocusHost();
}

}  // namespace Lumetra::Designer
