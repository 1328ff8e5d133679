#include "runtime/StartupDialogs.h"

#include <QWidget>

#include "shared/MessageDialog.h"
#include "shared/AppSettingsFile.h"

namespace Lumetra::Runtime {

using Shared::TMsgDlgBtn;
using Shared::TMsgDlgType;

void TStartupDialogs::ShowError(int MessageIndex) {
  LocalizedMessageDlg(GetLocalizedMessage(MessageIndex), TMsgDlgType::Error, TMsgDlgBtn::mbYes,
                      {GetLocalizedMessage(lmAcceptButton)}, GetLocalizedMessage(lmErrorCaption));
}

bool TStartupDialogs::Confirm(int MessageIndex) {
  return LocalizedMessageDlg(GetLocalizedMessage(MessageIndex), TMsgDlgType::Confirmation,
                             TMsgDlgBtn::mbYes | TMsgDlgBtn::mbCancel,
                             {GetLocalizedMessage(lmAcceptButton), GetLocalizedMessage(lmCancelButton)},
                             GetLocalizedMessage(lmConfirmCaption)) == Shared::mrYes;
}

std::unique_ptr<QWidget> TStartupDialogs::ShowInstallerProgress(const Shared::TAppSettings&) {
  return nullptr;
}

bool TStartupDialogs::AskPassword(const QString&, const QString&) { return false; }

void TStartupDialogs::ApplyTheme(const QString&) {}

}  // namespace Lumetra::Runtime
