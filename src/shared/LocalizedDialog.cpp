/*
 * Keeps one runner, shared by every localized dialog, in a function-local static. Run fires OnShow
 * first, then hands the window to that runner, or to exec when the runner is empty.
 */
#include "shared/LocalizedDialog.h"

#include <QApplication>
#include <QDialog>

namespace Lumetra::Shared {

namespace {

TLocalizedDialog::TRunner& Runner() {
  static TLocalizedDialog::TRunner runner;
  return runner;
}

}  // namespace

void TLocalizedDialog::SetRunner(TRunner NewRunner) { Runner() = std::move(NewRunner); }

bool TLocalizedDialog::CanShowWindows() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void TLocalizedDialog::Run(QDialog& Window) const {
  if (OnShow) OnShow(Window);
  if (Runner()) {
    Runner()(Window);
  } else {
    Window.exec();
  }
}

}  // namespace Lumetra::Shared
