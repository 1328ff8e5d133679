#include "designer/widgets/ActionIcon.h"

#include <QApplication>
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

QHash<std::pair<QByteArray, int>, TCachedIcon>& Cache() {
  static QHash<std::pair<QByteArray, int>, TCachedIcon> cache;
  return cache;
}

// The theme's image of `ThemeName`, else `Style`'s own.
QIcon LookedUp(QStyle& Style, const QByteArray& ThemeName, QStyle::StandardPixmap Fallback) {
  TCachedIcon& cached = Cache()[{ThemeName, static_cast<int>(Fallback)}];
  if (cached.Style == &Style && !cached.Icon.isNull()) return cached.Icon;
  const QIcon themed = QIcon::fromTheme(QLatin1String(ThemeName));
  // The style's image is asked for only when the theme has none.
  cached.Icon = !themed.isNull() && !themed.availableSizes().isEmpty()
                    ? themed
                    : Style.standardIcon(Fallback);
  cached.Style = &Style;
  return cached.Icon;
}

// The share of an image's opacity that its disabled image keeps.
constexpr int DisabledOpacityPercent = 40;

// An action's image, looked up in the style the widget has when it is drawn (a look chosen
// after the actions were made gives its own images), and when disabled drawn in grey and
// faded into what lies behind it. The styles' own disabled images are worked out against the
// window colour, which keeps a light image bright on a dark look: a disabled button would look
// enabled there.
class TActionIconEngine : public QIconEngine {
 public:
  TActionIconEngine(const QWidget& Widget, QByteArray ThemeName, QStyle::StandardPixmap Fallback)
      : FWidget(&Widget), FThemeName(std::move(ThemeName)), FFallback(Fallback) {}

  void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
    const qreal ratio = Painter->device() ? Painter->device()->devicePixelRatioF() : 1.0;
    QPixmap image = pixmap(Rect.size() * ratio, Mode, State);
    image.setDevicePixelRatio(ratio);
    Painter->drawPixmap(Rect, image);
  }
  QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    if (Mode != QIcon::Disabled) return Current().pixmap(Size, Mode, State);
    QImage image = Current()
                       .pixmap(Size, QIcon::Normal, State)
                       .toImage()
                       .convertToFormat(QImage::Format_ARGB32);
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
    return Current().actualSize(Size, Mode == QIcon::Disabled ? QIcon::Normal : Mode, State);
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State State) override {
    return Current().availableSizes(QIcon::Normal, State);
  }
  QIconEngine* clone() const override { return new TActionIconEngine(*this); }
  QString key() const override { return QStringLiteral("TActionIconEngine"); }

 private:
  QIcon Current() const {
    QStyle* style = FWidget ? FWidget->style() : QApplication::style();
    return style ? LookedUp(*style, FThemeName, FFallback) : QIcon();
  }

  QPointer<const QWidget> FWidget;
  const QByteArray FThemeName;
  const QStyle::StandardPixmap FFallback;
};

}  // namespace

QIcon ActionIcon(const QWidget& Widget, const char* ThemeName, QStyle::StandardPixmap Fallback) {
  return QIcon(new TActionIconEngine(Widget, QByteArray(ThemeName), Fallback));
}

}  // namespace Lumetra::Designer
