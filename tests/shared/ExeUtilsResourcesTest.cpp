/*
 * Tests the version-info edit (UpdateExeInfo) and the main icon replacement (ChangeExeIcon) on
 * PE32+ and PE32 stub executables, plus the version edit on a Linux ELF stub. Helpers load a
 * file's resource tree through TResourceModule, pull the version block (type 16, name 1) for one
 * language, and decode a string slot found by TVersionInfo::VerQueryValue. Results are checked
 * against the code's own readers and against objdump, windres and wrestool. Refusals are checked
 * by comparing a SHA-256 of the file before and after. Every edit works on a copy from
 * CopyOfFixture, so the fixtures themselves are only read.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <random>

#include "StubPaths.h"
#include "platform/resources/ElfResourceSection.h"
#include "platform/resources/PeResourceSection.h"
#include "platform/resources/ResourceFixtures.h"
#include "platform/resources/ResourceModule.h"
#include "platform/resources/ResourceUpdate.h"
#include "platform/resources/VersionInfo.h"
#include "shared/ExeIconError.h"
#include "shared/ExeUtils.h"
#include "shared/StreamError.h"

using namespace Lumetra::Platform;
using namespace Lumetra::Shared;
using namespace Lumetra::Tests;
using namespace Lumetra::Tests::Resources;

namespace {

// Index 0 is the PE32+ stub and index 1 the PE32 one; tests that loop over both cover both
// optional-header formats.
const QStringList Stubs = {QStringLiteral("stub-pe32plus.exe"), QStringLiteral("stub-pe32.exe")};
// 16 is the standard RT_VERSION resource type; the version resource in these stubs is named by id
// 1.
const TResourceKey VersionType = TResourceKey::FromId(16);
const TResourceKey One = TResourceKey::FromId(1);

// A load failure is only recorded as a failed expectation, not an abort, so the caller still gets
// a tree and sees the missing data as a later failure.
TResourceTree TreeOf(const QString& Path) {
  TResourceModule module;
  QString error;
  EXPECT_TRUE(module.Load(Path, TPeResourceSection(), error)) << error.toStdString();
  return module.Tree();
}

// An empty array means the tree has no version resource in that language, which lets callers
// assert on absence or compare two languages' blocks directly.
QByteArray VersionBlock(const QString& Path, quint16 Language) {
  const TResourceTree tree = TreeOf(Path);
  const TResourceData* data = tree.Find(VersionType, One, Language);
  return data ? data->Data : QByteArray();
}

// The text slot of `Key` in the block: its characters up to the first NUL, and its length.
struct TSlot {
  bool Found = false;
  QString Text;
  quint32 Length = 0;
  QByteArray Bytes;
};
TSlot SlotOf(const QByteArray& Block, const QString& Key) {
  TSlot slot;
  qsizetype offset = 0;
  slot.Found = TVersionInfo::VerQueryValue(
      Block, QStringLiteral("\\StringFileInfo\\040904E4\\") + Key, offset, slot.Length);
  if (!slot.Found) return slot;
  slot.Bytes = Block.mid(offset, 2 * qsizetype(slot.Length));
  // The loop needs two bytes per unit, so an odd trailing byte is ignored; each unit becomes one
  // QChar, which keeps a surrogate pair as two units in Text.
  for (qsizetype i = 0; i + 1 < slot.Bytes.size(); i += 2) {
    const quint16 unit = qFromLittleEndian<quint16>(slot.Bytes.constData() + i);
    if (unit == 0) break;
    slot.Text.append(QChar(unit));
  }
  return slot;
}

// V must hold at least 11 strings in the order of Keys (V[0] is CompanyName, V[10] is Comments);
// the result is UpdateExeInfo's success flag.
bool UpdateWith(const QString& Path, const QStringList& V) {
  return TExeUtils().UpdateExeInfo(Path, V[0], V[1], V[2], V[3], V[4], V[5], V[6], V[7], V[8], V[9],
                                   V[10]);
}

// The position of each key matches the argument order UpdateWith passes, so tests pair Keys[i]
// with values[i] and expected[i].
const QStringList Keys = {"CompanyName",    "FileDescription", "FileVersion",      "InternalName",
                          "LegalCopyright", "LegalTrademarks", "OriginalFileName", "ProgramID",
                          "ProductName",    "ProductVersion",  "Comments"};

TEST(ExeUtilsResourcesTest, VersionQueryReadsTheStubsPlaceholders) {
  const QByteArray block = VersionBlock(Fixture(Stubs[0]), 1033);
  ASSERT_FALSE(block.isEmpty());
  for (const QString& key : Keys) {
    const TSlot slot = SlotOf(block, key.toLower());  // any case
    EXPECT_TRUE(slot.Found) << key.toStdString();
    // Only FileVersion and ProductVersion end with "Version", so they alone are checked against
    // the short slot.
    const bool version = key.endsWith(QStringLiteral("Version"));
    EXPECT_EQ(slot.Length, version ? 8u : 256u) << key.toStdString();
    EXPECT_EQ(slot.Text, version ? QStringLiteral("1.0.0.0") : QString(255, QLatin1Char(' ')));
  }
  qsizetype offset = 0;
  quint32 length = 0;
  // Translation is a binary value, so its length of 4 counts bytes: language 0x0409 then code page
  // 0x04E4, each little-endian.
  ASSERT_TRUE(TVersionInfo::VerQueryValue(block, QStringLiteral("\\VarFileInfo\\Translation"),
                                          offset, length));
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(block.mid(offset, 4), QByteArray("\x09\x04\xE4\x04", 4));
  // The root path "\\" returns the 52-byte fixed part, whose first 32-bit word is the 0xFEEF04BD
  // signature.
  ASSERT_TRUE(TVersionInfo::VerQueryValue(block, QStringLiteral("\\"), offset, length));
  EXPECT_EQ(length, 52u);  // the fixed part
  EXPECT_EQ(qFromLittleEndian<quint32>(block.constData() + offset), 0xFEEF04BDu);
  EXPECT_FALSE(TVersionInfo::VerQueryValue(
      block, QStringLiteral("\\StringFileInfo\\040904E4\\Missing"), offset, length));
  // The size query reports the whole 1033 block, not just a part of it.
  EXPECT_EQ(TVersionInfo::GetFileVersionInfoSize(Fixture(Stubs[0]), TPeResourceSection()),
            quint32(block.size()));
}

// Truncated and corrupted blocks are never read past their end.
TEST(ExeUtilsResourcesTest, VersionQueryRefusesMalformedBlocks) {
  const QByteArray block = VersionBlock(Fixture(Stubs[0]), 1033);
  // Prefixes are cut at every 7th length from 0. A failed query is accepted; a successful one must
  // return a value lying wholly inside the prefix.
  for (qsizetype cut = 0; cut < block.size(); cut += 7) {
    QByteArray broken = block.left(cut);
    qsizetype offset = 0;
    quint32 length = 0;
    if (TVersionInfo::VerQueryValue(broken, QStringLiteral("\\StringFileInfo\\040904E4\\Comments"),
                                    offset, length)) {
      EXPECT_LE(offset + 2 * qsizetype(length), broken.size());
    }
  }
  // Zeroing the first two bytes sets the root node's total length to 0, so the root claims no
  // children and the lookup has to fail.
  QByteArray zeroLength = block;
  zeroLength[0] = 0;
  zeroLength[1] = 0;
  qsizetype offset = 0;
  quint32 length = 0;
  EXPECT_FALSE(TVersionInfo::VerQueryValue(zeroLength, QStringLiteral("\\VarFileInfo\\Translation"),
                                           offset, length));
}

TEST(ExeUtilsResourcesTest, UpdateExeInfoFillsTheSlotsOfANeutralCopy) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const QStringList values = {
      QString(300, QLatin1Char('C')),   // cut to 255
      QString(),                        // zeros
      QStringLiteral("1.2.3.4"),        // fits exactly
      QStringLiteral("%s %d 100% %1"),  // literal
      QString::fromUtf8("\xC2\xA9 2026 \xC3\x9Cn\xC3\xAF"),
      QString(254, QLatin1Char('t')) + emoji,  // the pair would be split: cut before it
      QStringLiteral("app.exe"),
      QStringLiteral("{A1B2}"),
      QStringLiteral("Product"),
      QStringLiteral("10.20.30.40"),           // cut to 7
      QString(253, QLatin1Char('c')) + emoji,  // the pair fits
  };
  // expected[i] is the text slot i should read after the edit, in the order of Keys.
  const QStringList expected = {
      QString(255, QLatin1Char('C')),
      QString(),
      QStringLiteral("1.2.3.4"),
      values[3],
      values[4],
      QString(254, QLatin1Char('t')),
      values[6],
      values[7],
      values[8],
      QStringLiteral("10.20.3"),
      values[10],
  };
  for (const QString& stub : Stubs) {
    SCOPED_TRACE(stub.toStdString());
    const QString path = CopyOfFixture(stub);
    ASSERT_TRUE(UpdateWith(path, values));

    // The edit adds a neutral-language (0) copy and leaves the 1033 block byte for byte as it was.
    // The copy has the same size because slots are filled in place and never resized.
    const QByteArray original = VersionBlock(Fixture(stub), 1033);
    const QByteArray edited = VersionBlock(path, 0);
    EXPECT_EQ(VersionBlock(path, 1033), original);
    ASSERT_EQ(edited.size(), original.size());
    for (int i = 0; i < Keys.size(); ++i) {
      const TSlot slot = SlotOf(edited, Keys[i]);
      ASSERT_TRUE(slot.Found) << Keys[i].toStdString();
      EXPECT_EQ(slot.Text, expected[i]) << Keys[i].toStdString();
      // Everything after the text is zero.
      EXPECT_EQ(slot.Bytes.mid(2 * expected[i].size()),
                QByteArray(slot.Bytes.size() - 2 * expected[i].size(), '\0'))
          << Keys[i].toStdString();
    }
    // Only the slots changed: the block outside them is the original's.
    QByteArray masked = edited;
    // The slot offsets are taken from the original block and reused on the edited one. That is
    // valid only because the sizes match and every slot sits at the same offset in both.
    QByteArray maskedOriginal = original;
    for (const QString& key : Keys) {
      qsizetype offset = 0;
      quint32 length = 0;
      ASSERT_TRUE(TVersionInfo::VerQueryValue(
          original, QStringLiteral("\\StringFileInfo\\040904E4\\") + key, offset, length));
      std::fill_n(masked.data() + offset, 2 * length, '\0');
      std::fill_n(maskedOriginal.data() + offset, 2 * length, '\0');
    }
    EXPECT_EQ(masked, maskedOriginal);
    // The system's lookup now finds the edited copy.
    QByteArray found;
    // The whole-file lookup returns the neutral copy, so language 0 is preferred over 1033 when
    // both exist.
    ASSERT_TRUE(TVersionInfo::GetFileVersionInfo(path, TPeResourceSection(), found));
    EXPECT_EQ(found, edited);

    // objdump: two version resources named 1, languages 0 and 1033, of the same size.
    const QString dump = ObjdumpPrivate(path);
    // Walks objdump's directory listing: type 0x10, then name 1, then the language table. Capture
    // 1 is the leaf size of language 0, and capture 2 the leaf size of language 0x409, both in hex
    // without a prefix.
    const QRegularExpression versions(QStringLiteral(
        "Entry: ID: 0x000010.*\\n.*\\n.*Entry: ID: 0x000001.*\\n.*Language Table.*\\n"
        ".*Entry: ID: (?:0x)?0+,.*\\n.*Leaf: Addr: 0x[0-9a-f]+, Size: 0x([0-9a-f]+).*\\n"
        ".*Entry: ID: 0x000409.*\\n.*Leaf: Addr: 0x[0-9a-f]+, Size: 0x([0-9a-f]+)"));
    const auto match = versions.match(dump);
    ASSERT_TRUE(match.hasMatch()) << dump.toStdString();
    EXPECT_EQ(match.captured(1), match.captured(2));
    // Both leaves must also match the original block's size, read as hex.
    EXPECT_EQ(match.captured(1).toInt(nullptr, 16), original.size());
  }
}

// windres reads a block back only when no slot holds NULs before its end (it takes the first
// NUL for the string's end), so this edit fills every slot.
TEST(ExeUtilsResourcesTest, UpdateExeInfoGivesStringsWindresReads) {
  QStringList values;
  for (int i = 0; i < Keys.size(); ++i) {
    const QString text = QStringLiteral("%s %d 100% key %1 ").arg(i);
    values << (Keys[i].endsWith(QStringLiteral("Version"))
                   ? QStringLiteral("9.8.7.6")
                   : text + QString(255 - text.size(), QLatin1Char('x')));
  }
  for (const QString& stub : Stubs) {
    SCOPED_TRACE(stub.toStdString());
    const QString path = CopyOfFixture(stub);
    ASSERT_TRUE(UpdateWith(path, values));
    const TToolRun rc =
        RunTool(QStringLiteral(LUMETRA_MINGW64_WINDRES),
                {QStringLiteral("-i"), path, QStringLiteral("-O"), QStringLiteral("rc")});
    ASSERT_EQ(rc.ExitCode, 0) << rc.Err.toStdString();
    // The neutral block comes first; the stub's own follows with its placeholders.
    const QString neutral = rc.Out.section(QStringLiteral("LANGUAGE 0, 0"), 1)
                                .section(QStringLiteral("LANGUAGE 9, 1"), 0, 0);
    const QString original = rc.Out.section(QStringLiteral("LANGUAGE 0, 0"), 1)
                                 .section(QStringLiteral("LANGUAGE 9, 1"), 1);
    ASSERT_FALSE(neutral.isEmpty()) << rc.Out.toStdString();
    for (int i = 0; i < Keys.size(); ++i) {
      // The resource-script output spells this key "OriginalFilename", so the expected line uses
      // that spelling.
      const QString rcKey = Keys[i] == QStringLiteral("OriginalFileName")
                                ? QStringLiteral("OriginalFilename")
                                : Keys[i];
      EXPECT_TRUE(neutral.contains(QStringLiteral("VALUE \"%1\", \"%2\"").arg(rcKey, values[i])))
          << rcKey.toStdString();
    }
    EXPECT_TRUE(original.contains(QStringLiteral("VALUE \"CompanyName\", \"") +
                                  QString(255, QLatin1Char(' ')) + QStringLiteral("\"")))
        << original.toStdString();
    EXPECT_TRUE(original.contains(QStringLiteral("VALUE \"FileVersion\", \"1.0.0.0\"")));
  }
}

// Finds the Translation node's value length in a copy of the stub and sets it to zero.
QString StubWithoutTranslations() {
  const QString path = CopyOfFixture(Stubs[0]);
  QByteArray file = ReadFileBytes(path);
  // The key "Translation" in UTF-16LE: 11 characters, 22 bytes, without its NUL.
  const QByteArray key = QByteArray("T\0r\0a\0n\0s\0l\0a\0t\0i\0o\0n\0", 22);
  const qsizetype at = file.indexOf(key);
  // A node's 6-byte header (total length, value length, type) comes just before its key, so at - 4
  // and at - 3 are the two bytes of the value length.
  EXPECT_GT(at, 6);
  file[at - 4] = 0;  // wValueLength
  file[at - 3] = 0;
  WriteFileBytes(path, file);
  return path;
}

TEST(ExeUtilsResourcesTest, UpdateExeInfoWritesABlockWithoutTranslationsBackUnchanged) {
  // With no translation stated, there is no string table for the edit to fill. The neutral copy
  // comes out identical to the 1033 block even though every value differs from the placeholders.
  const QString path = StubWithoutTranslations();
  const QByteArray before = VersionBlock(path, 1033);
  ASSERT_TRUE(UpdateWith(path, QStringList(11, QStringLiteral("changed"))));
  EXPECT_EQ(VersionBlock(path, 0), before);
  EXPECT_EQ(VersionBlock(path, 1033), before);
}

// A slot whose node states a length of 0 holds no character and is left alone.
TEST(ExeUtilsResourcesTest, UpdateExeInfoSkipsASlotOfLengthZero) {
  const QString path = CopyOfFixture(Stubs[0]);
  QByteArray file = ReadFileBytes(path);
  const QString key = QStringLiteral("CompanyName");
  const QByteArray utf16(reinterpret_cast<const char*>(key.utf16()), key.size() * 2);
  // The first UTF-16 hit for "CompanyName" in the file is taken to be the string node's key. Its
  // value length is zeroed the same way as in StubWithoutTranslations.
  const qsizetype keyAt = file.indexOf(utf16);
  ASSERT_GT(keyAt, 6);
  file[keyAt - 4] = 0;  // wValueLength
  file[keyAt - 3] = 0;
  WriteFileBytes(path, file);
  const QByteArray before = VersionBlock(path, 1033);
  ASSERT_TRUE(UpdateWith(path, QStringList(11, QStringLiteral("v"))));
  const QByteArray edited = VersionBlock(path, 0);
  ASSERT_EQ(edited.size(), before.size());
  const qsizetype blockKey = before.indexOf(utf16);
  // This 536-byte span starts at the key and runs over its padding into the old 512-byte value
  // area, which must still hold the placeholder spaces.
  EXPECT_EQ(edited.mid(blockKey, 24 + 512), before.mid(blockKey, 24 + 512));
  // The next slot is still filled, so skipping one slot does not end the walk over the table.
  EXPECT_EQ(SlotOf(edited, QStringLiteral("FileDescription")).Text, QStringLiteral("v"));
}

// One node of a version block: header, key, value and children, each aligned to 4 bytes.
QByteArray VersionNode(const QString& Key, quint16 Type, quint16 ValueLength,
                       const QByteArray& Value, const std::vector<QByteArray>& Children = {}) {
  // The 6-byte header is reserved first and filled at the end, once the final size is known.
  QByteArray node(6, '\0');
  node += QByteArray(reinterpret_cast<const char*>(Key.utf16()), 2 * Key.size());
  // The key is followed by its NUL unit, and align pads the node up to a multiple of 4. For
  // example, "Translation" gives 6 + 22 + 2 = 30 bytes, padded to 32, then 4 bytes of value make
  // 36.
  node += QByteArray(2, '\0');
  auto align = [&] { node += QByteArray((4 - node.size() % 4) % 4, '\0'); };
  align();
  node += Value;
  // Each child starts on a 4-byte boundary; nothing is added after the last child or after a
  // childless value.
  for (const QByteArray& child : Children) {
    align();
    node += child;
  }
  // Total length, value length and type go little-endian into the header's three 16-bit words.
  // Type 0 marks the value as binary and 1 as text.
  qToLittleEndian<quint16>(quint16(node.size()), node.data());
  qToLittleEndian<quint16>(ValueLength, node.data() + 2);
  qToLittleEndian<quint16>(Type, node.data() + 4);
  return node;
}

// A string node whose type marks its value as binary states the value's length in bytes.
// Filling it as that many characters would write twice as many bytes, past the value and, for
// the block's last node, past the block; the slot holds half as many characters.
TEST(ExeUtilsResourcesTest, UpdateExeInfoFillsABinaryTypedSlotWithinItsBytes) {
  // A fixed part of 52 zero bytes with only the signature set is enough for the block to be
  // recognised.
  QByteArray fixed(52, '\0');
  qToLittleEndian<quint32>(0xFEEF04BDu, fixed.data());
  // Read as type 0 with a value length of 8, these are 8 bytes, or four UTF-16 units including the
  // NUL.
  const QByteArray slot(8, ' ');  // 8 bytes: room for 3 characters and the NUL
  const QByteArray block = VersionNode(
      QStringLiteral("VS_VERSION_INFO"), 0, 52, fixed,
      {VersionNode(
           QStringLiteral("VarFileInfo"), 1, 0, {},
           {VersionNode(QStringLiteral("Translation"), 0, 4, QByteArray("\x09\x04\xE4\x04", 4))}),
       VersionNode(QStringLiteral("StringFileInfo"), 1, 0, {},
                   {VersionNode(QStringLiteral("040904E4"), 1, 0, {},
                                {VersionNode(QStringLiteral("CompanyName"), 0, 8, slot)})})});
  ASSERT_TRUE(block.endsWith(slot));  // the slot is the last thing in the block
  const QString path = CopyOfFixture(Stubs[0]);
  {
    TResourceUpdate update;
    QString error;
    const TPeResourceSection section;
    // Writing the hand-built block as the 1033 version resource replaces the stub's own block.
    // Update takes a pointer to the new data.
    ASSERT_TRUE(update.Begin(path, section, false, error));
    update.Update(VersionType, One, 1033, &block);
    ASSERT_TRUE(update.End(false, error)) << error.toStdString();
  }
  // Ten characters are offered to every slot, far more than the CompanyName slot's 8 bytes can
  // hold.
  ASSERT_TRUE(UpdateWith(path, QStringList(11, QStringLiteral("vvvvvvvvvv"))));
  const QByteArray edited = VersionBlock(path, 0);
  ASSERT_EQ(edited.size(), block.size());
  EXPECT_EQ(edited.left(block.size() - slot.size()), block.left(block.size() - slot.size()));
  // Three 'v' units and a NUL unit fill the 8 bytes exactly; nothing is written past them, so
  // everything before the slot matches.
  EXPECT_EQ(edited.right(slot.size()), QByteArray("v\0v\0v\0\0\0", 8));
}

TEST(ExeUtilsResourcesTest, UpdateExeInfoFailsSilentlyAndLeavesTheFile) {
  // The cases are a missing file, a text file that only starts with "MZ", a stub with no
  // resources, a stub whose version resource was deleted, and a file its owner may only read.
  // Every one must return false and keep its hash.
  const QString dir = NewTempDir(QStringLiteral("refused"));
  const QString text = dir + QStringLiteral("text.exe");
  WriteFileBytes(text, "MZ but nothing else of an executable");
  // A stub whose version resource was removed.
  const QString noVersion = CopyOfFixture(Stubs[1]);
  {
    TResourceUpdate update;
    QString error;
    const TPeResourceSection section;
    ASSERT_TRUE(update.Begin(noVersion, section, false, error));
    // A null data pointer deletes the entry, which leaves the PE32 copy with no version resource.
    update.Update(VersionType, One, 1033, nullptr);
    ASSERT_TRUE(update.End(false, error));
  }
  const QString readOnlyDir = NewTempDir(QStringLiteral("readonly"));
  const QString locked = readOnlyDir + QStringLiteral("stub.exe");
  WriteFileBytes(locked, ReadFileBytes(Fixture(Stubs[0])));
  QFile::setPermissions(locked, QFileDevice::ReadOwner);
  const bool root = ::geteuid() == 0;

  for (const QString& path :
       {dir + QStringLiteral("missing.exe"), text,
        CopyOfFixture(QStringLiteral("bare-pe32plus.exe")), noVersion, locked}) {
    if (path == locked && root) continue;  // root writes anyway
    SCOPED_TRACE(path.toStdString());
    // A missing file gets an empty hash, so its comparison is skipped, and the check after the
    // loop shows no file was created for it.
    const QByteArray hash = QFile::exists(path) ? Sha256Of(path) : QByteArray();
    EXPECT_FALSE(UpdateWith(path, QStringList(11, QStringLiteral("x"))));
    if (!hash.isEmpty()) {
      EXPECT_EQ(Sha256Of(path), hash);
    }
  }
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("missing.exe")));
}

// ---- Main icon replacement

QString WriteIcon(const QByteArray& Bytes) {
  const QString path = NewTempDir(QStringLiteral("ico")) + QStringLiteral("app.ico");
  WriteFileBytes(path, Bytes);
  return path;
}

// The directory entries (without the offsets) and the images of an icon file.
std::vector<QByteArray> ImagesOf(const QByteArray& Icon) {
  std::vector<QByteArray> out;
  // An icon file starts with reserved, type and count words; the count sits at offset 4, and
  // 16-byte entries follow from offset 6.
  const quint16 count = qFromLittleEndian<quint16>(Icon.constData() + 4);
  for (quint16 i = 0; i < count; ++i) {
    // The output alternates the first 12 bytes of each entry and its image bytes (size at entry +
    // 8, offset at entry + 12). Leaving out the offset lets files with different layouts compare
    // equal.
    const char* entry = Icon.constData() + 6 + 16 * i;
    out.push_back(QByteArray(entry, 12));
    out.push_back(
        Icon.mid(qFromLittleEndian<quint32>(entry + 12), qFromLittleEndian<quint32>(entry + 8)));
  }
  return out;
}

QByteArray ThreeImageIcon() {
  // Three images of 16, 32 and 48 pixels, each a distinct colour, so a mixed-up order shows in the
  // comparison.
  return MakeIconFile({{16, 16, MakeDibImage(16, 0xFF0000FFu)},
                       {32, 32, MakeDibImage(32, 0xFF00FF00u)},
                       {48, 48, MakeDibImage(48, 0xFFFF0000u)}});
}

// Returns an empty string when no TExeIconError is thrown; any other exception, such as
// TStreamError, propagates to the caller.
QString ErrorOf(const QString& Exe, const QString& Ico) {
  try {
    TExeUtils().ChangeExeIcon(Exe, Ico);
  } catch (const TExeIconError& error) {
    return error.Message();
  }
  return QString();
}

TEST(ExeUtilsResourcesTest, ChangeExeIconReplacesTheGroupAndItsImages) {
  for (const QString& stub : Stubs) {
    SCOPED_TRACE(stub.toStdString());
    const QString path = CopyOfFixture(stub);
    const QByteArray icon = ThreeImageIcon();
    const QString ico = WriteIcon(icon);
    // Twice: the second run deletes the images of the first and writes them again.
    for (int run = 0; run < 2; ++run) EXPECT_EQ(ErrorOf(path, ico), QString());

    const TResourceTree tree = TreeOf(path);
    EXPECT_EQ(tree.Languages(TResourceKey::FromId(14), TResourceKey::FromName("MAINICON")),
              std::vector<quint16>{1033});
    const QByteArray group =
        tree.Find(TResourceKey::FromId(14), TResourceKey::FromName("MAINICON"), 1033)->Data;
    // The group is a 6-byte header plus 14 bytes per entry: 6 + 3 × 14 = 48.
    ASSERT_EQ(group.size(), 48);
    EXPECT_EQ(group.left(6), QByteArray("\0\0\1\0\3\0", 6));  // reserved and type of the old group
    for (int i = 0; i < 3; ++i) {
      // Each group entry copies the file entry's first 12 bytes, then carries a 2-byte image id,
      // numbered from 100.
      EXPECT_EQ(group.mid(6 + 14 * i, 12), icon.mid(6 + 16 * i, 12));
      EXPECT_EQ(qFromLittleEndian<quint16>(group.constData() + 18 + 14 * i), 100 + i);
    }
    std::vector<quint16> ids;
    // The names under type 3 (icon images) come out in the tree's map order, and exactly 100, 101
    // and 102 must be present.
    for (const auto& [name, languages] : tree.Types().at(TResourceKey::FromId(3)))
      ids.push_back(name.Id());
    EXPECT_EQ(ids, (std::vector<quint16>{100, 101, 102}));

    // wrestool lists the new resources and gives back the images of the icon file.
    const TToolRun list = RunTool(QStringLiteral(LUMETRA_WRESTOOL), {QStringLiteral("-l"), path});
    EXPECT_EQ(list.ExitCode, 0);
    for (const char* expected :
         {"--type=3 --name=100 --language=1033", "--type=3 --name=101 --language=1033",
          "--type=3 --name=102 --language=1033",
          "--type=14 --name='MAINICON' --language=1033 [type=group_icon offset=0x", "size=48]",
          "--type=16 --name=1 --language=1033"})
      EXPECT_TRUE(list.Out.contains(QString::fromLatin1(expected))) << expected << "\n"
                                                                    << list.Out.toStdString();
    // No icon image named 1 may still be listed.
    EXPECT_FALSE(list.Out.contains(QStringLiteral("--type=3 --name=1 "))) << list.Out.toStdString();
    const QString extracted = NewTempDir(QStringLiteral("extract"));
    // Extracting type 14 rebuilds an .ico file from the group and its images. Comparing with
    // ImagesOf ignores the offsets, which differ between the two files.
    const TToolRun extract = RunTool(
        QStringLiteral(LUMETRA_WRESTOOL),
        {QStringLiteral("-x"), QStringLiteral("--type=14"), QStringLiteral("-o"), extracted, path});
    EXPECT_EQ(extract.ExitCode, 0) << extract.Err.toStdString();
    const QStringList files = QDir(extracted).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(ImagesOf(ReadFileBytes(extracted + files[0])), ImagesOf(icon));
    ObjdumpPrivate(path);
  }
}

TEST(ExeUtilsResourcesTest, ChangeExeIconWithAnEmptyIconFileLeavesAnEmptyGroup) {
  const QString path = CopyOfFixture(Stubs[0]);
  EXPECT_EQ(ErrorOf(path, WriteIcon(MakeIconFile({}))), QString());
  const TResourceTree tree = TreeOf(path);
  // With zero entries the group is just the 6-byte header with a count of 0, and no icon images
  // remain at all.
  EXPECT_EQ(tree.Find(TResourceKey::FromId(14), TResourceKey::FromName("MAINICON"), 1033)->Data,
            QByteArray("\0\0\1\0\0\0", 6));
  EXPECT_EQ(tree.Types().count(TResourceKey::FromId(3)), 0u);
}

TEST(ExeUtilsResourcesTest, ChangeExeIconAcceptsAnIconFileOfExactlyOneMebibyte) {
  // An icon file with one empty image is its header plus one entry. Filling the real image with
  // the rest of the limit makes the file exactly MaxIconFileSize, which shows the limit is
  // inclusive.
  const QByteArray header = MakeIconFile({{0, 0, QByteArray()}});
  QByteArray icon =
      MakeIconFile({{0, 0, QByteArray(int(TExeUtils::MaxIconFileSize) - header.size(), 'p')}});
  ASSERT_EQ(icon.size(), TExeUtils::MaxIconFileSize);
  const QString path = CopyOfFixture(Stubs[0]);
  EXPECT_EQ(ErrorOf(path, WriteIcon(icon)), QString());
  const TResourceTree tree = TreeOf(path);
  // The single image is stored as icon id 100 with its full size.
  EXPECT_EQ(tree.Find(TResourceKey::FromId(3), TResourceKey::FromId(100), 1033)->Data.size(),
            TExeUtils::MaxIconFileSize - header.size());
  ObjdumpPrivate(path);
}

// Every refusal names its step and leaves the executable byte for byte as it was.
TEST(ExeUtilsResourcesTest, ChangeExeIconRefusalsLeaveTheExecutable) {
  // Patches the only entry's image size (offset 6 + 8) and image offset (offset 6 + 12) to build
  // out-of-bounds entries.
  auto withEntry = [](quint32 Bytes, quint32 Offset) {
    QByteArray icon = MakeIconFile({{16, 16, MakeDibImage(16, 1)}});
    qToLittleEndian<quint32>(Bytes, icon.data() + 6 + 8);
    qToLittleEndian<quint32>(Offset, icon.data() + 6 + 12);
    return icon;
  };
  QByteArray countTooLarge = MakeIconFile({{16, 16, QByteArray()}, {16, 16, QByteArray()}});
  // With two empty images the file is 6 + 2 × 16 = 38 bytes; a count of 3 needs a third entry
  // ending at byte 54.
  countTooLarge[4] = 3;
  QByteArray tooLarge = MakeIconFile({{0, 0, QByteArray(int(TExeUtils::MaxIconFileSize), 'p')}});
  // Cutting to the limit plus one gives a file exactly one byte over the limit.
  tooLarge.truncate(TExeUtils::MaxIconFileSize + 1);
  const QString valid = WriteIcon(ThreeImageIcon());
  struct TCase {
    const char* What;
    QString Exe;
    QString Ico;
    const char* Message;
  };
  // In "32-bit wrap", offset 0xFFFFFFF0 plus size 0x20 wraps to 0x10 in 32-bit arithmetic, and it
  // must still be refused.
  const TCase cases[] = {
      {"one byte too large", Fixture(Stubs[0]), WriteIcon(tooLarge), ExeIconMessage::TooLarge},
      {"5 bytes", Fixture(Stubs[0]), WriteIcon(QByteArray("\0\0\1\0\0", 5)),
       ExeIconMessage::Invalid},
      {"an executable", Fixture(Stubs[0]), Fixture(Stubs[1]), ExeIconMessage::Invalid},
      {"MZ", Fixture(Stubs[0]), WriteIcon(QByteArray("MZ\1\0\0\0", 6)), ExeIconMessage::Invalid},
      {"count too large", Fixture(Stubs[0]), WriteIcon(countTooLarge), ExeIconMessage::Invalid},
      {"entry past the end", Fixture(Stubs[0]), WriteIcon(withEntry(1129, 22)),
       ExeIconMessage::Invalid},
      {"offset past the end", Fixture(Stubs[0]), WriteIcon(withEntry(0, 5000)),
       ExeIconMessage::Invalid},
      {"32-bit wrap", Fixture(Stubs[0]), WriteIcon(withEntry(0x20, 0xFFFFFFF0u)),
       ExeIconMessage::Invalid},
      {"no MAINICON", Fixture(QStringLiteral("noicon-pe32plus.exe")), valid,
       ExeIconMessage::FindResourceFailed},
      {"no resources", Fixture(QStringLiteral("bare-pe32plus.exe")), valid,
       ExeIconMessage::BeginUpdateFailed},
      {"no executable", NewTempDir() + QStringLiteral("missing.exe"), valid,
       ExeIconMessage::BeginUpdateFailed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // An existing executable is replaced by a fresh copy with the same file name; a missing path
    // is passed through unchanged.
    const QString exe = QFile::exists(c.Exe) ? CopyOfFixture(QFileInfo(c.Exe).fileName()) : c.Exe;
    const QByteArray hash = QFile::exists(exe) ? Sha256Of(exe) : QByteArray();
    EXPECT_EQ(ErrorOf(exe, c.Ico), QString::fromLatin1(c.Message));
    if (!hash.isEmpty()) {
      EXPECT_EQ(Sha256Of(exe), hash);
      // The copy's directory must hold only the executable, so a refusal leaves no temporary or
      // hidden file behind.
      EXPECT_EQ(QDir(QFileInfo(exe).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
  }
  // A missing icon file raises TStreamError rather than returning an icon error message.
  EXPECT_THROW(
      TExeUtils().ChangeExeIcon(CopyOfFixture(Stubs[0]), NewTempDir() + QStringLiteral("none.ico")),
      TStreamError);
}

// A group that refers to an image the executable lacks stops the replacement at deleting it.
TEST(ExeUtilsResourcesTest, ChangeExeIconStopsAtAMissingOldImage) {
  const QString path = CopyOfFixture(Stubs[0]);
  {
    TResourceUpdate update;
    QString error;
    const TPeResourceSection section;
    ASSERT_TRUE(update.Begin(path, section, false, error));
    // Deletes icon image 5; the stub's group still names it, as the comment above says.
    update.Update(TResourceKey::FromId(3), TResourceKey::FromId(5), 1033, nullptr);
    ASSERT_TRUE(update.End(false, error));
  }
  const QByteArray hash = Sha256Of(path);
  EXPECT_EQ(ErrorOf(path, WriteIcon(ThreeImageIcon())),
            QString::fromLatin1(ExeIconMessage::IconLanguageFailed));
  EXPECT_EQ(Sha256Of(path), hash);
}

// Corrupted resource sections: both edits succeed or refuse, never crash, and a refusal leaves
// the file as it was.
TEST(ExeUtilsResourcesTest, EditsOfCorruptedResourcesNeverCrash) {
  const QByteArray original = ReadFileBytes(Fixture(Stubs[0]));
  QByteArray section;
  quint32 base = 0;
  QString error;
  // The resource section's bytes are found in the file by content search, which gives its file
  // offset.
  ASSERT_TRUE(TPeResourceSection().Read(original, section, base, error));
  const qsizetype start = original.indexOf(section);
  ASSERT_GT(start, 0);
  const QString dir = NewTempDir(QStringLiteral("fuzz"));
  const QString path = dir + QStringLiteral("stub.exe");
  const QString ico = WriteIcon(ThreeImageIcon());
  // A fixed seed makes the 300 rounds repeat exactly.
  std::mt19937 random(4242);
  for (int round = 0; round < 300; ++round) {
    QByteArray file = original;
    // Half the rounds hit the directories, half the version block and the icon group.
    const qsizetype from = round % 2 ? start : start + section.size() - 5400;
    const qsizetype span = round % 2 ? 0x280 : 5400;
    for (int f = 0; f < 1 + int(random() % 6); ++f)
      file[from + qsizetype(random() % quint32(span))] = char(random() & 0xFF);
    WriteFileBytes(path, file);
    const bool changed = UpdateWith(path, QStringList(11, QStringLiteral("fuzz")));
    if (!changed) {
      EXPECT_EQ(ReadFileBytes(path), file);
    }
    // The corrupted file is written again so the icon edit starts from the same bytes the version
    // edit saw.
    WriteFileBytes(path, file);
    if (!ErrorOf(path, ico).isEmpty()) {
      EXPECT_EQ(ReadFileBytes(path), file);
    }
  }
}

TEST(ExeUtilsResourcesTest, IsValidIconDataChecksTheStructure) {
  // A null pointer of length 0 is refused.
  EXPECT_FALSE(TExeUtils::IsValidIconData(nullptr, 0));
  const QByteArray icon = ThreeImageIcon();
  EXPECT_TRUE(TExeUtils::IsValidIconData(icon.constData(), icon.size()));
  EXPECT_FALSE(TExeUtils::IsValidIconData(icon.constData(), icon.size() - 1));  // last image cut
  // Only the structure is checked: a 6-byte header with count 0 passes whatever its reserved and
  // type words hold.
  const QByteArray header("\xFF\xFF\x07\x00\x00\x00", 6);  // any reserved and type
  EXPECT_TRUE(TExeUtils::IsValidIconData(header.constData(), header.size()));
  // Entries may share bytes only as long as the images add up to no more than the file.
  const struct {
    const char* What;
    QByteArray Icon;
    bool Valid;
  } shared[] = {
      {"two halves of the file", IconWithSharedImage(1000, 2, 0, 500), true},
      {"two entries, one byte more", IconWithSharedImage(1000, 2, 0, 501), false},
      {"one entry naming the whole file", IconWithSharedImage(1000, 1, 0, 1000), true},
      {"two entries naming the whole file", IconWithSharedImage(1000, 2, 0, 1000), false},
  };
  for (const auto& c : shared)
    EXPECT_EQ(TExeUtils::IsValidIconData(c.Icon.constData(), c.Icon.size()), c.Valid) << c.What;
}

// Thousands of entries that each name the whole file would each be copied into the executable
// (a 96 KiB file would make one of gigabytes): the file is refused as invalid and the
// executable stays as it was.
TEST(ExeUtilsResourcesTest, ChangeExeIconRefusesImagesLargerTogetherThanTheFile) {
  const qsizetype size = 96 * 1024;
  // (98304 − 6) / 16 = 6143 entries, the most whose 16-byte records fit after the header; each
  // names all 98304 bytes.
  const quint16 count = quint16((size - 6) / 16);
  const QString ico = WriteIcon(IconWithSharedImage(size, count, 0, quint32(size)));
  for (const QString& exe : {CopyOfFixture(Stubs[0]), CopyOfFixture(Stubs[1])}) {
    const QByteArray hash = Sha256Of(exe);
    EXPECT_EQ(ErrorOf(exe, ico), QString::fromLatin1(ExeIconMessage::Invalid));
    EXPECT_EQ(Sha256Of(exe), hash);
  }
}

}  // namespace

// The Linux stub carries the same version block in its resource section: the edit lands there,
// the neutral copy wins the version query, and the program still runs.
TEST(ExeUtilsResourcesTest, UpdateExeInfoEditsTheElfStub) {
  const QString path = NewTempDir(QStringLiteral("elf")) + QStringLiteral("app_Win64.exe");
  // The copy gets the stub's permissions, so it stays executable for the run at the end.
  WriteFileBytes(path, ReadFileBytes(QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH)));
  QFile::setPermissions(path, QFile(QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH)).permissions());
  // Unset values are empty strings, so every other slot is filled with zeros.
  QStringList values(11, QString());
  values[0] = QStringLiteral("Ostrand Samples");
  values[2] = QStringLiteral("2.5.0.1");
  ASSERT_TRUE(UpdateWith(path, values));

  TResourceModule module;
  QString error;
  // The ELF build is read through TElfResourceSection instead of the PE reader.
  ASSERT_TRUE(module.Load(path, TElfResourceSection(), error)) << error.toStdString();
  const TResourceData* neutral = module.Tree().Find(VersionType, One, 0);
  const TResourceData* english = module.Tree().Find(VersionType, One, 1033);
  ASSERT_TRUE(neutral && english);
  EXPECT_EQ(neutral->Data.size(), english->Data.size());
  EXPECT_EQ(SlotOf(neutral->Data, QStringLiteral("CompanyName")).Text, values[0]);
  EXPECT_EQ(SlotOf(neutral->Data, QStringLiteral("FileVersion")).Text, values[2]);
  // The 1033 block keeps its placeholder, so only the neutral copy carries the edit.
  EXPECT_EQ(SlotOf(english->Data, QStringLiteral("FileVersion")).Text, QStringLiteral("1.0.0.0"));
  QByteArray block;
  ASSERT_TRUE(TVersionInfo::GetFileVersionInfo(path, TElfResourceSection(), block));
  EXPECT_EQ(SlotOf(block, QStringLiteral("CompanyName")).Text, values[0]);

  QProcess stub;
  // The edited ELF stub must start, finish within ReadyTimeoutMs, and exit normally with code 0.
  stub.start(path, {});
  ASSERT_TRUE(stub.waitForFinished(ReadyTimeoutMs));
  EXPECT_EQ(stub.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(stub.exitCode(), 0);
}
