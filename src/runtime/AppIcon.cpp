#include "runtime/AppIcon.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <cstring>

#include "platform/resources/ResourceModule.h"
#include "platform/resources/ResourceSection.h"

namespace Lumetra::Runtime {

namespace {

using Platform::TResourceKey;

// One entry of an icon group resource (14 bytes) and of an icon file's directory (16 bytes):
// the same fields, the last being the resource id in the group and the data offset in a file.
constexpr int GroupHeaderSize = 6;
constexpr int GroupEntrySize = 14;
constexpr int FileEntrySize = 16;

}  // namespace

QIcon TAppIcon::FromExecutable(const QString& ExePath) { return FromImages(ImagesOf(ExePath)); }

QIcon TAppIcon::FromImages(const QList<QImage>& Images) {
  QIcon icon;
  for (const QImage& image : Images) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

QList<QImage> TAppIcon::ImagesOf(const QString& ExePath) {
  const std::unique_ptr<Platform::IResourceSection> section = Platform::ResourceSectionOf(ExePath);
  Platform::TResourceModule module;
  QString error;
  if (!section || !module.Load(ExePath, *section, error)) return {};
  Platform::TResourceHandle groupHandle;
  if (!module.FindResource(TResourceKey::FromId(Platform::ResourceType::GroupIcon),
                           TResourceKey::FromName(QStringLiteral("MAINICON")), groupHandle))
    return {};
  const QByteArray* group = module.LoadResource(groupHandle);
  if (!group || group->size() < GroupHeaderSize) return {};
  const uchar* bytes = reinterpret_cast<const uchar*>(group->constData());
  const int count = qFromLittleEndian<quint16>(bytes + 4);
  if (group->size() < GroupHeaderSize + count * GroupEntrySize) return {};

  // Each image becomes an icon file of its own, so a reader takes PNG and bitmap images alike.
  QList<QImage> images;
  for (int i = 0; i < count; ++i) {
    const uchar* entry = bytes + GroupHeaderSize + i * GroupEntrySize;
    Platform::TResourceHandle imageHandle;
    if (!module.FindResource(TResourceKey::FromId(Platform::ResourceType::Icon),
                             TResourceKey::FromId(qFromLittleEndian<quint16>(entry + 12)),
                             imageHandle))
      continue;
    const QByteArray* image = module.LoadResource(imageHandle);
    if (!image || image->isEmpty()) continue;
    QByteArray file(GroupHeaderSize + FileEntrySize, '\0');
    uchar* out = reinterpret_cast<uchar*>(file.data());
    qToLittleEndian<quint16>(1, out + 2);          // type: icon
    qToLittleEndian<quint16>(1, out + 4);          // one image
    std::memcpy(out + GroupHeaderSize, entry, 8);  // size, colours, planes, bits
    qToLittleEndian<quint32>(quint32(image->size()), out + GroupHeaderSize + 8);
    qToLittleEndian<quint32>(quint32(file.size()), out + GroupHeaderSize + 12);
    file += *image;
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    const QImage picture = reader.read();
    if (!picture.isNull()) images.append(picture);
  }
  return images;
}

}  // namespace Lumetra::Runtime
