// The resource section of PE images and its rewrite: a file (PE32 or PE32+, any bytes after
// the image) whose resource tree reads is rewritten with an edited tree, directly and through
// an update of the file on disk. The result must hold the edited tree, keep every other section
// in its order with its data and flags, keep the bytes after the image, and take a second
// rewrite; an update that fails leaves the file as it was.
//
// Input: the executable's bytes.
#include <QBuffer>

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

// The resource section is the one at the resource tree's base; every other keeps its data.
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
