// The texts the runtime host shows before any page exists: the errors and the question of its
// start-up. A compiled app carries no translation catalog, so they are held here in six
// languages and the user's language picks the table.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

#include "shared/Form.h"
#include "shared/MessageDialog.h"

namespace Lumetra::Runtime {

// Entry 0 of every table is its two-letter language code, entries 1 to 9 are the texts
// (UTF-8).
inline constexpr int MessageCount = 10;
inline constexpr int TranslatedMessageTableCount = 5;
using TMessageTable = std::array<const char*, MessageCount>;

// English.
extern const TMessageTable DefaultMessages;
// Spanish, Italian, German, French and Chinese, in this order.
extern const std::array<TMessageTable, TranslatedMessageTableCount> TranslatedMessages;

// The indices the start-up uses.
enum class TLocalizedMessageIndex {
  LanguageCode = 0,
  ErrorCaption = 1,
  ConfirmCaption = 2,
  AcceptButton = 3,
  CancelButton = 4,
  NotValidApplication = 5,
  RuntimeRequired = 6,
  InstallRuntimeQuestion = 7,
  CannotContinue = 8,
  InstallationCancelled = 9,
};

// The ISO 639 language code of the user's locale (the application's default QLocale): two
// letters where the language has them; "en" for the plain "C" locale.
QString GetUserLanguageCode();

// Message `MessageIndex` (0 to 9) in the user's language: the table whose code equals the
// user's code exactly, English when none does. Any other index throws std::out_of_range with
// the text "MessageIndex is out of range!".
QString GetLocalizedMessage(int MessageIndex);
inline QString GetLocalizedMessage(TLocalizedMessageIndex MessageIndex) {
  return GetLocalizedMessage(static_cast<int>(MessageIndex));
}

// Shows `Msg` modally in a message box of kind `DlgType` (its icon) with the `Buttons` and the
// title `Caption`. The buttons, laid out in the order of their kinds (Yes first, Close last),
// take the texts of `ButtonCaptions` in that order while texts remain; the others keep their
// standard captions. Returns the modal result of the button pressed; Esc and the window's
// close box give TModalResult::Cancel. The modal run is that of the localized dialogs (tests
// replace it with TLocalizedDialog::SetRunner); a program without a widget application answers
// through the message box service instead.
Shared::TModalResult LocalizedMessageDlg(const QString& Msg, Shared::TMsgDlgType DlgType,
                                         Shared::TMsgDlgButtons Buttons,
                                         const QStringList& ButtonCaptions, const QString& Caption);

}  // namespace Lumetra::Runtime
