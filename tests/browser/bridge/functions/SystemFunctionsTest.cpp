// kvo.system (its power functions and the adapter list) through the real dispatcher. The power
// functions reach the real session-end service, which talks to a stand-in session manager on a
// bus of the test's own in place of the system bus: nothing here can end the real session.
#include <QDir>
#include <QFile>

#include "../BridgeTestBench.h"
#include "platform/system/NetworkAdapters.h"
#include "support/EventLoopWait.h"
#include "support/PrivateDBus.h"
#include "support/PrivateSessionBus.h"

using Lumetra::Platform::INetworkAdapters;
using Lumetra::Platform::TAdapterKind;
using Lumetra::Platform::TNetworkAdapter;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::TBridgeTest;
using Lumetra::Tests::TMode;
using Lumetra::Tests::TPrivateDBus;
using Lumetra::Tests::TPrivateSessionBus;
using Lumetra::Tests::WaitUntil;

namespace {

class SystemFunctionsTest : public TBridgeTest {
 protected:
  void SetUp() override {
    TBridgeTest::SetUp();
    FDir = NewTempDir(QStringLiteral("bus"));
    // Until the private bus is up, the system bus is a socket nobody listens on.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + FDir + "no-bus").toUtf8());
    qputenv("XDG_SESSION_ID", "c7");
  }

  // Starts the private bus as the system bus and, unless `WithManager` is false, the stand-in
  // session manager on it (refusing every request when `Refuse` is set).
  void StartSystemBus(bool WithManager, bool Refuse = false) {
    FBus = std::make_unique<TPrivateDBus>(FDir);
    const QString address = FBus->Address();
    ASSERT_TRUE(address.startsWith(QStringLiteral("unix:path=") + FDir)) << address.toStdString();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    ASSERT_EQ(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"), address);
    if (!WithManager) return;
    QStringList arguments{address, RecordPath()};
    if (Refuse) arguments << QStringLiteral("deny");
    ASSERT_TRUE(FBus->StartService(QStringLiteral(FAKE_LOGIN1), arguments));
  }

  QString RecordPath() const { return FDir + QStringLiteral("calls.txt"); }
  // The session manager's calls, one "Method argument" line each.
  QStringList ManagerCalls() const {
    return QString::fromUtf8(ReadFileBytes(RecordPath()))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // Calls each power function once at run time: each gets `Reply` and asks the session manager
  // its own request.
  void ExpectEveryPowerFunctionToReply(const QString& Reply);

  QString FDir;
  std::unique_ptr<TPrivateDBus> FBus;
};

struct TPowerCase {
  const char* Function;
  int Id;
  // What the session manager is asked: not interactively (no authentication dialog), and with
  // the plain requests, which other programs' inhibitors can stop, never a forced end.
  QString ManagerCall;
};
const TPowerCase PowerCases[] = {
    {"logoff", 11001, QStringLiteral("TerminateSession c7")},
    {"reboot", 11002, QStringLiteral("Reboot false")},
    {"shutdown", 11003, QStringLiteral("PowerOff false")},
};

QString PowerRequest(int Id, const QString& Uuid) {
  // Members the functions do not read change nothing, whatever their type.
  return QStringLiteral(R"({"id": %1, "uuid": "%2", "data": {"force": [true], "x": null}})")
      .arg(Id)
      .arg(Uuid);
}

void SystemFunctionsTest::ExpectEveryPowerFunctionToReply(const QString& Reply) {
  SetMode(Module, TMode::Runtime);
  QStringList expected;
  for (const TPowerCase& c : PowerCases) {
    SCOPED_TRACE(c.Function);
    Posted.clear();
    Send(PowerRequest(c.Id, QStringLiteral("p1")));
    ASSERT_EQ(Posted.size(), 1u);
    EXPECT_EQ(Posted[0], Reply);
    expected << c.ManagerCall;
    EXPECT_EQ(ManagerCalls(), expected);
  }
}

TEST_F(SystemFunctionsTest, PowerFunctionsAskTheSessionManagerWithoutForcing) {
  ASSERT_NO_FATAL_FAILURE(StartSystemBus(true));
  ExpectEveryPowerFunctionToReply(
      QStringLiteral(R"({"uuid": "p1", "success": true, "result": true})"));
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
}

TEST_F(SystemFunctionsTest, APowerRequestRefusedIsAFailureWithTheManagersReason) {
  ASSERT_NO_FATAL_FAILURE(StartSystemBus(true, true));
  ExpectEveryPowerFunctionToReply(QStringLiteral(
      R"({"uuid": "p1", "success": false, "result": "Access denied by the test."})"));
}

// No session manager on the bus: the bus's own error comes back as the failure.
TEST_F(SystemFunctionsTest, WithoutASessionManagerThePowerFunctionsFail) {
  ASSERT_NO_FATAL_FAILURE(StartSystemBus(false));
  SetMode(Module, TMode::Runtime);
  for (const TPowerCase& c : PowerCases) {
    SCOPED_TRACE(c.Function);
    Posted.clear();
    Send(PowerRequest(c.Id, QStringLiteral("p3")));
    ASSERT_EQ(Posted.size(), 1u);
    EXPECT_TRUE(Posted[0].startsWith(QStringLiteral(R"({"uuid": "p3", "success": false, )"
                                                    R"("result": ")")))
        << Posted[0].toStdString();
    EXPECT_TRUE(Posted[0].contains(QStringLiteral("org.freedesktop.login1")))
        << Posted[0].toStdString();
  }
}

// In the designer preview each power function shows its notice, each time, asks nothing of
// the session manager and never replies.
TEST_F(SystemFunctionsTest, PowerFunctionsOnlyShowTheirNoticeInTheDesigner) {
  ASSERT_NO_FATAL_FAILURE(StartSystemBus(true));
  SetMode(Module, TMode::Designer);
  QStringList notices;
  for (const TPowerCase& c : PowerCases) {
    for (int time = 0; time < 2; ++time) {
      Send(PowerRequest(c.Id, QStringLiteral("d1")));
      notices << QStringLiteral("Calls to kvo.system.%1() works only at runtime.")
                     .arg(QLatin1String(c.Function));
    }
  }
  QStringList shown;
  for (const auto& dialog : Dialogs.Shown) shown << dialog.Text;
  EXPECT_EQ(shown, notices);
  EXPECT_TRUE(Posted.empty());
  EXPECT_FALSE(QFile::exists(RecordPath()));
}

// Adapters as the system lists them.
class TFakeAdapters : public INetworkAdapters {
 public:
  QList<TNetworkAdapter> FAdapters;
  QList<TNetworkAdapter> Adapters() override { return FAdapters; }
};

TEST_F(SystemFunctionsTest, MacAddressesListsTheAdaptersInBothModes) {
  TFakeAdapters adapters;
  Lumetra::Platform::SetNetworkAdapters(&adapters);
  struct TCase {
    QList<TNetworkAdapter> Adapters;
    QString Result;
  };
  const TCase cases[] = {
      {{}, QStringLiteral("[]")},
      {{{1, QStringLiteral("lo"), TAdapterKind::Other, QByteArray(6, '\0')},
        {2, QStringLiteral("eth0"), TAdapterKind::Ethernet, QByteArray::fromHex("001A2B3C4D5E")},
        {3, QStringLiteral("wlan0"), TAdapterKind::Wireless, QByteArray::fromHex("A0B1C2D3E4F5")},
        {4, QStringLiteral("tun0"), TAdapterKind::Other, QByteArray()},
        {5, QStringLiteral("ib0"), TAdapterKind::Other, QByteArray::fromHex("8000FE800000000000")}},
       QStringLiteral(R"(["E,00:1a:2b:3c:4d:5e","W,a0:b1:c2:d3:e4:f5","U,80:00:fe:80:00:00"])")},
  };
  for (const TCase& c : cases) {
    adapters.FAdapters = c.Adapters;
    for (const TMode mode : {TMode::Runtime, TMode::Designer}) {
      SetMode(Module, mode);
      Posted.clear();
      Send(QStringLiteral(R"({"id": "11004", "uuid": "m1", "data": {"x": [1]}})"));
      ASSERT_EQ(Posted.size(), 1u);
      EXPECT_EQ(Posted[0],
                QStringLiteral(R"({"uuid": "m1", "success": true, "result": %1})").arg(c.Result));
    }
  }
  Lumetra::Platform::SetNetworkAdapters(nullptr);
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// Notifications go to the stand-in notification server (tests/platform/notifications) on a
// session bus of the test's own; a click on one comes back as the page's event.
class NotificationTest : public TBridgeTest {
 protected:
  void SetUp() override {
    TBridgeTest::SetUp();
    FDir = NewTempDir(QStringLiteral("notify"));
    FBus = std::make_unique<TPrivateSessionBus>(FDir);
    ASSERT_TRUE(FBus->Running());
    Module.ExecuteScript = [this](const QString& Script) { Scripts << Script; };
  }
  void StartServer() {
    ASSERT_TRUE(FBus->StartService(QStringLiteral(LUMETRA_FAKE_NOTIFICATIONS),
                                   {FDir + QStringLiteral("shown.txt")}));
  }
  QStringList Shown() const {
    return QString::fromUtf8(ReadFileBytes(FDir + QStringLiteral("shown.txt")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  QString Notify(const QString& Data) {
    Posted.clear();
    Send(QStringLiteral(R"({"id": 11005, "uuid": "n1", "data": %1})").arg(Data));
    EXPECT_LE(Posted.size(), 1u);
    return Posted.empty() ? QString() : Posted[0];
  }

  QString FDir;
  std::unique_ptr<TPrivateSessionBus> FBus;
  QStringList Scripts;
};

const QString NotifiedTrue = QStringLiteral(R"({"uuid": "n1", "success": true, "result": true})");

TEST_F(NotificationTest, WithoutANotificationServiceTheAnswerIsFalse) {
  EXPECT_EQ(Notify(QStringLiteral(R"({"name": "a", "title": "T", "body": "B"})")),
            QStringLiteral(R"({"uuid": "n1", "success": true, "result": false})"));
}

// In both modes; the click runs the page's hook with the name as a JSON string.
TEST_F(NotificationTest, TheServerShowsItAndTheClickReachesThePage) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const QString app = QCoreApplication::applicationName();
  SetMode(Module, TMode::Designer);
  EXPECT_EQ(Notify(QStringLiteral(R"({"name": 7, "title": null, "body": true})")), NotifiedTrue);
  SetMode(Module, TMode::Runtime);
  EXPECT_EQ(
      Notify(QStringLiteral(R"({"name": "say \"hi\"/\u20ac", "title": "click", "body": "<b>"})")),
      NotifiedTrue);
  EXPECT_EQ(Notify(QStringLiteral(R"({"name": ["x"], "title": "click"})")), QString());
  EXPECT_EQ(Shown(), (QStringList{app + "|0|||true|default,Open|none|-1",
                                  app + "|0||click|<b>|default,Open|none|-1"}));
  EXPECT_TRUE(WaitUntil([&] { return !Scripts.isEmpty(); }));
  EXPECT_EQ(
      Scripts,
      QStringList{QStringLiteral(R"(kvo.events.onNotificationClick("say \"hi\"\/\u20AC");)")});
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// A click after the page's module is gone runs nothing.
TEST_F(NotificationTest, AClickAfterTheModuleIsGoneRunsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  QStringList scripts;
  {
    Lumetra::Browser::TBrowserExternalModule module;
    Wire(module);
    module.ExecuteScript = [&](const QString& Script) { scripts << Script; };
    Send(module, QStringLiteral(R"({"id": 11005, "uuid": "n1", "data": {"title": "click"}})"));
    EXPECT_EQ(Posted, std::vector<QString>{NotifiedTrue});
  }
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(scripts.isEmpty());
}

}  // namespace
