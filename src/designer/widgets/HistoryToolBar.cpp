/*
 * Builds a bar with back, optional home and forward actions and keeps them in step with a browser
 * form. SetBrowserForm installs a callback in the form's OnHistoryChanged that re-reads CanGoBack
 * and CanGoForward, and the destructor or a later SetBrowserForm clears it. Back and forward act
 * on the form's web view when there is one; home's triggered signal is not connected here.
 */
#include "designer/widgets/HistoryToolBar.h"

#include <QAction>
#include <QStyle>

#include "browser/BrowserForm.h"
#include "designer/widgets/ActionIcon.h"

namespace Lumetra::Designer {

THistoryToolBar::THistoryToolBar(QWidget* Parent, const char* HomeHint) : QToolBar(Parent) {
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setMovable(false);

  FGoBackAction = NewAction("GoBackAction", "Go back", "Go back",
                            ActionIcon(*this, "go-previous", QStyle::SP_ArrowBack));
  connect(FGoBackAction, &QAction::triggered, this, &THistoryToolBar::GoBackActionExecute);
  addAction(FGoBackAction);
  // A null hint means no home action; when there is one, it sits between back and forward.
  if (HomeHint) {
    FGoHomeAction = NewAction("GoHomeAction", "Home", HomeHint,
                              ActionIcon(*this, "go-home", QStyle::SP_DirHomeIcon));
    addAction(FGoHomeAction);
  }
  FGoForwardAction = NewAction("GoForwardAction", "Go forward", "Go forward",
                               ActionIcon(*this, "go-next", QStyle::SP_ArrowForward));
  connect(FGoForwardAction, &QAction::triggered, this, &THistoryToolBar::GoForwardActionExecute);
  addAction(FGoForwardAction);
  // There is no browser form yet, so both actions start disabled.
  UpdateHistoryActions();
}

THistoryToolBar::~THistoryToolBar() {
  // The browser form may outlive the bar (a sibling freed later): it calls nothing of it.
  if (FBrowserForm) FBrowserForm->OnHistoryChanged = {};
}

QAction* THistoryToolBar::NewAction(const char* Name, const char* Caption, const char* Hint,
                                    const QIcon& Icon) {
  auto* action = new QAction(Icon, FTranslator.T(Caption), this);
  action->setObjectName(QLatin1String(Name));
  const QString hint = FTranslator.T(Hint);
  action->setToolTip(hint);
  action->setStatusTip(hint);
  return action;
}

void THistoryToolBar::SetBrowserForm(Browser::TBrowserForm* Value) {
  // The old form's callback is cleared first, so it stops calling a bar that no longer follows it.
  if (FBrowserForm) FBrowserForm->OnHistoryChanged = {};
  FBrowserForm = Value;
  // The callback captures this, which is why the destructor clears it.
  if (FBrowserForm) FBrowserForm->OnHistoryChanged = [this] { UpdateHistoryActions(); };
  UpdateHistoryActions();
}

void THistoryToolBar::GoBackActionExecute() {
  if (Platform::IWebView* browser = FBrowserForm ? FBrowserForm->Browser() : nullptr)
    browser->GoBack();
}

void THistoryToolBar::GoForwardActionExecute() {
  if (Platform::IWebView* browser = FBrowserForm ? FBrowserForm->Browser() : nullptr)
    browser->GoForward();
}

void THistoryToolBar::UpdateHistoryActions() {
  const Platform::IWebView* browser = FBrowserForm ? FBrowserForm->Browser() : nullptr;
  // A missing form or a form without a web view disables both actions.
  FGoBackAction->setEnabled(browser && browser->CanGoBack());
  FGoForwardAction->setEnabled(browser && browser->CanGoForward());
}

}  // namespace Lumetra::Designer
