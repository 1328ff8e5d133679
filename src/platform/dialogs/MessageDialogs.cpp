#include "platform/dialogs/MessageDialogs.h"

#include "platform/ServiceSlot.h"
#include "platform/dialogs/QtMessageDialogs.h"

namespace Lumetra::Platform {

using MessageDialogsSlot = TServiceSlot<IMessageDialogs, TQtMessageDialogs>;

IMessageDialogs& MessageDialogs() { return MessageDialogsSlot::Current(); }

void SetMessageDialogs(IMessageDialogs* dialogs) { MessageDialogsSlot::Replace(dialogs); }

}  // namespace Lumetra::Platform
