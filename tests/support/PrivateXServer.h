// A private X server (Xvfb) for the tests that need a real X11 display, and on request a small
// window manager (openbox) on it.
//
// Tests run side by side, many at once, on machines that are busy with other work, so:
// - the server picks a free display itself (-displayfd) and tells its number once it accepts
//   connections; no display number, lock file or socket is chosen by a test, so two tests
//   never race for one display;
// - readiness is a real sign, waited for with ReadyTimeoutMs: the display answers a
//   connection, and the window manager owns the screen's manager selection, names its check
//   window (which names itself), lists its clients and answers a request from its event loop
//   (before that, a window mapped may never be managed);
// - one connection of our own stays open and the server never resets, so the many short
//   connections of the tools that read the display (xprop, xwininfo) cannot make it start
//   over under the window manager's feet;
// - what was not ready is told, with what the server and the manager printed;
// - the server and the manager end with the test process, even when it is killed.
#pragma once

#include <sys/prctl.h>
#include <xcb/xcb.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <csignal>
#include <cstdlib>

#include "support/ChildProcesses.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

namespace Lumetra::Tests {

class TPrivateXServer {
 public:
  // Starts the server with one screen of `Width` x `Height` and waits until it answers.
  TPrivateXServer(int Width, int Height) : FLogDir(NewTempDir(QStringLiteral("xserver"))) {
    if (!TestLabel().isEmpty() && TestLabel() != QLatin1String("desktop")) {
      Fail(QStringLiteral("a private X server runs only in the tests labelled desktop, and this "
                          "one is labelled ") +
           TestLabel() + QStringLiteral(" (tests/CMakeLists.txt)"));
      return;
    }
    if (!Installed(LUMETRA_XVFB, "Xvfb (Debian package xvfb)")) return;
    Prepare(FServer, QStringLiteral("Xvfb.log"));
    FServer.start(QStringLiteral(LUMETRA_XVFB),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(Width).arg(Height),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!FServer.waitForStarted(ReadyTimeoutMs)) {
      Fail(QStringLiteral("the X server did not start: ") + FServer.errorString());
      return;
    }
    // The number comes on a line of its own once the server listens.
    QByteArray number;
    WaitUntil([&] {
      number += FServer.readAllStandardOutput();
      return number.contains('\n') || FServer.state() == QProcess::NotRunning;
    });
    if (!number.contains('\n')) {
      Fail(FServer.state() == QProcess::NotRunning
               ? QStringLiteral("the X server ended before it told its display")
               : Late("the X server did not tell its display"));
      return;
    }
    FDisplay = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    WaitUntil([this] { return Connect() || FServer.state() == QProcess::NotRunning; });
    if (!FConnection) Fail(Late("the X server on " + FDisplay + " did not answer a connection"));
  }

  ~TPrivateXServer() {
    if (FConnection) xcb_disconnect(FConnection);
    StopProcess(FWindowManager);
    StopProcess(FServer);
  }

  TPrivateXServer(const TPrivateXServer&) = delete;
  TPrivateXServer& operator=(const TPrivateXServer&) = delete;

  // Starts the window manager and waits until it has taken the screen; whether it has.
  bool StartWindowManager() {
    if (!FConnection || !Installed(LUMETRA_OPENBOX, "openbox (Debian package openbox)"))
      return false;
    Prepare(FWindowManager, QStringLiteral("openbox.log"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), FDisplay);
    FWindowManager.setProcessEnvironment(environment);
    FWindowManager.start(QStringLiteral(LUMETRA_OPENBOX), {QStringLiteral("--sm-disable")});
    if (!FWindowManager.waitForStarted(ReadyTimeoutMs)) {
      Fail(QStringLiteral("the window manager did not start: ") + FWindowManager.errorString());
      return false;
    }
    WaitUntil([this] {
      return ManagerOwnsTheScreen() || FWindowManager.state() == QProcess::NotRunning;
    });
    if (!ManagerOwnsTheScreen()) {
      Fail(FWindowManager.state() == QProcess::NotRunning
               ? QStringLiteral("the window manager ended before it took the screen")
               : Late("the window manager did not take the screen (selection owner, "
                      "_NET_SUPPORTING_WM_CHECK, _NET_CLIENT_LIST)"));
      return false;
    }
    if (ManagerAnswers()) return true;
    Fail(FWindowManager.state() == QProcess::NotRunning
             ? QStringLiteral("the window manager ended before it answered a request")
             : Late("the window manager did not answer a request for frame extents"));
    return false;
  }

  // Whether the server answers and nothing asked of it has failed.
  bool Ready() const { return FConnection && FProblem.isEmpty(); }
  // What was not ready, with what the server and the window manager printed; empty if all is.
  const QString& Problem() const { return FProblem; }
  // The display's name, such as ":3".
  const QString& Display() const { return FDisplay; }
  // The test's own connection to the display; null when the server did not answer.
  xcb_connection_t* Connection() const { return FConnection; }
  xcb_window_t Root() const { return FScreen ? FScreen->root : xcb_window_t(XCB_WINDOW_NONE); }

  // The whole screen as it shows now; a null image when it cannot be read.
  QImage Screenshot() const {
    QImage image;
    if (!FConnection || xcb_connection_has_error(FConnection)) return image;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        FConnection,
        xcb_get_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                      screen->width_in_pixels, screen->height_in_pixels, ~0u),
        nullptr);
    if (reply && screen->root_depth == 24 &&
        xcb_get_image_data_length(reply) >= screen->width_in_pixels * screen->height_in_pixels * 4)
      image = QImage(xcb_get_image_data(reply), screen->width_in_pixels, screen->height_in_pixels,
                     QImage::Format_RGB32)
                  .copy();
    free(reply);
    return image;
  }

  // The first value of the window's property `Name` of type WINDOW, or none.
  xcb_window_t WindowProperty(xcb_window_t Window, const char* Name) const {
    xcb_window_t value = XCB_WINDOW_NONE;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        FConnection, xcb_get_property(FConnection, 0, Window, Atom(Name), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
      value = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    free(reply);
    return value;
  }
  // Whether the root window carries the property `Name` (of any type, maybe empty).
  bool HasRootProperty(const char* Name) const {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        FConnection,
        xcb_get_property(FConnection, 0, Root(), Atom(Name), XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        nullptr);
    const bool found = reply && reply->type != XCB_ATOM_NONE;
    free(reply);
    return found;
  }

 private:
  bool Installed(const char* Program, const char* What) {
    if (QFileInfo(QString::fromLocal8Bit(Program)).isExecutable()) return true;
    Fail(QStringLiteral("missing for the tests with a display: ") + QString::fromLatin1(What));
    return false;
  }

  // Output into a file of the test's own, and an end with the test process however it ends.
  void Prepare(QProcess& Process, const QString& LogName) {
    Process.setStandardErrorFile(FLogDir + LogName);
    if (&Process != &FServer) Process.setStandardOutputFile(FLogDir + LogName, QIODevice::Append);
    Process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
  }

  bool Connect() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(FDisplay.toLatin1().constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    FConnection = connection;
    FScreen = screens.data;
    FScreenNumber = screenNumber;
    return true;
  }

  xcb_atom_t Atom(const QByteArray& Name) const {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        FConnection, xcb_intern_atom(FConnection, 0, uint16_t(Name.size()), Name.constData()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
  }

  // The manager owns the screen's selection WM_Sn (ICCCM), the root's _NET_SUPPORTING_WM_CHECK
  // names a window whose own property names itself (so it is no leftover of an ended manager),
  // and the client list is published.
  bool ManagerOwnsTheScreen() const {
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        FConnection,
        xcb_get_selection_owner(FConnection, Atom("WM_S" + QByteArray::number(FScreenNumber))),
        nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    const xcb_window_t check = WindowProperty(Root(), "_NET_SUPPORTING_WM_CHECK");
    return owned && check != XCB_WINDOW_NONE &&
           WindowProperty(check, "_NET_SUPPORTING_WM_CHECK") == check &&
           HasRootProperty("_NET_CLIENT_LIST");
  }

  // Whether the manager answers requests. It takes the screen first and sets up the rest
  // (configuration, theme, the windows already there) before it handles any event, and a window
  // mapped in between may never be managed. A request for a window's frame extents
  // (_NET_REQUEST_FRAME_EXTENTS) is answered from its event loop by setting _NET_FRAME_EXTENTS
  // on the window, so the answer shows the loop runs; the request is sent again now and then
  // until it comes.
  bool ManagerAnswers() const {
    const xcb_window_t probe = xcb_generate_id(FConnection);
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, probe, Root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, FScreen->root_visual, 0, nullptr);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = Atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
    QElapsedTimer sent;
    const bool answered = WaitUntil([&] {
      if (!sent.isValid() || sent.elapsed() > 1000) {
        xcb_send_event(FConnection, 0, Root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(FConnection);
        sent.start();
      }
      xcb_get_property_reply_t* reply = xcb_get_property_reply(
          FConnection,
          xcb_get_property(FConnection, 0, probe, extents, XCB_GET_PROPERTY_TYPE_ANY, 0, 4),
          nullptr);
      const bool set = reply && reply->type != XCB_ATOM_NONE;
      free(reply);
      return set || FWindowManager.state() == QProcess::NotRunning;
    });
    xcb_destroy_window(FConnection, probe);
    xcb_flush(FConnection);
    return answered && FWindowManager.state() != QProcess::NotRunning;
  }

  static QString Late(const QString& What) {
    return What + QStringLiteral(" within %1 s").arg(ReadyTimeoutMs / 1000);
  }

  void Fail(const QString& What) {
    QString text = What;
    for (const QString& log : QDir(FLogDir).entryList(QDir::Files)) {
      QFile file(FLogDir + log);
      const QByteArray output =
          file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
      if (!output.isEmpty())
        text += QStringLiteral("\n--- %1 (last lines) ---\n").arg(log) +
                QString::fromLocal8Bit(output.right(4000));
    }
    FProblem += (FProblem.isEmpty() ? QString() : QStringLiteral("\n")) + text;
  }

  QString FLogDir;
  QProcess FServer;
  QProcess FWindowManager;
  QString FDisplay;
  xcb_connection_t* FConnection = nullptr;
  const xcb_screen_t* FScreen = nullptr;
  int FScreenNumber = 0;
  QString FProblem;
};

}  // namespace Lumetra::Tests
