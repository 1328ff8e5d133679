#include "designer/widgets/ActionIcon.h"

#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace Lumetra::Designer {

namespace {

// A theme's lookup of a name it lacks reads hundreds of folders: each image is made once per
// style and kept (a change of the icon theme is not followed within one run).
struct TCachedIcon {
  QPointer<QStyle> Style;
  QIcon Icon;
};

// The share of an image's opacity that its disabled image keeps.
constexpr int DisabledOpacityPercent = 40;

// An icon drawn as `Icon` is, except when disabled: then in grey and faded into what lies
// behind it. The styles' own disabled images are worked out against the window colour, which
// keeps a light image bright on a dark look: a disabled button would look enabled there.
class TFadedWhenDisabledEngine : public QIconEngine {
 public:
  explicit TFadedWhenDisabledEngine(QIcon Icon) : FIcon(std::move(Icon)) {}

  void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
    const qreal ratio = Painter->device() ? Painter->device()->devicePixelRatioF() : 1.0;
    QPixmap image = pixmap(Rect.size() * ratio, Mode, State);
    image.setDevicePixelRatio(ratio);
    Painter->drawPixmap(Rect, image);
  }
  QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    if (Mode != QIcon::Disabled) return FIcon.pixmap(Size, Mode, State);
    QImage image =
        FIcon.pixmap(Size, QIcon::Normal, State).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int grey = qGray(line[x]);
        line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * DisabledOpacityPercent / 100);
      }
    }
    return QPixmap::fromImage(image);
  }
  QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    return FIcon.actualSize(Size, Mode == QIcon::Disabled ? QIcon::Normal : Mode, State);
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State State) override {
    return FIcon.availableSizes(QIcon::Normal, State);
  }
  QIconEngine* clone() const override { return new TFadedWhenDisabledEngine(FIcon); }
  QString key() const override { return QStringLiteral("TFadedWhenDisabledEngine"); }

 private:
  const QIcon FIcon;
};

QHash<std::pair<QByteArray, int>, TCachedIcon>& Cache() {
  static QHash<std::pair<QByteArray, int>, TCachedIcon> cache;
  return cache;
}

}  // namespace

QIcon ActionIcon(const QWidget& Widget, const char* ThemeName, QStyle::StandardPixmap Fallback) {
  QStyle* style = Widget.style();
  TCachedIcon& cached = Cache()[{QByteArray(ThemeName), static_cast<int>(Fallback)}];
  if (cached.Style == style && !cached.Icon.isNull()) return cached.Icon;
  const QIcon themed = QIcon::fromTheme(QLatin1String(ThemeName));
  // The style's image is asked for only when the theme has none.
  cached.Icon = QIcon(new TFadedWhenDisabledEngine(
      !themed.isNull() && !themed.availableSizes().isEmpty() ? themed
                                                             : style->standardIcon(Fallback)));
  cached.Style = style;
  return cached.Icon;
}

}  // namespace Lumetra::Designer
