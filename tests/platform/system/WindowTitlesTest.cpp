#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/X11WindowTitles.h"
#include "support/EventLoopWait.h"
#include "support/PrivateXServer.h"
// Xlib's macros (None, Bool, ...) come after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using Lumetra::Platform::IsBlankWindowTitle;
using Lumetra::Platform::TX11WindowTitles;
using Lumetra::Tests::TPrivateXServer;
using Lumetra::Tests::WaitUntil;

namespace {

// A private X server of the test's own (support/PrivateXServer.h: it picks its display itself,
// so the developer's display and the other tests' are never touched) and an Xlib connection
// to it that makes the test's windows.
class TXlibDesktop {
 public:
  TXlibDesktop() : FServer(640, 480) {
    if (FServer.Ready()) FDisplay = XOpenDisplay(FServer.Display().toLocal8Bit().constData());
  }

  ~TXlibDesktop() {
    if (FDisplay) XCloseDisplay(FDisplay);
  }

  const QString& DisplayName() const { return FServer.Display(); }
  Display* X() const { return FDisplay; }
  std::string Problem() const { return FServer.Problem().toStdString(); }

  // Starts the window manager and waits until it has taken the screen.
  bool StartWindowManager() { return FServer.StartWindowManager(); }

  // A top-level window with the given WM_NAME (Latin-1) and _NET_WM_NAME (UTF-8), each set
  // only when given.
  Window CreateWindow(const char* wmName, const char* netWmName, bool map) {
    const Window window =
        XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 10, 10, 100, 80, 0, 0, 0);
    if (wmName) XStoreName(FDisplay, window, wmName);
    if (netWmName)
      XChangeProperty(FDisplay, window, XInternAtom(FDisplay, "_NET_WM_NAME", False),
                      XInternAtom(FDisplay, "UTF8_STRING", False), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(netWmName),
                      static_cast<int>(strlen(netWmName)));
    if (map) XMapWindow(FDisplay, window);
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
                           XInternAtom(FDisplay, property, False), 0, 4096, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data && type == XA_WINDOW && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      windows.assign(values, values + count);
    }
    if (data) XFree(data);
    return windows;
  }

  bool IsManaged(Window window) const {
    const std::vector<Window> clients = RootWindows("_NET_CLIENT_LIST");
    return std::find(clients.begin(), clients.end(), window) != clients.end();
  }

  // Maps `window` and waits until the manager, which has taken the screen, lists it among its
  // clients.
  bool MapManaged(Window window) {
    XMapWindow(FDisplay, window);
    XSync(FDisplay, False);
    return WaitUntil([&] { return IsManaged(window); });
  }

 private:
  TPrivateXServer FServer;
  Display* FDisplay = nullptr;
};

// A display number no server serves: no lock file, no socket file and no socket in the
// abstract namespace. A server that picks its own display takes the lowest free number, so
// one far above as many as could ever run at once is never taken by another test's server.
QString UnusedDisplayName() {
  QFile unixSockets(QStringLiteral("/proc/net/unix"));
  const QByteArray sockets =
      unixSockets.open(QIODevice::ReadOnly) ? unixSockets.readAll() : QByteArray();
  for (int n = 60000; n < 61000; ++n) {
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
    if (!QFileInfo::exists(socket) && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
        !sockets.contains((socket + QLatin1Char('\n')).toLatin1()))
      return QStringLiteral(":%1").arg(n);
  }
  return QStringLiteral(":61000");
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
  TXlibDesktop server;
  ASSERT_TRUE(server.X()) << server.Problem();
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
  TXlibDesktop server;
  ASSERT_TRUE(server.X()) << server.Problem();
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem();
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
  for (const QString& title : titles) EXPECT_FALSE(IsBlankWindowTitle(title));
}

TEST(WindowTitles, GivesAnEmptyListWithoutDisplay) {
  EXPECT_TRUE(TX11WindowTitles(UnusedDisplayName()).TopLevelWindowTitles().isEmpty());
  qunsetenv("DISPLAY");
  EXPECT_TRUE(TX11WindowTitles().TopLevelWindowTitles().isEmpty());
}
