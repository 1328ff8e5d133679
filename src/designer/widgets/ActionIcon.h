// The image of a designer action: the desktop's icon theme's image of that name when the theme
// has one, else the image of the style `Widget` has when the image is drawn (so a look chosen
// after the actions were made gives its own). Each is looked up once per run and style. A
// disabled action's image is grey and faded, on a light look and on a dark one.
#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

namespace Lumetra::Designer {

QIcon ActionIcon(const QWidget& Widget, const char* ThemeName, QStyle::StandardPixmap Fallback);

}  // namespace Lumetra::Designer
