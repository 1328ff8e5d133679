// The localized input prompt: one line of text with translated OK and Cancel buttons.
#pragma once

#include <QString>
#include <memory>

#include "shared/LocalizedDialog.h"

class QInputDialog;
class QWidget;

namespace Lumetra::Shared {

class TInputQueryDialog : public TLocalizedDialog {
 public:
  using TLocalizedDialog::TLocalizedDialog;

  // Asks for a text, owned by the active window, with `Value` as the proposal: true and `Value`
  // set to the entered text when OK is pressed, false and `Value` unchanged otherwise. Without
  // a widget application nothing can be asked: the prompt goes to standard error and the
  // answer is false.
  bool Execute(const QString& Caption, const QString& Prompt, QString& Value) const;

  // The dialog that Execute shows, not shown yet. Needs a widget application.
  std::unique_ptr<QInputDialog> CreateDialog(const QString& Caption, const QString& Prompt,
                                             const QString& Value, QWidget* Parent = nullptr) const;
};

}  // namespace Lumetra::Shared
