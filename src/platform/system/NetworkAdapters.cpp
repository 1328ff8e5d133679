/*
 * Turns adapter records into short lines of a kind letter and a hardware address, and reaches the
 * adapter list through a replaceable service slot whose default reads the system's interface list.
 * NetworkAdapterLines asks the current service for its adapters, formats each one, and drops any
 * whose first six address bytes are all zero.
 */
#include "platform/system/NetworkAdapters.h"

#include <net/if_arp.h>

#include "platform/ServiceSlot.h"
#include "platform/system/IfAddrsNetworkAdapters.h"

namespace Lumetra::Platform {

namespace {

// Other, and any value outside the enum, falls through to "U".
const char* KindLetter(TAdapterKind kind) {
  switch (kind) {
    case TAdapterKind::Ethernet:
      return "E";
    case TAdapterKind::Wireless:
      return "W";
    case TAdapterKind::Other:
      break;
  }
  return "U";
}

}  // namespace

TAdapterKind AdapterKindOf(uint16_t HardwareType, bool Wireless) {
  // A wireless device presents itself as Ethernet to the link layer.
  if (Wireless) return TAdapterKind::Wireless;
  return HardwareType == ARPHRD_ETHER ? TAdapterKind::Ethernet : TAdapterKind::Other;
}

QString FormatAdapterLine(const TNetworkAdapter& Adapter) {
  unsigned bytes[6] = {};
  bool allZero = true;
  // An address shorter than six bytes keeps the zero padding, so the four bytes 01 02 03 04 print
  // as 01:02:03:04:00:00. Bytes past the sixth are not printed.
  for (int i = 0; i < 6 && i < Adapter.HardwareAddress.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(Adapter.HardwareAddress[i]);
    allZero = allZero && bytes[i] == 0;
  }
  // An empty address leaves allZero true as well, so it gives an empty line that
  // FormatAdapterLines leaves out.
  if (allZero) return {};
  return QString::asprintf("%s,%.2x:%.2x:%.2x:%.2x:%.2x:%.2x", KindLetter(Adapter.Kind), bytes[0],
                           bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
}

QStringList FormatAdapterLines(const QList<TNetworkAdapter>& Adapters) {
  QStringList lines;
  for (const TNetworkAdapter& adapter : Adapters) {
    const QString line = FormatAdapterLine(adapter);
    if (!line.isEmpty()) lines.append(line);
  }
  return lines;
}

using NetworkAdaptersSlot = TServiceSlot<INetworkAdapters, TIfAddrsNetworkAdapters>;

INetworkAdapters& NetworkAdapters() { return NetworkAdaptersSlot::Current(); }

void SetNetworkAdapters(INetworkAdapters* adapters) { NetworkAdaptersSlot::Replace(adapters); }

QStringList NetworkAdapterLines() { return FormatAdapterLines(NetworkAdapters().Adapters()); }

}  // namespace Lumetra::Platform
