// What the start-up shows the user before any page exists: its error and confirmation
// dialogs in the user's language, the busy window while the engine installs, the password
// prompt, and the app's theme.
#pragma once

#include <QString>
#include <memory>

#include "runtime/LocalizedMessages.h"

class QWidget;

namespace Lumetra::Shared {
struct TAppSettings;
}

namespace Lumetra::Runtime {

class TStartupDialogs {
 public:
  TStartupDialogs() = delete;

  // The error dialog with the message `MessageIndex`: the error kind, one button of the Yes
  // kind captioned "Accept", the caption "Error" (each in the user's language).
  static void ShowError(TLocalizedMessageIndex MessageIndex);
  // The confirmation with the message `MessageIndex` and the buttons "Accept" and "Cancel";
  // true for Accept (Cancel, Esc and the close box give false).
  static bool Confirm(TLocalizedMessageIndex MessageIndex);
  // The busy window with the colours and indicator of `Settings`, shown without waiting; it
  // stays until the returned object goes.
  static std::unique_ptr<QWidget> ShowInstallerProgress(const Shared::TAppSettings& Settings);
  // The password prompt for the app `AppName` and the stored verifier `Password`; true when
  // the right password was typed.
  static bool AskPassword(const QString& AppName, const QString& Password);
  // Activates the visual style `Theme` unless it is exactly "Windows" (a style that cannot be
  // set is reported and the default look stays); the menus keep the system's look either way.
  static void ApplyTheme(const QString& Theme);
};

}  // namespace Lumetra::Runtime
