/*
 * Tests the network adapter model. FormatAdapterLine turns an adapter's kind and hardware address
 * into one text line, and FormatAdapterLines keeps only the non-empty lines. AdapterKindOf maps an
 * ARP hardware type and a wireless flag to a kind. TIfAddrsNetworkAdapters reads the live
 * interfaces, and its results are checked against /sys/class/net. A variant constructed with
 * another sysfs root is then given a fake tree whose wireless markers must turn every adapter
 * Wireless.
 */
#include <gtest/gtest.h>

#include <net/if_arp.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/system/IfAddrsNetworkAdapters.h"
#include "platform/system/NetworkAdapters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using Lumetra::Tests::NewTempDir;

namespace {

// Builds an adapter with only its kind and address set; every other field keeps its default.
TNetworkAdapter Adapter(TAdapterKind kind, const QByteArray& address) {
  TNetworkAdapter adapter;
  adapter.Kind = kind;
  adapter.HardwareAddress = address;
  return adapter;
}

QByteArray SysFsText(const QString& name, const char* file) {
  QFile f(QStringLiteral("/sys/class/net/%1/%2").arg(name, QLatin1String(file)));
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

}  // namespace

// A line is the kind letter (E, W or U), a comma, and the first six address bytes in
// colon-separated lowercase hex. Four bytes 0a000001 are padded to 0a:00:00:01:00:00, and eight
// bytes are cut to six. When all of the first six bytes are zero, or there is no address, the line
// is empty.
TEST(NetworkAdapters, FormatsOneLinePerAdapterWithAnAddress) {
  const struct {
    const char* Name;
    TNetworkAdapter Adapter;
    QString Line;
  } cases[] = {
      {"ethernet", Adapter(TAdapterKind::Ethernet, QByteArray::fromHex("001a2b3c4d5e")),
       "E,00:1a:2b:3c:4d:5e"},
      {"wireless", Adapter(TAdapterKind::Wireless, QByteArray::fromHex("a0b1c2d3e4f5")),
       "W,a0:b1:c2:d3:e4:f5"},
      {"other type", Adapter(TAdapterKind::Other, QByteArray::fromHex("0200000000ff")),
       "U,02:00:00:00:00:ff"},
      {"only the first six bytes",
       Adapter(TAdapterKind::Other, QByteArray::fromHex("0102030405060708")),
       "U,01:02:03:04:05:06"},
      {"short address", Adapter(TAdapterKind::Other, QByteArray::fromHex("0a000001")),
       "U,0a:00:00:01:00:00"},
      {"all zero", Adapter(TAdapterKind::Ethernet, QByteArray(6, '\0')), QString()},
      {"zero in the first six bytes only",
       Adapter(TAdapterKind::Other, QByteArray::fromHex("0000000000000001")), QString()},
      {"no address", Adapter(TAdapterKind::Other, QByteArray()), QString()},
  };
  // The expected list keeps the surviving lines in input order, so FormatAdapterLines must both
  // drop the empty lines and keep the order.
  QList<TNetworkAdapter> all;
  QStringList expected;
  for (const auto& c : cases) {
    EXPECT_EQ(FormatAdapterLine(c.Adapter), c.Line) << c.Name;
    all.append(c.Adapter);
    if (!c.Line.isEmpty()) expected.append(c.Line);
  }
  EXPECT_EQ(FormatAdapterLines(all), expected);
}

TEST(NetworkAdapters, TellsTheKindFromHardwareTypeAndWirelessness) {
  // Only an Ethernet hardware type is split by the wireless flag. Loopback and radiotap stay
  // Other.
  EXPECT_EQ(AdapterKindOf(ARPHRD_ETHER, false), TAdapterKind::Ethernet);
  EXPECT_EQ(AdapterKindOf(ARPHRD_ETHER, true), TAdapterKind::Wireless);
  EXPECT_EQ(AdapterKindOf(ARPHRD_LOOPBACK, false), TAdapterKind::Other);
  EXPECT_EQ(AdapterKindOf(ARPHRD_IEEE80211_RADIOTAP, false), TAdapterKind::Other);
}

TEST(NetworkAdapters, ReadsTheSystemsInterfacesInIndexOrder) {
  TIfAddrsNetworkAdapters reader;
  const QList<TNetworkAdapter> adapters = reader.Adapters();
  ASSERT_FALSE(adapters.isEmpty());
  // Adapters must come back sorted by strictly increasing interface index.
  for (int i = 1; i < adapters.size(); ++i) EXPECT_LT(adapters[i - 1].Index, adapters[i].Index);
  for (const TNetworkAdapter& adapter : adapters) {
    // Cross-check with the kernel's own description of each interface.
    const QByteArray sysAddress = SysFsText(adapter.Name, "address");
    // The sysfs address is colon-separated lowercase hex, the same form toHex(':') produces.
    EXPECT_EQ(adapter.HardwareAddress.toHex(':'), sysAddress) << adapter.Name.toStdString();
    // Wireless interfaces are skipped because sysfs reports them with the same hardware type as
    // wired ones. For the rest, Ethernet must match sysfs type 1, which is ARPHRD_ETHER.
    if (adapter.Kind != TAdapterKind::Wireless) {
      EXPECT_EQ(adapter.Kind == TAdapterKind::Ethernet, SysFsText(adapter.Name, "type") == "1")
          << adapter.Name.toStdString();
    }
  }
  const QRegularExpression pattern(QStringLiteral("^[EWU],[0-9a-f]{2}(:[0-9a-f]{2}){5}$"));
  const QStringList lines = FormatAdapterLines(adapters);
  for (const QString& line : lines)
    EXPECT_TRUE(pattern.match(line).hasMatch()) << line.toStdString();
  // Every produced line must match the address pattern, and an all-zero address must never be
  // listed.
  EXPECT_FALSE(lines.contains(QStringLiteral("U,00:00:00:00:00:00")));
}

TEST(NetworkAdapters, MarksInterfacesThatSysfsCallsWireless) {
  const QList<TNetworkAdapter> real = TIfAddrsNetworkAdapters().Adapters();
  ASSERT_FALSE(real.isEmpty());
  // NewTempDir ends in a separator, so interface names are appended to it directly.
  const QString sysfs = NewTempDir(QStringLiteral("net"));
  for (int i = 0; i < real.size(); ++i) {
    // Both markers the kernel uses: a "wireless" folder, or a "phy80211" link.
    const char* marker = i % 2 ? "wireless" : "phy80211";
    ASSERT_TRUE(QDir().mkpath(sysfs + real[i].Name + QLatin1Char('/') + QLatin1String(marker)));
  }
  // Against the fake root, every adapter must be Wireless whatever its real hardware type.
  for (const TNetworkAdapter& adapter : TIfAddrsNetworkAdapters(sysfs).Adapters())
    EXPECT_EQ(adapter.Kind, TAdapterKind::Wireless) << adapter.Name.toStdString();
}
