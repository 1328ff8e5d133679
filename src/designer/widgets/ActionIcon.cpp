#include "designer/widgets/ActionIcon.h"

#include <QWidget>

namespace Lumetra::Designer {

QIcon ActionIcon(const QWidget& Widget, const char* ThemeName, QStyle::StandardPixmap Fallback) {
  return QIcon::fromTheme(QLatin1String(ThemeName), Widget.style()->standardIcon(Fallback));
}

}  // namespace Lumetra::Designer
