/*
 * Hands out the session-ending service through a replaceable slot whose default is the
 * systemd-logind implementation.
 */
#include "platform/system/SessionEnd.h"

#include "platform/ServiceSlot.h"
#include "platform/system/LogindSessionEnd.h"

namespace Lumetra::Platform {

using SessionEndSlot = TServiceSlot<ISessionEnd, TLogindSessionEnd>;

ISessionEnd& SessionEnd() { return SessionEndSlot::Current(); }

void SetSessionEnd(ISessionEnd* sessionEnd) { SessionEndSlot::Replace(sessionEnd); }

}  // namespace Lumetra::Platform
