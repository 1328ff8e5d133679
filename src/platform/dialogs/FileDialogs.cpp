/*
 * Routes FileDialogs and SetFileDialogs through a service slot whose default, TQtFileDialogs, is
 * made on first use.
 */
#include "platform/dialogs/FileDialogs.h"

#include "platform/ServiceSlot.h"
#include "platform/dialogs/QtFileDialogs.h"

namespace Lumetra::Platform {

using FileDialogsSlot = TServiceSlot<IFileDialogs, TQtFileDialogs>;

IFileDialogs& FileDialogs() { return FileDialogsSlot::Current(); }

void SetFileDialogs(IFileDialogs* dialogs) { FileDialogsSlot::Replace(dialogs); }

}  // namespace Lumetra::Platform
