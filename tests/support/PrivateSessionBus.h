// A session bus of the test's own (a private bus, support/PrivateDBus.h), made the process's
// session bus, and stand-in services on it: small programs that print "ready" once they own
// their bus name.
//
// The process's session bus connection is made on its first use from DBUS_SESSION_BUS_ADDRESS,
// so the bus must be up before anything in the test talks to the session bus.
#pragma once

#include <QString>

#include "support/PrivateDBus.h"

namespace Lumetra::Tests {

class TPrivateSessionBus : public TPrivateDBus {
 public:
  // Starts the bus, listening in `Dir` (an existing folder with a trailing "/").
  explicit TPrivateSessionBus(const QString& Dir) : TPrivateDBus(Dir) {
    if (Running()) qputenv("DBUS_SESSION_BUS_ADDRESS", Address().toUtf8());
  }

  bool Running() const { return !Address().isEmpty(); }
};

}  // namespace Lumetra::Tests
