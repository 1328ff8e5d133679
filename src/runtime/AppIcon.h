// The author's icon of a compiled app: the "MAINICON" group in its executable's own resources
// (the compiler replaces it with the icon the project names).
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

namespace Lumetra::Runtime {

class TAppIcon {
 public:
  TAppIcon() = delete;
  // Every image of the group of the executable at `ExePath`; a null icon when the file has no
  // such group or none of its images can be read.
  static QIcon FromExecutable(const QString& ExePath);
  // The same images, read and decoded; callable from any thread (a start reads them while its
  // browser starts). None when the file has no such group or none of its images can be read.
  static QList<QImage> ImagesOf(const QString& ExePath);
  // An icon of `Images`; a null icon when there are none.
  static QIcon FromImages(const QList<QImage>& Images);
};

}  // namespace Lumetra::Runtime
