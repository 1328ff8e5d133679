// The resource section of PE images and its rewrite: a file (PE32 or PE32+, any bytes after
// the image) whose resource tree reads is rewritten with an edited tree, directly and through
// an update of the file on disk. The result must hold the edited tree, keep every other section
// in its order with its data and flags, keep the bytes after the image, and take a second
// rewrite; an update that fails leaves the file as it was.
//
// Input: the executable's bytes.
#include <QBuffer>
#include <QtEndian>

#include "ExecutableSeeds.h"
#include "FuzzSupport.h"
#include "ResourceRoundTrip.h"
#include "SandboxFiles.h"
#include "platform/executable/ExecutableImage.h"
#include "platform/resources/PeResourceSection.h"

using namespace Lumetra;

namespace {

Platform::TPeHeaders HeadersOf(const QByteArray& File, const char* What) {
  QByteArray copy = File;
  QBuffer device(&copy);
  device.open(QIODevice::ReadOnly);
  Platform::TPeHeaders headers;
  QString error;
  Fuzz::Check(Platform::TExecutableImage::ReadPeHeaders(device, headers, error), What);
  return headers;
}

quint32 Field32(const QByteArray& File, quint64 At) {
  return qFromLittleEndian<quint32>(File.constData() + At);
}

// Whether the image size the optional header states holds every section.
bool ImageSizeHoldsSections(const QByteArray& File, const Platform::TPeHeaders& Headers) {
  const quint64 imageSize = Field32(File, Headers.OptionalHeaderOffset + 56);
  for (const auto& section : Headers.Sections) {
    const quint64 span = section.VirtualSize != 0 ? section.VirtualSize : section.SizeOfRawData;
    if (quint64(section.VirtualAddress) + span > imageSize) return false;
  }
  return true;
}

// The resource section is the one at the resource tree's base; every other keeps its data. The
// image size still holds every section, and a signature (directory 4), which the edit makes
// invalid, is gone.
void SameSections(const QByteArray& Before, const QByteArray& After) {
  QByteArray section;
  quint32 base = 0;
  QString error;
  Fuzz::Check(Platform::TPeResourceSection().Read(Before, section, base, error),
              "the resources of a rewritten file do not read");
  const auto old = HeadersOf(Before, "the headers of a rewritten file do not read");
  const auto rewritten = HeadersOf(After, "the headers of the rewritten file do not read");
  Fuzz::Check(old.Sections.size() == rewritten.Sections.size() && old.Magic == rewritten.Magic,
              "the rewritten file has other sections");
  for (size_t i = 0; i < old.Sections.size(); ++i) {
    const auto& a = old.Sections[i];
    const auto& b = rewritten.Sections[i];
    Fuzz::Check(a.Name == b.Name && a.Characteristics == b.Characteristics,
                "a section of the rewritten file is another one");
    if (a.VirtualAddress == base) continue;
    Fuzz::Check(
        a.SizeOfRawData == b.SizeOfRawData && Before.mid(a.PointerToRawData, a.SizeOfRawData) ==
                                                  After.mid(b.PointerToRawData, b.SizeOfRawData),
        "a section of the rewritten file lost its data");
  }
  if (ImageSizeHoldsSections(Before, old))
    Fuzz::Check(ImageSizeHoldsSections(After, rewritten),
                "the rewritten image's size does not hold its sections");
  if (rewritten.DataDirectoryCount > 4)
    Fuzz::Check(Field32(After, rewritten.DataDirectoriesOffset + 8 * 4) == 0 &&
                    Field32(After, rewritten.DataDirectoriesOffset + 8 * 4 + 4) == 0,
                "the rewritten file keeps a signature");
}

void WriteSeeds(const QDir& Folder) {
  const QByteArray zip("PK\x05\x06" + QByteArray(18, '\0'));
  for (const bool plus : {true, false}) {
    const QString kind = plus ? QStringLiteral("pe32plus") : QStringLiteral("pe32");
    Fuzz::WriteSeed(Folder, kind, Fuzz::PeImage(plus, Fuzz::SeedTree()));
    Fuzz::WriteSeed(Folder, kind + QStringLiteral("-attached"),
                    Fuzz::PeImage(plus, Fuzz::SeedTree(Fuzz::IconFile(1)), zip));
  }
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 256 * 1024) return 0;
  Fuzz::CheckResourceRoundTrip(Platform::TPeResourceSection(), Fuzz::Bytes(Data, Size),
                               SameSections);
  return 0;
}
