#include "runtime/StartupDialogs.h"

#include <QWidget>

#include "platform/dialogs/MessageDialogs.h"
#include "shared/AppSettingsFile.h"

namespace Lumetra::Runtime {

void TStartupDialogs::ShowError(int MessageIndex) {
  Platform::MessageDialogs().ShowMessage(GetLocalizedMessage(MessageIndex),
                                         GetLocalizedMessage(lmErrorCaption),
                                         Platform::TMessageKind::Error, Platform::TMessageButton::Yes);
}

bool TStartupDialogs::Confirm(int MessageIndex) {
  return Platform::MessageDialogs().ShowMessage(
             GetLocalizedMessage(MessageIndex), GetLocalizedMessage(lmConfirmCaption),
             Platform::TMessageKind::Confirmation,
             Platform::TMessageButton::Yes | Platform::TMessageButton::Cancel) ==
         Platform::TMessageButton::Yes;
}

std::unique_ptr<QWidget> TStartupDialogs::ShowInstallerProgress(const Shared::TAppSettings&) {
  return nullptr;
}

bool TStartupDialogs::AskPassword(const QString&, const QString&) { return false; }

void TStartupDialogs::ApplyTheme(const QString&) {}

}  // namespace Lumetra::Runtime
