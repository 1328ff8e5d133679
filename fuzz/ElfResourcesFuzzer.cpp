// The resource section of ELF executables and its rewrite: a file (32- or 64-bit, either byte
// order, any bytes after the image) whose ".rsrc" tree reads is rewritten with an edited tree,
// directly and through an update of the file on disk. The result must hold the edited tree,
// keep the loaded image and the bytes after the image, and take a second rewrite; an update
// that fails leaves the file as it was.
//
// Input: the executable's bytes.
#include <algorithm>

#include "ExecutableSeeds.h"
#include "FuzzSupport.h"
#include "ResourceRoundTrip.h"
#include "SandboxFiles.h"
#include "platform/executable/ByteFields.h"
#include "platform/executable/ElfHeader.h"
#include "platform/resources/ElfResourceSection.h"

using namespace Lumetra;

namespace {

void WriteSeeds(const QDir& Folder) {
  const QByteArray zip("PK\x05\x06" + QByteArray(18, '\0'));
  for (const bool is64 : {true, false})
    for (const bool big : {false, true}) {
      const QString kind = QStringLiteral("elf%1%2").arg(is64 ? 64 : 32).arg(big ? "be" : "le");
      Fuzz::WriteSeed(Folder, kind, Fuzz::ElfImage(is64, big, Fuzz::SeedTree(Fuzz::IconFile(1))));
      Fuzz::WriteSeed(Folder, kind + QStringLiteral("-attached"),
                      Fuzz::ElfImage(is64, big, Fuzz::SeedTree(Fuzz::IconFile(1)), zip));
    }
}

// The program header table and every loaded segment's bytes after the file header: what the
// program runs, which a rewrite of the unloaded resource section leaves alone.
QByteArray LoadedImage(const QByteArray& File, const char* What) {
  Platform::TElfHeader header;
  QString error;
  Fuzz::Check(File.size() >= qsizetype(Platform::TElfHeader::LargestHeaderSize) &&
                  header.ReadIdent(File.constData(), error),
              What);
  header.ReadFields(File.constData());
  if (header.ProgramCount == Platform::TElfHeader::ExtendedIndex) return {};
  auto inside = [&](quint64 At, quint64 Length) {
    return At <= quint64(File.size()) && Length <= quint64(File.size()) - At;
  };
  const quint64 tableLength = header.ProgramCount * header.ProgramEntrySize;
  if (header.ProgramEntrySize < header.ProgramEntryUsed() ||
      !inside(header.ProgramOffset, tableLength))
    return {};
  // The file header (where the section table lies) may change; the ranges are read after it.
  QByteArray image;
  auto take = [&](quint64 At, quint64 Length) {
    const quint64 from = std::max(At, header.HeaderSize());
    if (from < At + Length) image += File.mid(qsizetype(from), qsizetype(At + Length - from));
  };
  take(header.ProgramOffset, tableLength);
  for (quint64 i = 0; i < header.ProgramCount; ++i) {
    const Platform::TByteFields entry(
        File.constData() + header.ProgramOffset + i * header.ProgramEntrySize, header.Big);
    if (entry.U32(0) != 1) continue;  // not loaded
    const quint64 offset = header.Word(entry, 8, 4);
    const quint64 length = header.Word(entry, 32, 16);
    if (inside(offset, length)) take(offset, length);
  }
  return image;
}

void SameLoadedImage(const QByteArray& Before, const QByteArray& After) {
  Fuzz::Check(LoadedImage(Before, "a rewritten file is no ELF file") ==
                  LoadedImage(After, "the rewritten file is no ELF file"),
              "the rewrite changed the loaded image");
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 256 * 1024) return 0;
  Fuzz::CheckResourceRoundTrip(Platform::TElfResourceSection(), Fuzz::Bytes(Data, Size),
                               SameLoadedImage);
  return 0;
}
