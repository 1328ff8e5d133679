// The app options' window test under a real window manager: confirmed with "Desktop center",
// the position fields take the centred place the framed window had.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRect>
#include <QStringList>

#include "support/PrivateXServer.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Tests;

namespace {

// The place a line "<Name> <left> <top> <width> <height>" of `Output` gives; invalid without one.
QRect PlaceIn(const QString& Output, const QString& Name) {
  for (const QString& line : Output.split(QLatin1Char('\n'))) {
    const QStringList parts = line.split(QLatin1Char(' '));
    if (parts.size() == 5 && parts[0] == Name)
      return QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
  }
  return {};
}

TEST(AppOptionsDesktop, TheWindowTestCentredOnTheDesktopGivesItsPlaceToTheFields) {
  constexpr int ScreenWidth = 1280;
  constexpr int ScreenHeight = 1024;
  TPrivateXServer server(ScreenWidth, ScreenHeight);
  ASSERT_TRUE(server.StartWindowManager()) << server.Problem().toStdString();

  QProcess probe;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), server.Display());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  probe.setProcessEnvironment(environment);
  probe.start(QStringLiteral(WINDOW_PREVIEW_PROBE), {});
  ASSERT_TRUE(probe.waitForStarted(ReadyTimeoutMs)) << probe.errorString().toStdString();
  ASSERT_TRUE(probe.waitForFinished(2 * ReadyTimeoutMs));
  const QString output = QString::fromUtf8(probe.readAllStandardOutput());
  const std::string told = output.toStdString() + probe.readAllStandardError().toStdString();
  ASSERT_EQ(probe.exitCode(), 0) << told;

  const QRect window = PlaceIn(output, QStringLiteral("window"));
  const QRect fields = PlaceIn(output, QStringLiteral("fields"));
  ASSERT_TRUE(window.isValid()) << told;
  EXPECT_EQ(fields, window) << told;
  EXPECT_EQ(window.size(), QSize(640, 480)) << told;
  // Centred on the desktop, to the pixel that halving rounds.
  EXPECT_NEAR(window.left(), (ScreenWidth - 640) / 2, 1) << told;
  EXPECT_NEAR(window.top(), (ScreenHeight - 480) / 2, 1) << told;
}

}  // namespace
