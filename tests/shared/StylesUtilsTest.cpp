// The theme names, the change of theme and the preview over the real style manager, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSet>

#include "platform/dialogs/RecordingMessageDialogs.h"
#include "platform/styles/StyleManager.h"
#include "shared/StylesUtils.h"

using Lumetra::Platform::TStyleManager;
using Lumetra::Shared::TStylesUtils;
using Lumetra::Shared::TStylesUtilsError;
using Lumetra::Tests::TRecordingMessageDialogs;

namespace {

class StylesUtilsTest : public ::testing::Test {
 protected:
  TRecordingMessageDialogs Dialogs;
};

// The system look first, then the manager's order; sorted: alphabetical, letter case ignored.
TEST_F(StylesUtilsTest, AvailablesListEveryThemeInEitherOrder) {
  QStringList themes{QStringLiteral("left over")};
  TStylesUtils::GetAvailables(themes, false);
  EXPECT_EQ(themes, QStringList{"Windows"} + TStyleManager::StyleNames());

  TStylesUtils::GetAvailables(themes, true);
  ASSERT_EQ(themes.size(), TStyleManager::StyleNames().size() + 1);
  EXPECT_TRUE(themes.contains("Windows"));
  for (qsizetype i = 1; i < themes.size(); ++i)
    EXPECT_LT(themes[i - 1].compare(themes[i], Qt::CaseInsensitive), 0)
        << themes[i - 1].toStdString() << " before " << themes[i].toStdString();
  // "Windows" amid the others, "Windows10 SlateGray" right after it.
  EXPECT_EQ(themes.mid(themes.size() - 3),
            (QStringList{"Windows", "Windows10 SlateGray", "Wine Cellar"}));
}

TEST_F(StylesUtilsTest, TrySetStyleChangesTheLookOrKeepsIt) {
  EXPECT_EQ(TStylesUtils::GetActiveTheme(), "Windows");
  TStylesUtils::TrySetStyle("Basalt", true);
  EXPECT_EQ(TStylesUtils::GetActiveTheme(), "Basalt");
  const QColor window = QApplication::palette().color(QPalette::Window);

  // The active style again changes nothing; a name of no style keeps the look, silently or
  // with the manager's message.
  TStylesUtils::TrySetStyle("Basalt", true);
  TStylesUtils::TrySetStyle("No such look", false);
  EXPECT_EQ(TStylesUtils::GetActiveTheme(), "Basalt");
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), window);
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
  TStylesUtils::TrySetStyle("No such look", true);
  EXPECT_EQ(TStylesUtils::GetActiveTheme(), "Basalt");
  EXPECT_EQ(Dialogs.Texts(), QStringList{"The visual style \"No such look\" is not available."});

  TStylesUtils::TrySetStyle("Windows", false);
  EXPECT_EQ(TStylesUtils::GetActiveTheme(), "Windows");
}

// How many colours the rows [Top, Bottom) of `Image` hold.
int ColoursIn(const QImage& Image, int Top, int Bottom) {
  QSet<QRgb> colours;
  for (int y = Top; y < Bottom; ++y)
    for (int x = 0; x < Image.width(); ++x) colours.insert(Image.pixel(x, y));
  return int(colours.size());
}

TEST_F(StylesUtilsTest, PreviewDrawsASampleWindowOfTheStyle) {
  QLabel image;
  image.resize(320, 240);
  TStylesUtils::DrawThemePreview("Harbor Light", image);
  const QImage light = image.pixmap().toImage();
  ASSERT_EQ(light.size(), image.contentsRect().size());
  TStylesUtils::DrawThemePreview("Basalt", image);
  const QImage dark = image.pixmap().toImage();
  ASSERT_EQ(dark.size(), light.size());
  EXPECT_NE(light, dark);
  // Drawn, not a plain fill: controls below, the caption text in its bar at the top.
  EXPECT_GT(ColoursIn(dark, 20, dark.height()), 8);
  EXPECT_GT(ColoursIn(dark, 0, 16), 2);
  // In the style's own colours while another look is in use.
  EXPECT_EQ(TStylesUtils::GetActiveTheme(), "Windows");
  QPalette basalt;
  QString sheet;
  ASSERT_TRUE(TStyleManager::GetStyle("Basalt", basalt, sheet));
  EXPECT_EQ(dark.pixelColor(dark.width() - 2, dark.height() - 2), basalt.color(QPalette::Window));

  // Another caption gives another picture.
  EXPECT_NE(TStylesUtils::ThemePreview("Basalt", QSize(320, 240)),
            TStylesUtils::ThemePreview("basalt", QSize(320, 240)));
}

TEST_F(StylesUtilsTest, PreviewOfTheSystemLookOrOfNoStyleFails) {
  QLabel image;
  image.resize(100, 80);
  const QPixmap before(10, 10);
  image.setPixmap(before);
  struct TCase {
    const char* Name;
    const char* Message;
  };
  // Only the exact spelling is the system look; "windows" is a name of no style.
  for (const TCase& c : {TCase{"Windows", "Not available \"Windows\" preview."},
                         TCase{"windows", "The visual style \"windows\" is not available."},
                         TCase{"", "The visual style \"\" is not available."}}) {
    try {
      TStylesUtils::DrawThemePreview(c.Name, image);
      ADD_FAILURE() << c.Name << " drew a preview";
    } catch (const TStylesUtilsError& Error) {
      EXPECT_STREQ(Error.what(), c.Message);
    }
    EXPECT_EQ(image.pixmap().cacheKey(), before.cacheKey());
  }
}

}  // namespace
