// The version block of an executable and the compiler's edit of it: a block from the input is
// the version resource of a small PE or ELF program, its values are queried, and the author's
// details are written into its slots. Every value a query finds lies inside the block. The edit
// either leaves the file byte for byte as it was, or writes a block of the same size in which
// every slot the queries find holds its value (cut to the slot, never half a surrogate pair,
// zero-filled) and every other byte is the old one.
//
// Input: one byte of choices (bit 0: an ELF program), then the version block.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtEndian>
#include <vector>

#include "ExecutableSeeds.h"
#include "FuzzSupport.h"
#include "SandboxFiles.h"
#include "platform/resources/ResourceSection.h"
#include "platform/resources/VersionInfo.h"
#include "shared/ExeUtils.h"

using namespace Lumetra;

namespace {

using Platform::TVersionInfo;

const char* const Keys[] = {"CompanyName",    "FileDescription", "FileVersion",      "InternalName",
                            "LegalCopyright", "LegalTrademarks", "OriginalFileName", "ProgramID",
                            "ProductName",    "ProductVersion",  "Comments"};

// The values written, one for each key: empty, short, long, and with surrogate pairs at every
// place a cut may fall.
const QStringList& Values() {
  static const QStringList values = [] {
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    QStringList list = {QString(), QStringLiteral("Ostrand"), QString(300, QLatin1Char('v')),
                        pair + pair + pair + pair, QStringLiteral("a") + pair + pair + pair};
    while (list.size() < 11) list.append(QStringLiteral("%1").arg(list.size()).repeated(7));
    return list;
  }();
  return values;
}

struct TSlot {
  qsizetype Offset = 0;
  quint32 Bytes = 0;
  QString Value;
};

// The slots the edit fills, found in the block as the edit finds them.
std::vector<TSlot> Slots(const QByteArray& Block) {
  std::vector<TSlot> found;
  qsizetype at = 0;
  quint32 length = 0;
  if (!TVersionInfo::VerQueryValue(Block, QStringLiteral("\\VarFileInfo\\Translation"), at, length))
    return found;
  for (quint32 i = 0; i < length / 4; ++i) {
    const char* entry = Block.constData() + at + 4 * qsizetype(i);
    const QString table = QStringLiteral("\\StringFileInfo\\%1%2\\")
                              .arg(qFromLittleEndian<quint16>(entry), 4, 16, QLatin1Char('0'))
                              .arg(qFromLittleEndian<quint16>(entry + 2), 4, 16, QLatin1Char('0'))
                              .toUpper();
    for (int k = 0; k < 11; ++k) {
      TSlot slot;
      quint32 chars = 0;
      if (TVersionInfo::VerQueryValue(Block, table + QLatin1String(Keys[k]), slot.Offset, chars,
                                      &slot.Bytes)) {
        slot.Value = Values()[k];
        found.push_back(slot);
      }
    }
  }
  return found;
}

// What a slot holds after the edit.
QByteArray Filled(const TSlot& Slot, const QByteArray& Old) {
  const qsizetype chars = Slot.Bytes / 2;
  if (chars == 0) return Old;
  qsizetype count = std::min<qsizetype>(Slot.Value.size(), chars - 1);
  if (count > 0 && count < Slot.Value.size() && Slot.Value[count].isLowSurrogate()) --count;
  QByteArray bytes(qsizetype(Slot.Bytes), '\0');
  for (qsizetype i = 0; i < count; ++i)
    qToLittleEndian<quint16>(Slot.Value[i].unicode(), bytes.data() + 2 * i);
  return bytes;
}

void CheckQueries(const QByteArray& Block) {
  const char* const paths[] = {"\\",
                               "\\VarFileInfo\\Translation",
                               "\\StringFileInfo",
                               "\\StringFileInfo\\040904E4",
                               "\\StringFileInfo\\040904E4\\CompanyName",
                               "\\stringfileinfo\\040904e4\\comments",
                               "\\StringFileInfo\\040904E4\\CompanyName\\Deeper"};
  for (const char* path : paths) {
    qsizetype offset = -1;
    quint32 length = 0;
    quint32 bytes = 0;
    if (!TVersionInfo::VerQueryValue(Block, QLatin1String(path), offset, length, &bytes)) continue;
    Fuzz::Check(offset >= 0 && offset <= Block.size() && bytes <= Block.size() - offset,
                "a queried value does not lie inside the block");
    Fuzz::Check(bytes == length || bytes == 2 * quint64(length),
                "a queried value's bytes are not its length");
  }
}

void WriteSeeds(const QDir& Folder) {
  Fuzz::WriteSeed(Folder, QStringLiteral("pe"), QByteArray(1, '\0') + Fuzz::VersionBlock());
  Fuzz::WriteSeed(Folder, QStringLiteral("elf-short-slots"),
                  QByteArray(1, '\1') + Fuzz::VersionBlock(3));
  Fuzz::WriteSeed(Folder, QStringLiteral("pe-one-character"),
                  QByteArray(1, '\0') + Fuzz::VersionBlock(1));
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 32 * 1024) return 0;
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  const QByteArray block = bytes.mid(1);
  CheckQueries(block);

  Platform::TResourceTree tree = Fuzz::SeedTree(Fuzz::IconFile(1));
  tree.Set(Platform::TResourceKey::FromId(Platform::ResourceType::Version),
           Platform::TResourceKey::FromId(1), Platform::TResourceTree::EnglishUsLanguage, block);
  const QByteArray program =
      (bytes[0] & 1) ? Fuzz::ElfImage(true, false, tree) : Fuzz::PeImage(true, tree);
  const QString folder = Fuzz::FreshFolder();
  const QString path = folder + QStringLiteral("/app.exe");
  Fuzz::WriteFile(path, program);
  const QStringList& v = Values();
  const bool written = Shared::TExeUtils().UpdateExeInfo(path, v[0], v[1], v[2], v[3], v[4], v[5],
                                                         v[6], v[7], v[8], v[9], v[10]);
  const QByteArray after = Fuzz::ReadFile(path);
  if (!written) {
    Fuzz::Check(after == program, "a refused edit changed the program");
  } else {
    const auto section = Platform::ResourceSectionFor(after);
    QByteArray edited;
    Fuzz::Check(section && TVersionInfo::GetFileVersionInfo(path, *section, edited),
                "the edited program has no version block");
    Fuzz::Check(edited.size() == block.size(), "the edited block is of another size");
    QByteArray expected = block;
    for (const TSlot& slot : Slots(block))
      expected.replace(slot.Offset, slot.Bytes, Filled(slot, block.mid(slot.Offset, slot.Bytes)));
    Fuzz::Check(edited == expected, "the edited block is not the old one with its slots filled");
  }
  QDir(folder).removeRecursively();
  return 0;
}
