/*
 * Wraps the start-up's user-facing steps as static helpers. Each builds its dialog from localized
 * texts or settings and returns only what the start-up needs: nothing, a yes/no, or the owning
 * pointer of a shown window.
 */
#include "runtime/StartupDialogs.h"

#include <QWidget>

#include "platform/styles/StyleManager.h"
#include "runtime/EdgeInstallerForm.h"
#include "runtime/RequirePasswordForm.h"
#include "shared/AppSettingsFile.h"
#include "shared/MessageDialog.h"

namespace Lumetra::Runtime {

using Shared::TMsgDlgBtn;
using Shared::TMsgDlgType;

void TStartupDialogs::ShowError(TLocalizedMessageIndex MessageIndex) {
  // The dialog's result is not used: its one button only dismisses it.
  LocalizedMessageDlg(GetLocalizedMessage(MessageIndex), TMsgDlgType::Error, TMsgDlgBtn::Yes,
                      {GetLocalizedMessage(TLocalizedMessageIndex::AcceptButton)},
                      GetLocalizedMessage(TLocalizedMessageIndex::ErrorCaption));
}

bool TStartupDialogs::Confirm(TLocalizedMessageIndex MessageIndex) {
  // Only the Yes result counts, and Yes is the result of the Accept button; anything else gives
  // false.
  return LocalizedMessageDlg(GetLocalizedMessage(MessageIndex), TMsgDlgType::Confirmation,
                             TMsgDlgBtn::Yes | TMsgDlgBtn::Cancel,
                             {GetLocalizedMessage(TLocalizedMessageIndex::AcceptButton),
                              GetLocalizedMessage(TLocalizedMessageIndex::CancelButton)},
                             GetLocalizedMessage(TLocalizedMessageIndex::ConfirmCaption)) ==
         Shared::TModalResult::Yes;
}

std::unique_ptr<QWidget> TStartupDialogs::ShowInstallerProgress(
    const Shared::TAppSettings& Settings) {
  auto form = std::make_unique<TEdgeInstallerForm>();
  form->SetColor(Settings.InstallFormColor);
  form->SetIndicatorColor(Settings.InstallIndicatorColor);
  form->SetIndicatorType(Settings.InstallIndicatorType);
  // show() does not block; the returned unique_ptr owns the window, so dropping it destroys and
  // closes the window.
  form->show();
  return form;
}

bool TStartupDialogs::AskPassword(const QString& AppName, const QString& Password) {
  TRequirePasswordForm form;
  form.setWindowTitle(AppName);
  form.SetPassword(Password);
  // The form is local and modal, so this returns only once the user has typed the right password
  // or closed the prompt.
  return form.ShowModal() == Shared::TModalResult::Ok;
}

void TStartupDialogs::ApplyTheme(const QString& Theme) {
  // Only the exact name of the system's look keeps it; any other name goes to the style
  // manager, which reports a name it does not know.
  if (Theme != QLatin1String(Shared::TAppSettings::DefaultTheme))
    Platform::TStyleManager::TrySetStyle(Theme, true);
  // This runs for every theme, the system's look included.
  Platform::TStyleManager::RemoveMenusFromSystemHooks();
}

}  // namespace Lumetra::Runtime
