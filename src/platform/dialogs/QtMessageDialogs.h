// Message boxes of the widget toolkit, their text shown as written (plain text, never markup);
// without a graphical application the message is written to standard error and the first of
// the offered buttons counts as pressed.
#pragma once

#include "platform/dialogs/MessageDialogs.h"

namespace Lumetra::Platform {

class TQtMessageDialogs : public IMessageDialogs {
 public:
  TMessageButton ShowMessage(const QString& Text, const QString& Caption, TMessageKind Kind,
                             TMessageButtons Buttons) override;
};

}  // namespace Lumetra::Platform
