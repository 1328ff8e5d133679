/*
 * Shows a localized one-line text prompt, built fresh for each Execute and freed when the call
 * returns. Where no windows can be shown, the prompt is printed to standard error instead.
 */
#include "shared/InputQueryDialog.h"

#include <QApplication>
#include <QInputDialog>
#include <cstdio>

namespace Lumetra::Shared {

std::unique_ptr<QInputDialog> TInputQueryDialog::CreateDialog(const QString& Caption,
                                                              const QString& Prompt,
                                                              const QString& Value,
                                                              QWidget* Parent) const {
  auto dialog = std::make_unique<QInputDialog>(Parent);
  dialog->setInputMode(QInputDialog::TextInput);
  dialog->setWindowTitle(Caption);
  dialog->setLabelText(Prompt);
  dialog->setTextValue(Value);
  dialog->setOkButtonText(GetText(QStringLiteral("OK")));
  dialog->setCancelButtonText(GetText(QStringLiteral("Cancel")));
  return dialog;
}

bool TInputQueryDialog::Execute(const QString& Caption, const QString& Prompt,
                                QString& Value) const {
  if (!CanShowWindows()) {
    // Prints "Caption: Prompt" in the local 8-bit encoding and flushes at once.
    std::fprintf(stderr, "%s\n",
                 (Caption + QStringLiteral(": ") + Prompt).toLocal8Bit().constData());
    std::fflush(stderr);
    return false;
  }
  const std::unique_ptr<QInputDialog> dialog =
      CreateDialog(Caption, Prompt, Value, QApplication::activeWindow());
  Run(*dialog);
  // Any other outcome, such as Cancel or closing the window, leaves Value as it was passed in.
  if (dialog->result() != QDialog::Accepted) return false;
  Value = dialog->textValue();
  return true;
}

}  // namespace Lumetra::Shared
