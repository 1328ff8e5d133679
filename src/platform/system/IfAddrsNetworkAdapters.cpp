/*
 * Lists network adapters by walking getifaddrs, keeping one entry per interface index taken from
 * its link-layer record, and sorting the result by index. Whether an interface is wireless comes
 * from sysfs through IsWireless and is passed to AdapterKindOf.
 */
#include "platform/system/IfAddrsNetworkAdapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace Lumetra::Platform {

TIfAddrsNetworkAdapters::TIfAddrsNetworkAdapters(QString SysClassNetDir)
    : FSysClassNetDir(std::move(SysClassNetDir)) {}

bool TIfAddrsNetworkAdapters::IsWireless(const QString& name) const {
  const QString entry = FSysClassNetDir + QLatin1Char('/') + name + QLatin1Char('/');
  return QFileInfo::exists(entry + QStringLiteral("wireless")) ||
         QFileInfo::exists(entry + QStringLiteral("phy80211"));
}

QList<TNetworkAdapter> TIfAddrsNetworkAdapters::Adapters() {
  QList<TNetworkAdapter> adapters;
  ifaddrs* list = nullptr;
  // A failed call returns an empty list and leaves nothing to free.
  if (getifaddrs(&list) != 0) return adapters;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // getifaddrs reports an interface once per address family, and only the AF_PACKET entries
    // carry the index and hardware address.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    const bool known = std::any_of(adapters.cbegin(), adapters.cend(),
                                   [&](const auto& a) { return a.Index == link->sll_ifindex; });
    if (known) continue;
    TNetworkAdapter adapter;
    adapter.Index = link->sll_ifindex;
    adapter.Name = QString::fromLocal8Bit(entry->ifa_name);
    adapter.HardwareAddress =
        QByteArray(reinterpret_cast<const char*>(link->sll_addr),
                   std::min<int>(link->sll_halen, static_cast<int>(sizeof link->sll_addr)));
    adapter.Kind = AdapterKindOf(link->sll_hatype, IsWireless(adapter.Name));
    adapters.append(adapter);
  }
  freeifaddrs(list);
  // The list ends in ascending interface index.
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const auto& a, const auto& b) { return a.Index < b.Index; });
  return adapters;
}

}  // namespace Lumetra::Platform
