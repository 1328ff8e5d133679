// A private X server with a window manager for the tests whose windows need one (placement,
// maximizing, staying on top, frames), and the X11 properties of its windows read with xprop.
// Every wait here is for a real sign (the window listed, the page painted) with the generous
// limit of support/TestSupport.h, since the whole suite runs in parallel on a busy machine.
#pragma once

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <string>

#include "support/EventLoopWait.h"
#include "support/PrivateXServer.h"
#include "support/TestSupport.h"

namespace Lumetra::Tests {

class TPrivateDesktop {
 public:
  static constexpr int Width = 1280;
  static constexpr int Height = 1024;

  // Starts the server (it picks a free display itself) and the window manager, and waits until
  // both are ready; Ready() tells whether they are, Problem() what was not.
  TPrivateDesktop() : FServer(Width, Height) {
    for (const char* program : {LUMETRA_XPROP, LUMETRA_XWININFO})
      if (!QFileInfo(QString::fromLocal8Bit(program)).isExecutable()) {
        FProblem = QStringLiteral(
            "missing for the desktop tests: xprop and xwininfo (Debian package x11-utils)");
        return;
      }
    FServer.StartWindowManager();
  }

  bool Ready() const { return FServer.Ready() && FProblem.isEmpty(); }
  QString Problem() const { return FProblem.isEmpty() ? FServer.Problem() : FProblem; }
  const QString& Display() const { return FServer.Display(); }

  // What xprop prints for the properties of the window `Id` (or of the root window).
  QString Properties(const QString& Id, const QStringList& Names = {}) const {
    QStringList arguments{QStringLiteral("-display"), Display()};
    if (Id.isEmpty())
      arguments << QStringLiteral("-root");
    else
      arguments << QStringLiteral("-id") << Id;
    return Run(QStringLiteral(LUMETRA_XPROP), arguments + Names);
  }
  QString RootProperty(const char* Name) const {
    return Properties(QString(), {QString::fromLatin1(Name)});
  }
  // The managed windows (_NET_CLIENT_LIST), in the window manager's order.
  QStringList Clients() const {
    QStringList ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    const QString list = RootProperty("_NET_CLIENT_LIST");
    for (auto match = id.globalMatch(list.mid(list.indexOf('#'))); match.hasNext();)
      ids << match.next().captured();
    return ids;
  }
  // The managed windows whose title is `Title`.
  QStringList WindowsTitled(const QString& Title) const {
    QStringList found;
    for (const QString& id : Clients())
      if (Properties(id, {QStringLiteral("_NET_WM_NAME")}).contains("= \"" + Title + "\""))
        found << id;
    return found;
  }
  // The managed windows with their titles and places, one a line, for a failure's message.
  std::string DescribeClients() const {
    QString text = QStringLiteral("managed windows:");
    for (const QString& id : Clients()) {
      const QRect area = Geometry(id);
      text += QStringLiteral("\n  %1 %2 at %3,%4 %5x%6")
                  .arg(id, Properties(id, {QStringLiteral("_NET_WM_NAME")}).trimmed())
                  .arg(area.x())
                  .arg(area.y())
                  .arg(area.width())
                  .arg(area.height());
    }
    return text.toStdString();
  }
  // Waits for one managed window titled `Title`; its id, or empty.
  QString WaitForWindow(const QString& Title, int TimeoutMs = ReadyTimeoutMs) const {
    QString id;
    WaitUntil(
        [&] {
          const QStringList windows = WindowsTitled(Title);
          if (!windows.isEmpty()) id = windows.first();
          return !id.isEmpty();
        },
        TimeoutMs);
    return id;
  }
  // Waits for a managed window titled `Title` whose centre shows `Colour`: the page has been
  // painted. (The toolkit makes the window anew when the browser joins it, so the window found
  // first may not be the one that stays.) Its id, or empty.
  QString WaitForPaintedWindow(const QString& Title, const QColor& Colour,
                               int TimeoutMs = ReadyTimeoutMs) const {
    QString id;
    WaitUntil(
        [&] {
          const QImage screen = Screenshot();
          for (const QString& window : WindowsTitled(Title))
            if (!screen.isNull() && screen.pixelColor(Geometry(window).center()) == Colour) {
              id = window;
              return true;
            }
          return false;
        },
        TimeoutMs);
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
    const QString info = Run(QStringLiteral(LUMETRA_XWININFO),
                             {QStringLiteral("-display"), Display(), QStringLiteral("-id"), Id});
    const auto value = [&](const char* Key) {
      const QRegularExpression pattern(QString::fromLatin1(Key) + QStringLiteral(":\\s+(-?\\d+)"));
      return pattern.match(info).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height")};
  }

  // The whole screen as it shows now; a null image when it cannot be read.
  QImage Screenshot() const { return FServer.Screenshot(); }

 private:
  static QString Run(const QString& Program, const QStringList& Arguments) {
    QProcess process;
    process.start(Program, Arguments);
    process.waitForFinished(ReadyTimeoutMs);
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  TPrivateXServer FServer;
  QString FProblem;
};

}  // namespace Lumetra::Tests
