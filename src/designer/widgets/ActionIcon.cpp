#include "designer/widgets/ActionIcon.h"

#include <QHash>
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

}  // namespace

QIcon ActionIcon(const QWidget& Widget, const char* ThemeName, QStyle::StandardPixmap Fallback) {
  QStyle* style = Widget.style();
  TCachedIcon& cached = Cache()[{QByteArray(ThemeName), static_cast<int>(Fallback)}];
  if (cached.Style == style && !cached.Icon.isNull()) return cached.Icon;
  const QIcon themed = QIcon::fromTheme(QLatin1String(ThemeName));
  // The style's image is asked for only when the theme has none.
  cached.Icon = !themed.isNull() && !themed.availableSizes().isEmpty()
                    ? themed
                    : style->standardIcon(Fallback);
  cached.Style = style;
  return cached.Icon;
}

}  // namespace Lumetra::Designer
