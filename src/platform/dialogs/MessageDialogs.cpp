#include "platform/dialogs/MessageDialogs.h"

#include "platform/dialogs/QtMessageDialogs.h"

namespace Lumetra::Platform {

namespace {
IMessageDialogs* g_dialogs = nullptr;
}

IMessageDialogs& MessageDialogs() {
  static TQtMessageDialogs qt;
  return g_dialogs ? *g_dialogs : qt;
}

void SetMessageDialogs(IMessageDialogs* dialogs) { g_dialogs = dialogs; }

}  // namespace Lumetra::Platform
