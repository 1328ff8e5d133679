// Small executables for the seeds of the targets that read executables: a PE32 or PE32+ image
// and an ELF file of either class and byte order, each a few kilobytes, laid out as the linkers
// lay out theirs, carrying a resource tree with a version block and a "MAINICON" icon group.
// The tree and its parts are made by the project's own resource writer.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/resources/PeResourceSection.h"
#include "platform/resources/ResourceTree.h"

namespace Lumetra::Fuzz {

namespace SeedDetail {

using Platform::TResourceKey;
using Platform::TResourceTree;

// Rounds up by integer division, so Alignment must be nonzero. For example, AlignUp(0x25A0,
// 0x1000) gives (0x25A0 + 0xFFF) / 0x1000 = 3, times 0x1000 = 0x3000, while an already aligned
// value stays as it is.
inline quint64 AlignUp(quint64 Value, quint64 Alignment) {
  return (Value + Alignment - 1) / Alignment * Alignment;
}

// Appends zero bytes until the size is a multiple of four; a size of 8 is left unchanged.
inline void Pad4(QByteArray& Bytes) {
  while (Bytes.size() % 4 != 0) Bytes.append('\0');
}

// One node of a version block: its length, value length, type, key, value and children.
inline QByteArray VersionNode(const QString& Key, quint16 Type, quint16 ValueLength,
                              const QByteArray& Value, const QList<QByteArray>& Children = {}) {
  // The first six bytes are reserved for the length, value length and type, which are filled in
  // last. The key follows as UTF-16LE units with a two-byte terminator and is padded to four
  // bytes. For example, "Translation" gives 6 + 22 + 2 = 30 bytes, padded to 32, and its 4-byte
  // value makes 36.
  QByteArray node(6, '\0');
  for (const QChar c : Key) {
    char unit[2];
    qToLittleEndian<quint16>(c.unicode(), unit);
    node.append(unit, 2);
  }
  node.append(2, '\0');
  Pad4(node);
  node += Value;
  for (const QByteArray& child : Children) {
    // Each child starts on a four-byte boundary counted from the node's own start.
    Pad4(node);
    node += child;
  }
  // The length is written last because it must count every appended child; the quint16 cast cuts
  // off sizes above 65535.
  qToLittleEndian<quint16>(quint16(node.size()), node.data());
  qToLittleEndian<quint16>(ValueLength, node.data() + 2);
  qToLittleEndian<quint16>(Type, node.data() + 4);
  return node;
}

// Produces UTF-16LE with a two-byte zero terminator, so 15 spaces give 32 bytes.
inline QByteArray TextValue(const QString& Text) {
  QByteArray value;
  for (const QChar c : Text) {
    char unit[2];
    qToLittleEndian<quint16>(c.unicode(), unit);
    value.append(unit, 2);
  }
  value.append(2, '\0');
  return value;
}

// The resource tree's bytes for data offsets counting from `Base`.
inline QByteArray Serialized(const TResourceTree& Tree, quint32 Base) {
  QByteArray section;
  QString error;
  // A seed cannot be made without its tree, so a serialization error ends the process with status
  // 2 and prints the writer's message.
  if (!Tree.Serialize(Base, section, error)) {
    std::fprintf(stderr, "fuzz: cannot write a seed's resource tree: %s\n", qPrintable(error));
    std::exit(2);
  }
  return section;
}

// Writes `Value` of `Width` bytes at `At`, in either byte order.
inline void Put(QByteArray& Bytes, quint64 At, quint64 Value, int Width, bool Big = false) {
  // Widths 2 and 4 write the low bytes of Value, and any other width writes eight. The caller must
  // size Bytes so that At + Width fits, because nothing here grows or checks the array.
  uchar* to = reinterpret_cast<uchar*>(Bytes.data()) + At;
  switch (Width) {
    case 2:
      Big ? qToBigEndian<quint16>(quint16(Value), to)
          : qToLittleEndian<quint16>(quint16(Value), to);
      break;
    case 4:
      Big ? qToBigEndian<quint32>(quint32(Value), to)
          : qToLittleEndian<quint32>(quint32(Value), to);
      break;
    default:
      Big ? qToBigEndian<quint64>(Value, to) : qToLittleEndian<quint64>(Value, to);
      break;
  }
}

}  // namespace SeedDetail

// A version block whose string table (language 0409, code page 04E4) holds the author's slots
// the compiler fills, each `SlotLength` characters of spaces.
inline QByteArray VersionBlock(int SlotLength = 16) {
  using namespace SeedDetail;
  QByteArray fixed(52, '\0');
  Put(fixed, 0, 0xFEEF04BDu, 4);
  Put(fixed, 4, 0x00010000u, 4);
  Put(fixed, 8, 0x00010000u, 4);  // 1.0.0.0
  Put(fixed, 16, 0x00010000u, 4);
  Put(fixed, 32, 0x00040004u, 4);  // NT, 32-bit
  Put(fixed, 36, 1, 4);            // an application
  // The slot holds SlotLength - 1 spaces, so with its terminator it takes exactly SlotLength
  // UTF-16 units, matching the ValueLength given to each string node; SlotLength must be at least
  // 1.
  const QString slot(SlotLength - 1, QLatin1Char(' '));
  QList<QByteArray> strings;
  for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "InternalName",
                          "LegalCopyright", "LegalTrademarks", "OriginalFileName", "ProgramID",
                          "ProductName", "ProductVersion", "Comments"})
    strings.append(VersionNode(QLatin1String(key), 1, quint16(SlotLength), TextValue(slot)));
  // Nesting: the root holds the 52-byte fixed part, then StringFileInfo with one table named by
  // language and code page, then VarFileInfo whose Translation value is those two numbers as
  // little-endian 16-bit words.
  return VersionNode(QStringLiteral("VS_VERSION_INFO"), 0, 52, fixed,
                     {VersionNode(QStringLiteral("StringFileInfo"), 1, 0, {},
                                  {VersionNode(QStringLiteral("040904E4"), 1, 0, {}, strings)}),
                      VersionNode(QStringLiteral("VarFileInfo"), 1, 0, {},
                                  {VersionNode(QStringLiteral("Translation"), 0, 4,
                                               QByteArray("\x09\x04\xE4\x04", 4))})});
}

// An icon file of `Count` square 32-bit images, 8, 16, 24... pixels wide.
inline QByteArray IconFile(int Count) {
  using namespace SeedDetail;
  // The header keeps 1 at offset 2 and the image count at offset 4, followed by one 16-byte
  // directory entry per image. Each image is a 40-byte header (width size, height 2 * size, one
  // plane, 32 bits), then size * size * 4 colour bytes filled with 0x40 + i, then mask rows of
  // (size + 31) / 32 * 4 bytes. For i = 0 that is 40 + 256 + 32 = 328 bytes.
  QByteArray head(6 + 16 * Count, '\0');
  Put(head, 2, 1, 2);
  Put(head, 4, quint64(Count), 2);
  QByteArray images;
  for (int i = 0; i < Count; ++i) {
    const int size = 8 * (i + 1);
    QByteArray image(40, '\0');
    Put(image, 0, 40, 4);
    Put(image, 4, quint64(size), 4);
    Put(image, 8, quint64(2 * size), 4);
    Put(image, 12, 1, 2);
    Put(image, 14, 32, 2);
    image += QByteArray(size * size * 4, char(0x40 + i));
    image += QByteArray((size + 31) / 32 * 4 * size, '\0');
    // The entry stores width and height in one byte each, then planes and bit count, then the
    // image's byte size at +8 and its offset from the file start at +12. With Count 2 the head is
    // 38 bytes, so the images sit at 38 and 38 + 328 = 366.
    char* entry = head.data() + 6 + 16 * i;
    entry[0] = char(size);
    entry[1] = char(size);
    Put(head, 6 + 16 * i + 4, 1, 2);
    Put(head, 6 + 16 * i + 6, 32, 2);
    Put(head, 6 + 16 * i + 8, quint64(image.size()), 4);
    Put(head, 6 + 16 * i + 12, quint64(head.size() + images.size()), 4);
    images += image;
  }
  return head + images;
}

// The images of `Icon` under the ids 1, 2, ... and the "MAINICON" group that lists them, and
// the version block, all in US English.
inline Platform::TResourceTree SeedTree(const QByteArray& Icon = IconFile(2)) {
  using namespace SeedDetail;
  TResourceTree tree;
  constexpr quint16 english = TResourceTree::EnglishUsLanguage;
  tree.Set(TResourceKey::FromId(Platform::ResourceType::Version), TResourceKey::FromId(1), english,
           VersionBlock());
  // The count is read back from the icon file's own header, and the directory is read without
  // bounds checks, so Icon must be laid out as IconFile lays it out.
  const quint16 count = qFromLittleEndian<quint16>(Icon.constData() + 4);
  QByteArray group(6 + 14 * count, '\0');
  Put(group, 2, 1, 2);
  Put(group, 4, count, 2);
  // Each 14-byte group entry copies the first 12 bytes of the icon's 16-byte directory entry and
  // replaces the 4-byte file offset with the 2-byte id i + 1. That is the same id the image is
  // stored under just below, cut from the file by its offset (+12) and size (+8).
  for (quint16 i = 0; i < count; ++i) {
    const char* entry = Icon.constData() + 6 + 16 * i;
    std::copy_n(entry, 12, group.data() + 6 + 14 * i);
    Put(group, 6 + 14 * i + 12, quint16(i + 1), 2);
    tree.Set(
        TResourceKey::FromId(Platform::ResourceType::Icon), TResourceKey::FromId(i + 1), english,
        Icon.mid(qFromLittleEndian<quint32>(entry + 12), qFromLittleEndian<quint32>(entry + 8)));
  }
  tree.Set(TResourceKey::FromId(Platform::ResourceType::GroupIcon),
           TResourceKey::FromName(QStringLiteral("MAINICON")), english, group);
  return tree;
}

// A PE image (PE32+ when `Plus`) with the sections .text, .rsrc (holding `Tree`) and .reloc,
// followed by `Attached`.
inline QByteArray PeImage(bool Plus, const Platform::TResourceTree& Tree,
                          const QByteArray& Attached = {}) {
  using namespace SeedDetail;
  // Headers fill the first 0x200 file bytes. The optional header starts after the 4-byte signature
  // and 20-byte file header, at 0x58, and the section table directly follows it: for PE32 that is
  // 0x58 + 224 = 0x138, and its three 40-byte entries end at 0x1B0, before .text at 0x200.
  constexpr quint64 fileAlign = 0x200, sectionAlign = 0x1000;
  constexpr quint64 peAt = 0x40, optionalAt = peAt + 24;
  const quint64 optionalSize = Plus ? 240 : 224, directoriesAt = optionalAt + (Plus ? 112 : 96);
  const quint64 tableAt = optionalAt + optionalSize;

  const quint64 textAddress = 0x1000, textAt = 0x200;
  const quint64 resourceAddress = 0x2000, resourceAt = 0x400;
  // The tree is serialized with base 0x2000, so its data offsets are in-memory addresses inside
  // .rsrc. For example, 0x5A0 bytes of resources give raw size 0x600, .reloc at file 0x A00 and
  // address 0x3000, and an image size of 0x4000.
  const QByteArray resources = Serialized(Tree, quint32(resourceAddress));
  const quint64 resourceRaw = AlignUp(quint64(resources.size()), fileAlign);
  const quint64 relocAddress = AlignUp(resourceAddress + quint64(resources.size()), sectionAlign);
  const quint64 relocAt = resourceAt + resourceRaw;
  const quint64 imageSize = AlignUp(relocAddress + 12, sectionAlign);

  // The file ends with one file-aligned block for .reloc; Attached is appended only at the end,
  // outside every section.
  QByteArray file(qsizetype(relocAt + fileAlign), '\0');
  file[0] = 'M';
  file[1] = 'Z';
  // The field at 60 points to the signature at peAt; the section count 3 written below matches the
  // three table entries.
  Put(file, 60, peAt, 4);
  file.replace(qsizetype(peAt), 4, QByteArray("PE\0\0", 4));
  Put(file, peAt + 4, Plus ? 0x8664 : 0x14C, 2);
  Put(file, peAt + 6, 3, 2);
  Put(file, peAt + 20, optionalSize, 2);
  Put(file, peAt + 22, Plus ? 0x22 : 0x102, 2);

  Put(file, optionalAt, Plus ? 0x20B : 0x10B, 2);
  Put(file, optionalAt + 4, fileAlign, 4);                // code
  Put(file, optionalAt + 8, resourceRaw + fileAlign, 4);  // initialised data
  Put(file, optionalAt + 16, textAddress, 4);             // entry point
  Put(file, optionalAt + 20, textAddress, 4);
  // The PE32 and PE32+ layouts differ here, so the image base goes to a different offset with a
  // different width.
  if (Plus)
    Put(file, optionalAt + 24, 0x140000000ull, 8);
  else
    Put(file, optionalAt + 28, 0x400000, 4);
  Put(file, optionalAt + 32, sectionAlign, 4);
  Put(file, optionalAt + 36, fileAlign, 4);
  Put(file, optionalAt + 40, 4, 2);  // system version
  Put(file, optionalAt + 48, 4, 2);  // subsystem version
  Put(file, optionalAt + 56, imageSize, 4);
  Put(file, optionalAt + 60, textAt, 4);
  Put(file, optionalAt + 68, 2, 2);  // a windowed program
  // The directory count sits in the four bytes just before the directories (96 - 4 or 112 - 4).
  // Directory 2 receives the resources' address and size, and directory 5 the relocations', at 8
  // bytes per directory.
  Put(file, optionalAt + (Plus ? 108 : 92), 16, 4);
  Put(file, directoriesAt + 8 * 2, resourceAddress, 4);
  Put(file, directoriesAt + 8 * 2 + 4, quint64(resources.size()), 4);
  Put(file, directoriesAt + 8 * 5, relocAddress, 4);
  Put(file, directoriesAt + 8 * 5 + 4, 12, 4);

  const struct {
    const char* Name;
    quint64 VirtualSize, Address, RawSize, At, Characteristics;
  } sections[] = {
      {".text", 16, textAddress, fileAlign, textAt, 0x60000020},
      {".rsrc", quint64(resources.size()), resourceAddress, resourceRaw, resourceAt, 0x40000040},
      {".reloc", 12, relocAddress, fileAlign, relocAt, 0x42000040},
  };
  for (int i = 0; i < 3; ++i) {
    // Entries are 40 bytes apart. The name is at most 8 bytes and is left zero-padded by the
    // zero-filled file, followed by virtual size, address, raw size and file offset at +8 to +20
    // and flags at +36.
    const quint64 at = tableAt + 40 * quint64(i);
    const QByteArray name(sections[i].Name);
    file.replace(qsizetype(at), name.size(), name);
    Put(file, at + 8, sections[i].VirtualSize, 4);
    Put(file, at + 12, sections[i].Address, 4);
    Put(file, at + 16, sections[i].RawSize, 4);
    Put(file, at + 20, sections[i].At, 4);
    Put(file, at + 36, sections[i].Characteristics, 4);
  }
  file[qsizetype(textAt)] = char(0xC3);  // ret
  file.replace(qsizetype(resourceAt), resources.size(), resources);
  // The block size 12 equals the size given to directory 5 and the .reloc virtual size.
  Put(file, relocAt, textAddress, 4);  // one block of relocations, padding only
  Put(file, relocAt + 4, 12, 4);
  // The checksum is computed over the finished image and written last, at the offset passed to
  // Checksum, so any later write would leave it stale. Attached is not covered by it.
  Put(file, optionalAt + 64, Platform::TPeResourceSection::Checksum(file, optionalAt + 64), 4);
  return file + Attached;
}

// An ELF executable of one loaded segment and the unloaded sections .rsrc (holding `Tree`),
// .comment and the section names, followed by `Attached`.
inline QByteArray ElfImage(bool Is64, bool Big, const Platform::TResourceTree& Tree,
                           const QByteArray& Attached = {}) {
  using namespace SeedDetail;
  // The ELF header is 64 or 52 bytes, the single program header 56 or 32, and each section header
  // 64 or 40; `word` is the width of addresses and offsets.
  const quint64 headerSize = Is64 ? 64 : 52, programEntry = Is64 ? 56 : 32,
                entrySize = Is64 ? 64 : 40;
  const int word = Is64 ? 8 : 4;
  const QByteArray text(32, '\x90');
  const QByteArray resources = Serialized(Tree, 0);
  const QByteArray comment("Lumetra seed");
  // The explicit length of 33 keeps the embedded NULs. The name offsets index into this table:
  // ".text" at 1, ".rsrc" at 7, ".comment" at 13 and ".shstrtab" at 22.
  const QByteArray names("\0.text\0.rsrc\0.comment\0.shstrtab\0", 33);
  const quint32 nameText = 1, nameResources = 7, nameComment = 13, nameNames = 22;

  // The order is header, program header, .text aligned to 16, .rsrc right after it, .comment
  // aligned to 8, the names, then the section table aligned to 8. For 64-bit, .text starts at
  // AlignUp(120, 16) = 128 and .rsrc at 160. Entry 0 of the table stays all zero.
  const quint64 textAt = AlignUp(headerSize + programEntry, 16);
  const quint64 resourceAt = textAt + quint64(text.size());
  const quint64 commentAt = AlignUp(resourceAt + quint64(resources.size()), 8);
  const quint64 namesAt = commentAt + quint64(comment.size());
  const quint64 tableAt = AlignUp(namesAt + quint64(names.size()), 8);
  QByteArray file(qsizetype(tableAt + 5 * entrySize), '\0');
  auto put = [&](quint64 At, quint64 Value, int Width) { Put(file, At, Value, Width, Big); };

  file.replace(0, 4,
               QByteArray("\x7F"
                          "ELF"));
  // Byte 4 holds the class (2 or 1) and byte 5 the byte order (2 for big, 1 for little); every
  // later field goes through `put` in that order.
  file[4] = char(Is64 ? 2 : 1);
  file[5] = char(Big ? 2 : 1);
  file[6] = 1;
  put(16, 2, 2);  // an executable
  put(18, Is64 ? (Big ? 21 : 62) : (Big ? 20 : 3), 2);
  put(20, 1, 4);
  put(24, 0x400000 + textAt, word);
  put(Is64 ? 32 : 28, headerSize, word);
  // The program header offset is headerSize, placing it right after the header, and the section
  // table offset is tableAt.
  put(Is64 ? 40 : 32, tableAt, word);
  put(Is64 ? 52 : 40, headerSize, 2);
  put(Is64 ? 54 : 42, programEntry, 2);
  put(Is64 ? 56 : 44, 1, 2);
  put(Is64 ? 58 : 46, entrySize, 2);
  // There are five sections, and 4 marks entry 4, the name table written last below, as the one
  // holding section names.
  put(Is64 ? 60 : 48, 5, 2);
  put(Is64 ? 62 : 50, 4, 2);

  // One loaded segment from the file's start to the end of .text.
  const quint64 program = headerSize, loadEnd = resourceAt;
  // The field order differs by class, so flags sit at +4 in 64-bit and +24 in 32-bit. The offset
  // stays zero, so the segment covers bytes 0 to resourceAt, leaving .rsrc and everything after it
  // unloaded.
  put(program, 1, 4);
  put(program + (Is64 ? 4 : 24), 5, 4);
  put(program + (Is64 ? 16 : 8), 0x400000, word);
  put(program + (Is64 ? 24 : 12), 0x400000, word);
  put(program + (Is64 ? 32 : 16), loadEnd, word);
  put(program + (Is64 ? 40 : 20), loadEnd, word);
  put(program + (Is64 ? 48 : 28), 0x1000, word);

  file.replace(qsizetype(textAt), text.size(), text);
  file.replace(qsizetype(resourceAt), resources.size(), resources);
  file.replace(qsizetype(commentAt), comment.size(), comment);
  file.replace(qsizetype(namesAt), names.size(), names);
  // The lambda writes name offset, type, flags, address, offset, size and alignment; the remaining
  // fields of each entry stay zero.
  auto section = [&](int Index, quint32 Name, quint32 Type, quint64 Flags, quint64 Address,
                     quint64 Offset, quint64 Size, quint64 Align) {
    const quint64 at = tableAt + quint64(Index) * entrySize;
    put(at, Name, 4);
    put(at + 4, Type, 4);
    put(at + 8, Flags, word);
    put(at + (Is64 ? 16 : 12), Address, word);
    put(at + (Is64 ? 24 : 16), Offset, word);
    put(at + (Is64 ? 32 : 20), Size, word);
    put(at + (Is64 ? 48 : 32), Align, word);
  };
  section(1, nameText, 1, 6, 0x400000 + textAt, textAt, quint64(text.size()), 16);
  // .rsrc, .comment and the names get address 0 because no segment loads them; only .text gets an
  // address inside the loaded range.
  section(2, nameResources, 1, 0, 0, resourceAt, quint64(resources.size()), 1);
  section(3, nameComment, 1, 0, 0, commentAt, quint64(comment.size()), 8);
  section(4, nameNames, 3, 0, 0, namesAt, quint64(names.size()), 1);
  // Attached follows the section table, outside every section and segment.
  return file + Attached;
}

}  // namespace Lumetra::Fuzz
