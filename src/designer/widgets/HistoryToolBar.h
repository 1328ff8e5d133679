// The tool bar of images over a browser form that steps through its history: Go back, Home
// (where the owner has a home page) and Go forward. The preview and the documentation docks
// each put one over their browser.
//
// Back and Forward go one step in the browser form's browser and are enabled exactly while its
// history allows that step: the bar follows the form's history changes (it takes the form's
// OnHistoryChanged). Home is the owner's: the owner connects its action to what it opens.
// Every action shows its hint as tool tip and status tip.
#pragma once

#include <QPointer>
#include <QToolBar>

#include "shared/Translator.h"

class QAction;

namespace Lumetra::Browser {
class TBrowserForm;
}

namespace Lumetra::Designer {

class THistoryToolBar : public QToolBar {
  Q_OBJECT

 public:
  // `HomeHint`: the hint of Home, which then stands between Back and Forward; null: no Home.
  explicit THistoryToolBar(QWidget* Parent, const char* HomeHint = nullptr);
  ~THistoryToolBar() override;

  QAction* GoBackAction() const { return FGoBackAction; }
  // Null in a bar without Home.
  QAction* GoHomeAction() const { return FGoHomeAction; }
  QAction* GoForwardAction() const { return FGoForwardAction; }

  // The browser form whose history the bar steps through (not owned; may go first).
  void SetBrowserForm(Browser::TBrowserForm* Value);

 public slots:
  void GoBackActionExecute();
  void GoForwardActionExecute();
  // Enables Back and Forward as the browser's history allows; both off without a browser.
  void UpdateHistoryActions();

 private:
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, const QIcon& Icon);

  Shared::TTranslator FTranslator;
  QPointer<Browser::TBrowserForm> FBrowserForm;
  QAction* FGoBackAction = nullptr;
  QAction* FGoHomeAction = nullptr;
  QAction* FGoForwardAction = nullptr;
};

}  // namespace Lumetra::Designer
