#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <memory>

#include "ChildProcesses.h"
#include "platform/system/X11WindowTitles.h"

using Lumetra::Platform::IsBlankWindowTitle;
using Lumetra::Platform::TX11WindowTitles;
using Lumetra::Tests::StopProcess;

namespace {

// An X server of the test's own, on a display number the server picks itself, so the
// developer's display is never touched.
class TPrivateXServer {
 public:
  TPrivateXServer() {
    // The server's lock file makes a display number ours alone; a number in use makes the
    // server quit at once, and the next one is tried.
    const int first = 100 + static_cast<int>(QCoreApplication::applicationPid() % 700);
    for (int number = first; number < first + 50 && !FDisplay; ++number)
      TryDisplay(number);
  }

  ~TPrivateXServer() {
    if (FDisplay)
      XCloseDisplay(FDisplay);
    StopProcess(FWindowManager);
    StopProcess(FServer);
  }

  const QString& DisplayName() const { return FDisplayName; }
  Display* X() const { return FDisplay; }

  bool StartWindowManager() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplayName);
    FWindowManager.setProcessEnvironment(env);
    FWindowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FWindowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!FWindowManager.waitForStarted(10000))
      return false;
    // The manager publishes its client list once it has taken over the screen.
    return WaitFor([this] { return HasRootProperty("_NET_CLIENT_LIST"); });
  }

  // A top-level window with the given WM_NAME (Latin-1) and _NET_WM_NAME (UTF-8), each set
  // only when given.
  Window CreateWindow(const char* wmName, const char* netWmName, bool map) {
    const Window window = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 10, 10, 100,
                                              80, 0, 0, 0);
    if (wmName)
      XStoreName(FDisplay, window, wmName);
    if (netWmName)
      XChangeProperty(FDisplay, window, XInternAtom(FDisplay, "_NET_WM_NAME", False),
                      XInternAtom(FDisplay, "UTF8_STRING", False), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(netWmName),
                      static_cast<int>(strlen(netWmName)));
    if (map)
      XMapWindow(FDisplay, window);
    XSync(FDisplay, False);
    return window;
  }

  std::vector<Window> RootWindows(const char* property) const {
    std::vector<Window> windows;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(FDisplay, DefaultRootWindow(FDisplay),
                           XInternAtom(FDisplay, property, False), 0, 4096, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data && type == XA_WINDOW && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      windows.assign(values, values + count);
    }
    if (data)
      XFree(data);
    return windows;
  }

  bool HasRootProperty(const char* property) const {
    int count = 0;
    Atom* atoms = XListProperties(FDisplay, DefaultRootWindow(FDisplay), &count);
    const Atom wanted = XInternAtom(FDisplay, property, False);
    const bool found = atoms && std::find(atoms, atoms + count, wanted) != atoms + count;
    if (atoms)
      XFree(atoms);
    return found;
  }

  bool IsManaged(Window window) const {
    const std::vector<Window> clients = RootWindows("_NET_CLIENT_LIST");
    return std::find(clients.begin(), clients.end(), window) != clients.end();
  }

  // Maps `window` and waits until the manager has taken it on. A manager that is still
  // starting may drop the request, so it is repeated now and then.
  bool MapManaged(Window window) {
    for (int attempt = 0; attempt < 15; ++attempt) {
      XMapWindow(FDisplay, window);
      XSync(FDisplay, False);
      if (WaitFor([&] { return IsManaged(window); }, 1000))
        return true;
    }
    return false;
  }

  template <typename F>
  static bool WaitFor(F condition, int milliseconds = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
      if (timer.elapsed() > milliseconds)
        return false;
      QThread::msleep(20);
    }
    return true;
  }

 private:
  void TryDisplay(int number) {
    const QString name = QStringLiteral(":%1").arg(number);
    FServer.setProgram(QStringLiteral("Xvfb"));
    // -displayfd writes the number once the server accepts connections.
    FServer.setArguments({name, QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("640x480x24")});
    FServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FServer.start();
    if (!FServer.waitForStarted(10000))
      return;
    QByteArray ready;
    while (!ready.contains('\n') && FServer.waitForReadyRead(15000))
      ready += FServer.readAllStandardOutput();
    if (ready.trimmed() != QByteArray::number(number)) {
      FServer.kill();
      FServer.waitForFinished(5000);
      return;
    }
    FDisplayName = name;
    FDisplay = XOpenDisplay(FDisplayName.toLocal8Bit().constData());
  }

  QProcess FServer;
  QProcess FWindowManager;
  QString FDisplayName;
  Display* FDisplay = nullptr;
};

// A display number no server serves: no lock file, no socket file and no socket in the
// abstract namespace.
QString UnusedDisplayName() {
  QFile unixSockets(QStringLiteral("/proc/net/unix"));
  const QByteArray sockets =
      unixSockets.open(QIODevice::ReadOnly) ? unixSockets.readAll() : QByteArray();
  for (int n = 400; n < 1000; ++n) {
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
    if (!QFileInfo::exists(socket) && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
        !sockets.contains((socket + QLatin1Char('\n')).toLatin1()))
      return QStringLiteral(":%1").arg(n);
  }
  return QStringLiteral(":999");
}

}  // namespace

TEST(WindowTitles, TellsBlankTitles) {
  EXPECT_TRUE(IsBlankWindowTitle(QString()));
  EXPECT_TRUE(IsBlankWindowTitle(QStringLiteral("   ")));
  EXPECT_TRUE(IsBlankWindowTitle(QStringLiteral(" \t\r\n\u00a0")));
  EXPECT_FALSE(IsBlankWindowTitle(QStringLiteral("  lead")));
  EXPECT_FALSE(IsBlankWindowTitle(QStringLiteral("x ")));
}

TEST(WindowTitles, ListsTheRootsChildrenWithoutWindowManager) {
  TPrivateXServer server;
  ASSERT_TRUE(server.X()) << "Xvfb did not start";
  server.CreateWindow("   ", nullptr, true);
  server.CreateWindow("  lead", nullptr, true);
  server.CreateWindow(nullptr, nullptr, true);
  server.CreateWindow(nullptr, "Z\xc3\xbcrich \xe2\x9c\x93", true);
  server.CreateWindow("legacy", "preferred", true);
  server.CreateWindow("caf\xe9", nullptr, true);  // WM_NAME is Latin-1
  server.CreateWindow("hidden", nullptr, false);
  server.CreateWindow("blank but legacy", "  ", true);

  const QStringList titles = TX11WindowTitles(server.DisplayName()).TopLevelWindowTitles();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("  lead"), QStringLiteral("Zürich ✓"),
                                 QStringLiteral("preferred"), QStringLiteral("café"),
                                 QStringLiteral("hidden")}));
}

TEST(WindowTitles, ListsTheWindowManagersClientsAndHiddenWindows) {
  TPrivateXServer server;
  ASSERT_TRUE(server.X()) << "Xvfb did not start";
  ASSERT_TRUE(server.StartWindowManager()) << "openbox did not start";
  ASSERT_TRUE(server.MapManaged(server.CreateWindow("first", nullptr, false)));
  ASSERT_TRUE(server.MapManaged(server.CreateWindow("  lead", nullptr, false)));
  ASSERT_TRUE(server.MapManaged(server.CreateWindow("   ", nullptr, false)));
  server.CreateWindow("hidden", nullptr, false);

  const QStringList titles = TX11WindowTitles(server.DisplayName()).TopLevelWindowTitles();
  // The manager has windows of its own; ours come once each, the clients in the manager's
  // order, the frames around them never.
  EXPECT_EQ(titles.count(QStringLiteral("first")), 1) << titles.join('|').toStdString();
  EXPECT_EQ(titles.count(QStringLiteral("  lead")), 1) << titles.join('|').toStdString();
  EXPECT_EQ(titles.count(QStringLiteral("hidden")), 1) << titles.join('|').toStdString();
  EXPECT_LT(titles.indexOf(QStringLiteral("first")), titles.indexOf(QStringLiteral("  lead")));
  for (const QString& title : titles)
    EXPECT_FALSE(IsBlankWindowTitle(title));
}

TEST(WindowTitles, GivesAnEmptyListWithoutDisplay) {
  EXPECT_TRUE(TX11WindowTitles(UnusedDisplayName()).TopLevelWindowTitles().isEmpty());
  qunsetenv("DISPLAY");
  EXPECT_TRUE(TX11WindowTitles().TopLevelWindowTitles().isEmpty());
}
