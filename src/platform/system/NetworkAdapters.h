// The machine's network adapters and their hardware addresses.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace Lumetra::Platform {

enum class TAdapterKind {
  Ethernet,  // "E"
  Wireless,  // "W": IEEE 802.11
  Other,     // "U"
};

struct TNetworkAdapter {
  int Index = 0;  // the system's interface index
  QString Name;   // the interface name, for example eth0
  TAdapterKind Kind = TAdapterKind::Other;
  QByteArray HardwareAddress;  // as many bytes as the link layer has (none for some links)
};

// The kind of an adapter from its link-layer hardware type (ARPHRD_*) and whether the system
// reports it as a wireless device.
TAdapterKind AdapterKindOf(uint16_t HardwareType, bool Wireless);

// "E,00:1a:2b:3c:4d:5e": the kind letter and the first six bytes of the hardware address
// (missing bytes count as zero), or an empty text when those six bytes are all zero.
QString FormatAdapterLine(const TNetworkAdapter& Adapter);
// One line per adapter, in the order given, leaving out those without an address.
QStringList FormatAdapterLines(const QList<TNetworkAdapter>& Adapters);

class INetworkAdapters {
 public:
  virtual ~INetworkAdapters() = default;
  // Every adapter in the system's order (by interface index); an empty list when the system's
  // list cannot be read.
  virtual QList<TNetworkAdapter> Adapters() = 0;
};

// The service in use: the system's interface list unless a test has put another in place.
INetworkAdapters& NetworkAdapters();
// Puts `adapters` in place (not owned); nullptr restores the system's interface list.
void SetNetworkAdapters(INetworkAdapters* adapters);

// The adapter lines of the service in use: FormatAdapterLines(NetworkAdapters().Adapters()).
QStringList NetworkAdapterLines();

}  // namespace Lumetra::Platform
