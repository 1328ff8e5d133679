// A private X server with a window manager for the tests whose windows need one (placement,
// maximizing, staying on top, frames), and the X11 properties of its windows read with xprop.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <memory>
#include <xcb/xcb.h>

#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

namespace Lumetra::Tests {

class TPrivateDesktop {
 public:
  static constexpr int Width = 1280;
  static constexpr int Height = 1024;

  // Starts the server (it picks a free display number) and the window manager; Ready() tells
  // whether both run.
  TPrivateDesktop() {
    for (const char* program : {XVFB, OPENBOX, XPROP, XWININFO})
      if (!QFileInfo(QString::fromLatin1(program)).isExecutable()) {
        ADD_FAILURE() << "missing for the desktop tests: " << program
                      << " (Xvfb: xvfb, openbox: openbox, xprop and xwininfo: x11-utils)";
        return;
      }
    FServer.setProcessChannelMode(QProcess::SeparateChannels);
    FServer.start(QStringLiteral(XVFB),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(Width).arg(Height),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!FServer.waitForStarted()) return;
    QByteArray number;
    WaitUntil([&] {
      number += FServer.readAllStandardOutput();
      return number.contains('\n') || FServer.state() == QProcess::NotRunning;
    }, 20000);
    if (!number.contains('\n')) return;
    FDisplay = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), FDisplay);
    FWindowManager.setProcessEnvironment(environment);
    FWindowManager.setStandardOutputFile(QProcess::nullDevice());
    FWindowManager.setStandardErrorFile(QProcess::nullDevice());
    FWindowManager.start(QStringLiteral(OPENBOX), {QStringLiteral("--sm-disable")});
    FReady = WaitUntil([this] { return RootProperty("_NET_SUPPORTING_WM_CHECK").contains("window id"); },
                       20000);
  }
  ~TPrivateDesktop() {
    for (QProcess* process : {&FWindowManager, &FServer}) {
      process->terminate();
      if (!process->waitForFinished(5000)) process->kill();
      process->waitForFinished();
    }
  }

  bool Ready() const { return FReady; }
  const QString& Display() const { return FDisplay; }

  // What xprop prints for the properties of the window `Id` (or of the root window).
  QString Properties(const QString& Id, const QStringList& Names = {}) const {
    QStringList arguments{QStringLiteral("-display"), FDisplay};
    if (Id.isEmpty())
      arguments << QStringLiteral("-root");
    else
      arguments << QStringLiteral("-id") << Id;
    return Run(QStringLiteral(XPROP), arguments + Names);
  }
  QString RootProperty(const char* Name) const {
    return Properties(QString(), {QString::fromLatin1(Name)});
  }
  // The managed windows whose title is `Title`.
  QStringList WindowsTitled(const QString& Title) const {
    QStringList found;
    static const QRegularExpression ids(QStringLiteral("0x[0-9a-f]+"));
    const QString list = RootProperty("_NET_CLIENT_LIST");
    for (auto match = ids.globalMatch(list.mid(list.indexOf('#'))); match.hasNext();) {
      const QString id = match.next().captured();
      if (Properties(id, {QStringLiteral("_NET_WM_NAME")}).contains("= \"" + Title + "\"")) found << id;
    }
    return found;
  }
  // Waits for one managed window titled `Title`; its id, or empty.
  QString WaitForWindow(const QString& Title, int TimeoutMs = 90000) const {
    QString id;
    WaitUntil([&] {
      const QStringList windows = WindowsTitled(Title);
      if (!windows.isEmpty()) id = windows.first();
      return !id.isEmpty();
    }, TimeoutMs);
    return id;
  }
  // Waits for a managed window titled `Title` whose centre shows `Colour`: the page has been
  // painted. (The toolkit makes the window anew when the browser joins it, so the window found
  // first may not be the one that stays.) Its id, or empty.
  QString WaitForPaintedWindow(const QString& Title, const QColor& Colour, int TimeoutMs = 90000) const {
    QString id;
    WaitUntil([&] {
      const QImage screen = Screenshot();
      for (const QString& window : WindowsTitled(Title))
        if (!screen.isNull() && screen.pixelColor(Geometry(window).center()) == Colour) {
          id = window;
          return true;
        }
      return false;
    }, TimeoutMs);
    return id;
  }

  // The window's frame on the screen: its client area with the frame the window manager put
  // around it (_NET_FRAME_EXTENTS: left, right, top, bottom).
  QRect FrameGeometry(const QString& Id) const {
    const QString extents = Properties(Id, {QStringLiteral("_NET_FRAME_EXTENTS")});
    const QStringList values = extents.mid(extents.indexOf('=') + 1).split(',', Qt::SkipEmptyParts);
    const QRect client = Geometry(Id);
    if (values.size() != 4) return client;
    return client.adjusted(-values[0].trimmed().toInt(), -values[2].trimmed().toInt(),
                           values[1].trimmed().toInt(), values[3].trimmed().toInt());
  }

  // The window's position and size on the screen, from xwininfo (client area).
  QRect Geometry(const QString& Id) const {
    const QString info = Run(QStringLiteral(XWININFO), {QStringLiteral("-display"), FDisplay,
                                                          QStringLiteral("-id"), Id});
    const auto value = [&](const char* Key) {
      const QRegularExpression pattern(QString::fromLatin1(Key) + QStringLiteral(":\\s+(-?\\d+)"));
      return pattern.match(info).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height")};
  }

  // The whole screen as it shows now; a null image when it cannot be read.
  QImage Screenshot() const {
    xcb_connection_t* connection = xcb_connect(FDisplay.toLatin1().constData(), nullptr);
    QImage image;
    if (connection && !xcb_connection_has_error(connection)) {
      const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
      xcb_get_image_reply_t* reply = xcb_get_image_reply(
          connection,
          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                        screen->width_in_pixels, screen->height_in_pixels, ~0u),
          nullptr);
      if (reply && screen->root_depth == 24 &&
          xcb_get_image_data_length(reply) >= screen->width_in_pixels * screen->height_in_pixels * 4)
        image = QImage(xcb_get_image_data(reply), screen->width_in_pixels,
                       screen->height_in_pixels, QImage::Format_RGB32)
                    .copy();
      free(reply);
    }
    if (connection) xcb_disconnect(connection);
    return image;
  }

 private:
  static QString Run(const QString& Program, const QStringList& Arguments) {
    QProcess process;
    process.start(Program, Arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  QProcess FServer;
  QProcess FWindowManager;
  QString FDisplay;
  bool FReady = false;
};

}  // namespace Lumetra::Tests
