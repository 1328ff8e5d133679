#include "platform/resources/ResourceSection.h"

#include <QFile>

#include "platform/executable/ExecutableImage.h"
#include "platform/resources/ElfResourceSection.h"
#include "platform/resources/PeResourceSection.h"

namespace Lumetra::Platform {

std::unique_ptr<IResourceSection> ResourceSectionFor(const QByteArray& Header) {
  switch (TExecutableImage::DetectFormat(Header)) {
    case TExecutableFormat::Pe:
      return std::make_unique<TPeResourceSection>();
    case TExecutableFormat::Elf:
      return std::make_unique<TElfResourceSection>();
    case TExecutableFormat::Unknown:
      break;
  }
  return nullptr;
}

std::unique_ptr<IResourceSection> ResourceSectionOf(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return ResourceSectionFor(file.read(4));
}

}  // namespace Lumetra::Platform
