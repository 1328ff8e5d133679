// What the localisation module's dialogs share: a translator for their captions, the show
// event, and the one place where a dialog runs modally, which tests replace so that no dialog
// ever waits for a person.
#pragma once

#include <functional>

#include "shared/Translator.h"

class QDialog;

namespace Lumetra::Shared {

class TLocalizedDialog {
 public:
  // Fired with the dialog's window each time it is about to be shown.
  using TShowEvent = std::function<void(QDialog& Window)>;
  // Runs a prepared dialog until it is done (the default: QDialog::exec).
  using TRunner = std::function<void(QDialog& Window)>;

  explicit TLocalizedDialog(const TTranslator& Translator) : FTranslator(Translator) {}
  virtual ~TLocalizedDialog() = default;

  TShowEvent OnShow;

  // Puts `Runner` in place of the modal run for every localized dialog; an empty one restores
  // QDialog::exec.
  static void SetRunner(TRunner Runner);
  // Whether dialog windows can be made: the program has a widget application object. Without
  // one the dialogs answer on the console instead.
  static bool CanShowWindows();

 protected:
  QString GetText(const QString& Text) const { return FTranslator.GetText(Text); }
  // Fires OnShow, then runs the dialog.
  void Run(QDialog& Window) const;

 private:
  const TTranslator& FTranslator;
};

}  // namespace Lumetra::Shared
