/*
 * Holds the helpers the resource-section handlers share: reading an image end through
 * TExecutableImage, the read-back check a handler runs on its own rebuilt file, and choosing a
 * handler from a file's first bytes. CheckReplaced judges the result through the same handler's
 * Read and against the original file's trailing bytes. A handler whose writing and reading
 * disagree therefore fails its own Replace instead of handing out the file.
 */
#include "platform/resources/ResourceSection.h"

#include <QBuffer>
#include <QFile>

#include "platform/executable/ExecutableImage.h"
#include "platform/resources/ElfResourceSection.h"
#include "platform/resources/PeResourceSection.h"

namespace Lumetra::Platform {

bool ImageEndOf(const QByteArray& File, quint64& End, QString& Error) {
  QBuffer buffer;
  buffer.setData(File);
  buffer.open(QIODevice::ReadOnly);
  const TImageEnd result = TExecutableImage::ReadImageEnd(buffer);
  // The reader's own reason is kept after the prefix, so the caller sees why the headers gave no
  // end.
  if (!result.Ok) {
    Error = QStringLiteral("where the image ends cannot be read: ") + result.Error;
    return false;
  }
  End = static_cast<quint64>(result.ImageEnd);
  return true;
}

bool CheckReplaced(const IResourceSection& Handler, const QByteArray& File,
                   const QByteArray& Section, const QByteArray& Result, QString& Error) {
  auto inconsistent = [&](const QString& Why) {
    Error = QStringLiteral("the rebuilt file is inconsistent: ") + Why;
    return false;
  };
  quint64 oldEnd = 0;
  quint64 newEnd = 0;
  QByteArray readBack;
  quint32 base = 0;
  QString why;
  // All three steps write their reason into `why`, so Error carries the first failure with the
  // common prefix.
  if (!ImageEndOf(File, oldEnd, why) || !ImageEndOf(Result, newEnd, why) ||
      !Handler.Read(Result, readBack, base, why))
    return inconsistent(why);
  if (readBack != Section)
    return inconsistent(QStringLiteral("its resource section is not the new one"));
  // For example, an old end of 0x5000 in a 0x5200-byte file leaves 0x200 trailing bytes, and
  // Result must hold exactly those bytes from its own end onward. A file with nothing after its
  // image compares equal only to a result with nothing after its own.
  if (Result.mid(static_cast<qsizetype>(newEnd)) != File.mid(static_cast<qsizetype>(oldEnd)))
    return inconsistent(
        QStringLiteral("the bytes after its image are not those after the old image"));
  return true;
}

std::unique_ptr<IResourceSection> ResourceSectionFor(const QByteArray& Header) {
  // Unknown falls out of the switch to the null return, as does any value not listed.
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
  // Only the first four bytes are read. A shorter file gives a shorter header, and DetectFormat
  // decides what that means.
  return ResourceSectionFor(file.read(4));
}

}  // namespace Lumetra::Platform
