#include "designer/help/ProgramWelcomeDockForm.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>

#include "browser/BrowserForm.h"

namespace Lumetra::Designer {

TProgramWelcomeDockForm* ProgramWelcomeDockForm = nullptr;

TProgramWelcomeDockForm::TProgramWelcomeDockForm(QWidget* Parent)
    : TProgramDocsDockForm(TDockPageInfo::TPage::Welcome, Parent) {}

TProgramWelcomeDockForm::~TProgramWelcomeDockForm() = default;

void TProgramWelcomeDockForm::InitializeBrowserWhenShown() {
  FBrowserWhenShown = true;
  // A form on the screen is painted; one behind another tab is not.
  update();
}

void TProgramWelcomeDockForm::paintEvent(QPaintEvent* Event) {
  TProgramDocsDockForm::paintEvent(Event);
  // Made once the painting is done, and only when the form is still on the screen then.
  if (FBrowserWhenShown) QTimer::singleShot(0, this, [this] { InitializeShownBrowser(); });
}

void TProgramWelcomeDockForm::InitializeShownBrowser() {
  if (!FBrowserWhenShown || !isVisible() || visibleRegion().isEmpty()) return;
  FBrowserWhenShown = false;
  if (BrowserForm()->Browser()) return;
  // A browser takes the focus when it is made; this one, made unasked, leaves it where it was.
  const QPointer<QWidget> focused = QApplication::focusWidget();
  BrowserForm()->InitializeBrowser();
  if (focused) focused->setFocus();
}

}  // namespace Lumetra::Designer
