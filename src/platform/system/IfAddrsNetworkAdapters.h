// The system's network adapters from getifaddrs (link-layer entries), with the wireless
// devices told apart through sysfs.
#pragma once

#include "platform/system/NetworkAdapters.h"

namespace Lumetra::Platform {

class TIfAddrsNetworkAdapters final : public INetworkAdapters {
 public:
  // `SysClassNetDir` is the folder holding one entry per interface (normally /sys/class/net);
  // an interface is wireless when its entry holds "wireless" or "phy80211".
  explicit TIfAddrsNetworkAdapters(QString SysClassNetDir = QStringLiteral("/sys/class/net"));

  QList<TNetworkAdapter> Adapters() override;

 private:
  bool IsWireless(const QString& name) const;

  QString FSysClassNetDir;
};

}  // namespace Lumetra::Platform
