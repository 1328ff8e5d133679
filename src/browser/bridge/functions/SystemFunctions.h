// The handlers of kvo.system: ending the session or the machine's run, the network adapters'
// hardware addresses, and desktop notifications.
#pragma once

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TSystemFunctions {
 public:
  TSystemFunctions() = delete;

  // kvo.system.logoff(), reboot(), shutdown() (runtime only): ask the system's session manager
  // to end the user's session, restart or shut down. Other programs are never forced closed:
  // they keep the chance to save their work or to refuse. True when the request was accepted;
  // a refusal is a failure with the system's reason.
  static TBridgeAnswer Logoff(TBridgeCall& Call);
  static TBridgeAnswer Reboot(TBridgeCall& Call);
  static TBridgeAnswer Shutdown(TBridgeCall& Call);
  // kvo.system.macAddresses(): one line per network adapter with an address, in the system's
  // order: kind letter (E, W, U), comma, six lower-case hexadecimal bytes joined by colons.
  static TBridgeAnswer MacAddresses(TBridgeCall& Call);
  // kvo.system.notification({name, title, body}): shows a desktop notification with the
  // program's name and icon. True when it was shown; false when the desktop has no
  // notification service or it refused. A click on it runs
  // "kvo.events.onNotificationClick(<name as a JSON string>);" in the page.
  static TBridgeAnswer Notification(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
