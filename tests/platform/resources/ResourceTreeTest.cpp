/*
 * Checks the resource tree against real and hand-built resource sections. SectionOf pulls a
 * section's bytes and base address out of a fixture executable through TPeResourceSection, and
 * ParseOrFail turns them into a TResourceTree. Leaves flattens a tree into strings in its own
 * iteration order, so the tests compare ordering as well as content. The tests cover leaves and
 * sizes matched against objdump, round trips at several bases, key order and case folding, trees
 * too large for the directory fields, neutral-language lookup, malformed sections and random
 * corruption. SetUserUiLanguage is static state shared by every tree, so the lookup test sets it
 * back to 1033 when it is done.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <random>

#include "platform/resources/PeResourceSection.h"
#include "platform/resources/ResourceFixtures.h"
#include "platform/resources/ResourceTree.h"

using namespace Lumetra::Platform;
using namespace Lumetra::Tests;
using namespace Lumetra::Tests::Resources;

namespace {

const TResourceKey Id(quint16 Value) { return TResourceKey::FromId(Value); }
const TResourceKey Name(const char* Value) {
  return TResourceKey::FromName(QString::fromUtf8(Value));
}

struct TSection {
  QByteArray Bytes;
  quint32 Base = 0;
};

// A failed read is only recorded, so the test goes on with whatever bytes and base were filled in.
// Base is the address that offset 0 of Bytes stands for, and data entry addresses are counted from
// it.
TSection SectionOf(const QString& Path) {
  TSection section;
  QString error;
  EXPECT_TRUE(TPeResourceSection().Read(ReadFileBytes(Path), section.Bytes, section.Base, error))
      << error.toStdString();
  return section;
}

// A failed parse is recorded and the tree is still returned, so the comparisons that follow also
// report the failure.
TResourceTree ParseOrFail(const TSection& Section) {
  TResourceTree tree;
  QString error;
  EXPECT_TRUE(tree.Parse(Section.Bytes, Section.Base, error)) << error.toStdString();
  return tree;
}

// "type/name/language size" for every leaf of the tree.
QStringList Leaves(const TResourceTree& Tree) {
  QStringList out;
  for (const auto& [type, names] : Tree.Types())
    for (const auto& [name, languages] : names)
      for (const auto& [language, data] : languages)
        out << QStringLiteral("%1/%2/%3 %4")
                   .arg(type.ToString(), name.ToString())
                   .arg(language)
                   .arg(data.Data.size());
  return out;
}

TEST(ResourceTreeTest, ParsesTheStubsAsObjdumpListsThem) {
  for (const char* stub : {"stub-pe32plus.exe", "stub-pe32.exe"}) {
    SCOPED_TRACE(stub);
    const TResourceTree tree = ParseOrFail(SectionOf(Fixture(QString::fromLatin1(stub))));
    QStringList expected;
    // Both stubs should hold nine leaves of type 3 with ids 1 to 9, then the named leaf of type
    // 14, then one leaf of type 16, all in language 1033.
    for (int i = 1; i <= 9; ++i) expected << QStringLiteral("#3/#%1/1033").arg(i);
    expected << QStringLiteral("#14/MAINICON/1033") << QStringLiteral("#16/#1/1033");
    QStringList got;
    // Keeps only the key part of each leaf, the text before the space.
    for (const QString& leaf : Leaves(tree)) got << leaf.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(got, expected);

    // The sizes objdump reports for the leaves, in its order (the tree's order too).
    const QString dump = ObjdumpPrivate(Fixture(QString::fromLatin1(stub)));
    QStringList sizes;
    // Objdump prints leaf sizes in hex; they are turned into decimal so they match the size part
    // of each Leaves string.
    const QRegularExpression leaf(QStringLiteral("Leaf: Addr: 0x[0-9a-f]+, Size: 0x([0-9a-f]+)"));
    for (auto it = leaf.globalMatch(dump); it.hasNext();)
      sizes << QString::number(it.next().captured(1).toUInt(nullptr, 16));
    QStringList ours;
    for (const QString& l : Leaves(tree)) ours << l.section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(ours, sizes);
    // The lower-case name still finds MAINICON. The expected size is a 6-byte header plus 14 bytes
    // for each of the nine type-3 images: 6 + 126 = 132.
    EXPECT_EQ(tree.Find(Id(14), Name("mainicon"), 1033)->Data.size(), 6 + 9 * 14);
  }
}

TEST(ResourceTreeTest, RoundTripGivesTheSameTreeForAnyBase) {
  const TSection section = SectionOf(Fixture(QStringLiteral("stub-pe32plus.exe")));
  const TResourceTree tree = ParseOrFail(section);
  // The section's own base, zero and an arbitrary high base. Each must parse back to an equal
  // tree, and a second serialization must give identical bytes, so the output depends only on the
  // tree and the base.
  for (const quint32 base : {section.Base, 0u, 0x12345678u}) {
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(tree.Serialize(base, bytes, error)) << error.toStdString();
    TResourceTree again;
    ASSERT_TRUE(again.Parse(bytes, base, error)) << error.toStdString();
    EXPECT_EQ(again, tree);
    QByteArray twice;
    ASSERT_TRUE(again.Serialize(base, twice, error));
    EXPECT_EQ(twice, bytes);
  }
}

TEST(ResourceTreeTest, NamesIgnoreCaseAndSortBeforeIdsInUpperCase) {
  TResourceTree tree;
  // Keys are inserted out of order on purpose, so the checks below show that the tree sorts them
  // itself.
  tree.Set(Id(5), Id(2), 0, "b");
  tree.Set(Id(5), Name("zeta"), 0, "z");
  tree.Set(Id(5), Name("Alpha"), 0, "a");
  tree.Set(Id(5), Id(1), 0, "1");
  tree.Set(Name("custom"), Name("x_y"), 7, "c");
  tree.Set(Id(5), Name("ALPHA"), 0, "A");  // the same name: replaces

  EXPECT_EQ(tree.Find(Id(5), Name("alpha"), 0)->Data, QByteArray("A"));
  // Named types come before id types, names are upper-cased and sorted, and ids ascend within the
  // same type.
  EXPECT_EQ(Leaves(tree), (QStringList{"CUSTOM/X_Y/7 1", "#5/ALPHA/0 1", "#5/ZETA/0 1", "#5/#1/0 1",
                                       "#5/#2/0 1"}));

  QByteArray bytes;
  QString error;
  ASSERT_TRUE(tree.Serialize(0x4000, bytes, error));
  TResourceTree again;
  ASSERT_TRUE(again.Parse(bytes, 0x4000, error)) << error.toStdString();
  EXPECT_EQ(again, tree);
  // The root lists one named type and one id type.
  EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 12), 1);
  EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 14), 1);

  // Removing the only leaf of CUSTOM drops the whole type, so one type is left.
  tree.Remove(Name("CUSTOM"), Name("X_Y"), 7);
  tree.Remove(Id(99), Id(1), 0);  // not there: nothing changes
  EXPECT_EQ(tree.Types().size(), 1u);
}

// A tree whose counts or names do not fit the 16-bit fields of a directory, or whose data
// would lie past the 32-bit offsets from the base, is refused rather than written wrong; a
// directory of 65535 entries still fits.
TEST(ResourceTreeTest, RefusesTreesASectionCannotHold) {
  // One character past what a 16-bit length field can count.
  const QString longName(65536, QLatin1Char('N'));
  struct TCase {
    const char* What;
    std::function<void(TResourceTree&)> Fill;
    quint32 Base = 0;
    bool Fits = false;
  };
  const TCase cases[] = {
      {"a type name of 65536 characters",
       [&](TResourceTree& Tree) { Tree.Set(TResourceKey::FromName(longName), Id(1), 0, "x"); }},
      {"a resource name of 65536 characters",
       [&](TResourceTree& Tree) { Tree.Set(Id(5), TResourceKey::FromName(longName), 0, "x"); }},
      {"65536 types",
       [](TResourceTree& Tree) {
         // The counter is 32-bit so that the inclusive bound 0xFFFF can end the loop; a 16-bit
         // counter would wrap and never stop.
         for (quint32 type = 0; type <= 0xFFFF; ++type) Tree.Set(Id(quint16(type)), Id(1), 0, {});
       }},
      {"65536 names of one type",
       [](TResourceTree& Tree) {
         for (quint32 name = 0; name <= 0xFFFF; ++name) Tree.Set(Id(5), Id(quint16(name)), 0, {});
       }},
      {"65536 languages of one name",
       [](TResourceTree& Tree) {
         for (quint32 language = 0; language <= 0xFFFF; ++language)
           Tree.Set(Id(5), Id(1), quint16(language), {});
       }},
      {"data past the 32-bit offsets from the base",
       [](TResourceTree& Tree) { Tree.Set(Id(5), Id(1), 0, QByteArray(64, 'd')); }, 0xFFFFFFC0},
      {"65535 languages of one name",
       [](TResourceTree& Tree) {
         for (quint32 language = 0; language < 0xFFFF; ++language)
           Tree.Set(Id(5), Id(1), quint16(language), {});
       },
       0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TResourceTree tree;
    c.Fill(tree);
    // A refused Serialize must leave this output untouched and set an error message.
    QByteArray bytes = "stale";
    QString error;
    ASSERT_EQ(tree.Serialize(c.Base, bytes, error), c.Fits) << error.toStdString();
    if (!c.Fits) {
      EXPECT_FALSE(error.isEmpty());
      EXPECT_EQ(bytes, QByteArray("stale"));
      continue;
    }
    TResourceTree again;
    ASSERT_TRUE(again.Parse(bytes, c.Base, error)) << error.toStdString();
    EXPECT_EQ(again, tree);
  }
}

TEST(ResourceTreeTest, NeutralLookupPrefersNeutralThenUserLanguageThenUsEnglishThenFirst) {
  struct TCase {
    std::vector<quint16> Languages;
    quint16 UserLanguage;
    quint16 Expected;
  };
  // Traced in order: the neutral 0 wins; the user language 1033 wins; the user language 2057 beats
  // 1033; US English 1033 is the fallback when 2057 is absent; and the first language, 1031, is
  // taken when none of the others is present.
  const TCase cases[] = {
      {{0, 1031, 1033}, 1033, 0}, {{1031, 1033}, 1033, 1033}, {{1031, 1033, 2057}, 2057, 2057},
      {{1031, 1033}, 2057, 1033}, {{1031, 1036}, 1033, 1031},
  };
  for (const TCase& c : cases) {
    TResourceTree tree;
    for (const quint16 language : c.Languages) tree.Set(Id(16), Id(1), language, "v");
    TResourceTree::SetUserUiLanguage(c.UserLanguage);
    // Set to a value no case expects, so a lookup that never writes to it still fails the check.
    quint16 found = 0xFFFF;
    EXPECT_TRUE(tree.FindNeutralLanguage(Id(16), Id(1), found));
    EXPECT_EQ(found, c.Expected);
  }
  TResourceTree::SetUserUiLanguage(1033);
  quint16 found = 0;
  // With no languages at all, the lookup reports failure.
  EXPECT_FALSE(TResourceTree().FindNeutralLanguage(Id(16), Id(1), found));
}

// Small hand-made sections that no sound tree holds.
TEST(ResourceTreeTest, RefusesMalformedSections) {
  // A 16-byte directory header whose named and id counts sit at offsets 12 and 14.
  auto directory = [](quint16 Named, quint16 Ids) {
    QByteArray d(16, '\0');
    qToLittleEndian<quint16>(Named, d.data() + 12);
    qToLittleEndian<quint16>(Ids, d.data() + 14);
    return d;
  };
  // In the offset field, the high bit 0x80000000 marks a subdirectory; without it, the offset
  // points at a data entry.
  auto entry = [](quint32 NameField, quint32 OffsetField) {
    QByteArray e(8, '\0');
    qToLittleEndian<quint32>(NameField, e.data());
    qToLittleEndian<quint32>(OffsetField, e.data() + 4);
    return e;
  };
  auto dataEntry = [](quint32 Address, quint32 Size) {
    QByteArray e(16, '\0');
    qToLittleEndian<quint32>(Address, e.data());
    qToLittleEndian<quint32>(Size, e.data() + 4);
    return e;
  };
  // root(1) -> names at 24 (1) -> languages at 48 (1) -> data entry at 72 -> data at 88.
  auto sound = [&](quint32 LanguageTarget, quint32 DataAddress, quint32 DataSize) {
    // LanguageTarget is the offset field of the language entry. DataAddress is an address counted
    // from the base, so base + 88 reaches "datadata".
    return directory(0, 1) + entry(16, 0x80000018) + directory(0, 1) + entry(1, 0x80000030) +
           directory(0, 1) + entry(1033, LanguageTarget) + dataEntry(DataAddress, DataSize) +
           QByteArray("datadata");
  };
  const quint32 base = 0x1000;
  {
    TResourceTree tree;
    QString error;
    // The sound layout parses, so each case below fails only because of its one change.
    EXPECT_TRUE(tree.Parse(sound(72, base + 88, 8), base, error)) << error.toStdString();
  }
  // For example, a size of 9 at offset 88 ends one byte past the 96-byte section, and a size of
  // 0xFFFFFFFF would wrap a 32-bit end address.
  const std::pair<const char*, QByteArray> cases[] = {
      {"empty", QByteArray()},
      {"short header", QByteArray(10, '\0')},
      {"huge counts", directory(0xFFFF, 0xFFFF) + entry(16, 0x80000018)},
      {"loop to the root", directory(0, 1) + entry(16, 0x80000000)},
      {"name table points back",
       directory(0, 1) + entry(16, 0x80000018) + directory(0, 1) + entry(1, 0x80000018)},
      {"language is a directory", sound(0x80000000, base + 88, 8)},
      {"data entry past the end", sound(0x7FFFFFF0, base + 88, 8)},
      {"data past the end", sound(72, base + 88, 9)},
      {"data before the base", sound(72, base - 1, 8)},
      {"data size wraps", sound(72, base + 88, 0xFFFFFFFF)},
      {"name string past the end", directory(1, 0) + entry(0x80001000, 0x80000018)},
      {"type is a data entry", directory(0, 1) + entry(16, 24) + dataEntry(base, 4)},
      {"duplicate type", directory(0, 2) + entry(16, 0x80000018) + entry(16, 0x80000018)},
      {"id above 16 bits", directory(0, 1) + entry(0x10010, 0x80000018) + directory(0, 0)},
  };
  for (const auto& [what, bytes] : cases) {
    TResourceTree tree;
    QString error;
    EXPECT_FALSE(tree.Parse(bytes, base, error)) << what;
    EXPECT_FALSE(error.isEmpty()) << what;
    // A failed parse must leave the tree empty, not half filled.
    EXPECT_TRUE(tree.IsEmpty()) << what;
  }
}

// Random corruption of a real section: parsing succeeds or fails, and never reads outside it
// (run under a sanitizer to see a stray read) or takes long.
TEST(ResourceTreeTest, SurvivesCorruptedSections) {
  const TSection section = SectionOf(Fixture(QStringLiteral("stub-pe32.exe")));
  // A fixed seed makes every run hit the same corruptions.
  std::mt19937 random(20261216);
  const qsizetype directoryBytes = 0x280;  // the tables, strings and data entries
  for (int round = 0; round < 3000; ++round) {
    QByteArray bytes = section.Bytes;
    const int flips = 1 + int(random() % 8);
    for (int f = 0; f < flips; ++f) {
      // Odd rounds flip bytes only in the directory area; even rounds flip bytes anywhere, data
      // included.
      const qsizetype at = qsizetype(random() % quint32(round % 2 ? directoryBytes : bytes.size()));
      bytes[at] = char(random() & 0xFF);
    }
    // Every seventh round also cuts the section to a random shorter length after the flips.
    if (round % 7 == 0) bytes.truncate(qsizetype(random() % quint32(bytes.size())));
    TResourceTree tree;
    QString error;
    // A tree that parses must also serialize again, and a parse that fails must give a reason.
    if (tree.Parse(bytes, section.Base, error)) {
      QByteArray again;
      EXPECT_TRUE(tree.Serialize(section.Base, again, error));
    } else {
      EXPECT_FALSE(error.isEmpty());
    }
  }
}

}  // namespace
