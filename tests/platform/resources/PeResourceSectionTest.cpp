#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <random>

#include "platform/executable/ExecutableImage.h"
#include "platform/resources/PeResourceSection.h"
#include "platform/resources/ResourceFixtures.h"
#include "platform/resources/ResourceModule.h"
#include "platform/resources/ResourceTree.h"
#include "platform/resources/ResourceUpdate.h"

using namespace Lumetra::Platform;
using namespace Lumetra::Tests;
using namespace Lumetra::Tests::Resources;

namespace {

const QStringList Stubs = {QStringLiteral("stub-pe32plus.exe"), QStringLiteral("stub-pe32.exe")};

TPeHeaders HeadersOf(QByteArray File) {
  QBuffer device(&File);
  device.open(QIODevice::ReadOnly);
  TPeHeaders headers;
  QString error;
  EXPECT_TRUE(TExecutableImage::ReadPeHeaders(device, headers, error)) << error.toStdString();
  return headers;
}

const TPeSectionHeader* SectionNamed(const TPeHeaders& Headers, const char* Name) {
  for (const TPeSectionHeader& section : Headers.Sections)
    if (section.Name == Name) return &section;
  return nullptr;
}
// A pointer into temporary headers would dangle at once.
const TPeSectionHeader* SectionNamed(TPeHeaders&& Headers, const char* Name) = delete;

quint32 Directory(const QByteArray& File, const TPeHeaders& Headers, int Index, int Field = 0) {
  return qFromLittleEndian<quint32>(File.constData() + Headers.DataDirectoriesOffset + 8 * Index +
                                    4 * Field);
}

quint32 OptionalField(const QByteArray& File, const TPeHeaders& Headers, int At) {
  return qFromLittleEndian<quint32>(File.constData() + Headers.OptionalHeaderOffset + At);
}

// The resource tree as objdump prints it, without offsets: one line per entry and leaf.
QStringList ObjdumpTree(const QString& Path) {
  const QString dump = ObjdumpPrivate(Path);
  QStringList out;
  const QRegularExpression entry(
      QStringLiteral("Entry: (ID: 0x[0-9a-f]+|name: \\[[^\\]]*\\]: \\S+)"));
  const QRegularExpression leaf(
      QStringLiteral("Leaf: Addr: 0x[0-9a-f]+, (Size: 0x[0-9a-f]+, Codepage: \\d+)"));
  for (const QString& line : dump.split(QLatin1Char('\n'))) {
    if (const auto m = entry.match(line); m.hasMatch())
      out << m.captured(1).replace(QRegularExpression(QStringLiteral("\\[val: \\w+ ")),
                                   QStringLiteral("["));
    else if (const auto l = leaf.match(line); l.hasMatch())
      out << l.captured(1);
  }
  return out;
}

// Applies `Edit` to the tree of the file at `Path` and commits it.
void Commit(const QString& Path, const std::function<void(TResourceUpdate&)>& Edit) {
  const TPeResourceSection section;
  TResourceUpdate update;
  QString error;
  ASSERT_TRUE(update.Begin(Path, section, false, error)) << error.toStdString();
  Edit(update);
  ASSERT_TRUE(update.End(false, error)) << error.toStdString();
}

TEST(PeResourceSectionTest, ReadsTheSectionAtItsVirtualAddressAndKnowsTheLinkersChecksum) {
  for (const QString& stub : Stubs) {
    SCOPED_TRACE(stub.toStdString());
    const QByteArray file = ReadFileBytes(Fixture(stub));
    const TPeHeaders headers = HeadersOf(file);
    const TPeSectionHeader* rsrc = SectionNamed(headers, ".rsrc");
    ASSERT_NE(rsrc, nullptr);
    QByteArray bytes;
    quint32 base = 0;
    QString error;
    ASSERT_TRUE(TPeResourceSection().Read(file, bytes, base, error)) << error.toStdString();
    EXPECT_EQ(base, rsrc->VirtualAddress);
    EXPECT_EQ(quint32(bytes.size()), rsrc->VirtualSize);
    const quint32 checksum = OptionalField(file, headers, 64);
    ASSERT_NE(checksum, 0u);
    EXPECT_EQ(TPeResourceSection::Checksum(file, headers.OptionalHeaderOffset + 64), checksum);
  }
}

TEST(PeResourceSectionTest, CommitWithoutUpdatesKeepsTheTree) {
  for (const QString& stub : Stubs) {
    SCOPED_TRACE(stub.toStdString());
    const QString path = CopyOfFixture(stub);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup);
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    Commit(path, [](TResourceUpdate&) {});
    EXPECT_EQ(ObjdumpTree(path), ObjdumpTree(Fixture(stub)));
    EXPECT_FALSE(ObjdumpTree(path).isEmpty());
    EXPECT_EQ(QFile::permissions(path), permissions);
    TResourceModule before, after;
    QString error;
    ASSERT_TRUE(before.Load(Fixture(stub), TPeResourceSection(), error));
    ASSERT_TRUE(after.Load(path, TPeResourceSection(), error)) << error.toStdString();
    EXPECT_EQ(after.Tree(), before.Tree());
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }
}

// Growing and shrinking the section moves the relocation section that follows it, in the file
// and in memory, and keeps every header right.
TEST(PeResourceSectionTest, GrowsAndShrinksWithTheRelocationsFollowing) {
  const TResourceKey rcdata = TResourceKey::FromId(10);
  struct TCase {
    const char* What;
    std::function<void(TResourceUpdate&)> Edit;
  };
  const QByteArray big(20000, 'x');
  const TCase cases[] = {
      {"grow",
       [&](TResourceUpdate& U) { U.Update(rcdata, TResourceKey::FromName("BLOB"), 0, &big); }},
      {"shrink",
       [](TResourceUpdate& U) {
         for (quint16 id = 1; id <= 9; ++id)
           U.Update(TResourceKey::FromId(3), TResourceKey::FromId(id), 1033, nullptr);
       }},
  };
  for (const QString& stub : Stubs)
    for (const TCase& c : cases) {
      SCOPED_TRACE(stub.toStdString() + " " + c.What);
      const QString path = CopyOfFixture(stub);
      Commit(path, c.Edit);
      const QByteArray oldFile = ReadFileBytes(Fixture(stub));
      const QByteArray newFile = ReadFileBytes(path);
      const TPeHeaders oldHeaders = HeadersOf(oldFile);
      const TPeHeaders newHeaders = HeadersOf(newFile);
      const TPeSectionHeader* oldReloc = SectionNamed(oldHeaders, ".reloc");
      const TPeSectionHeader* newReloc = SectionNamed(newHeaders, ".reloc");
      const TPeSectionHeader* newRsrc = SectionNamed(newHeaders, ".rsrc");
      ASSERT_TRUE(oldReloc && newReloc && newRsrc);
      const quint32 alignment = OptionalField(newFile, newHeaders, 32);
      const quint32 rsrcEnd =
          (newRsrc->VirtualAddress + newRsrc->VirtualSize + alignment - 1) / alignment * alignment;
      EXPECT_EQ(newReloc->VirtualAddress, rsrcEnd);
      EXPECT_NE(newReloc->VirtualAddress, oldReloc->VirtualAddress);
      EXPECT_EQ(newReloc->PointerToRawData, newRsrc->PointerToRawData + newRsrc->SizeOfRawData);
      EXPECT_EQ(newFile.mid(newReloc->PointerToRawData, newReloc->SizeOfRawData),
                oldFile.mid(oldReloc->PointerToRawData, oldReloc->SizeOfRawData));
      EXPECT_EQ(Directory(newFile, newHeaders, 5), newReloc->VirtualAddress);
      EXPECT_EQ(Directory(newFile, newHeaders, 5, 1), Directory(oldFile, oldHeaders, 5, 1));
      EXPECT_EQ(Directory(newFile, newHeaders, 2, 1), newRsrc->VirtualSize);
      EXPECT_EQ(OptionalField(newFile, newHeaders, 56),
                (newReloc->VirtualAddress + newReloc->VirtualSize + alignment - 1) / alignment *
                    alignment);
      EXPECT_EQ(
          qint64(OptionalField(newFile, newHeaders, 8)) - OptionalField(oldFile, oldHeaders, 8),
          qint64(newRsrc->SizeOfRawData) - SectionNamed(oldHeaders, ".rsrc")->SizeOfRawData);
      EXPECT_EQ(OptionalField(newFile, newHeaders, 64),
                TPeResourceSection::Checksum(newFile, newHeaders.OptionalHeaderOffset + 64));
      EXPECT_EQ(newFile.size(), qint64(newReloc->PointerToRawData) + newReloc->SizeOfRawData);

      // objdump reads the moved directories where they now are.
      const QString dump = ObjdumpPrivate(path);
      EXPECT_TRUE(dump.contains(QRegularExpression(
          QStringLiteral("Entry 5 0+%1 [0-9a-f]+ Base Relocation Directory \\[\\.reloc\\]")
              .arg(newReloc->VirtualAddress, 0, 16))))
          << dump.toStdString();
      EXPECT_TRUE(dump.contains(QStringLiteral("Resource Directory [.rsrc]")));
      // The relocations objdump reads from the moved section are the old ones.
      const auto relocations = [](const QString& Dump) {
        QStringList lines;
        for (const QString& line : Dump.split(QLatin1Char('\n')))
          if (line.startsWith(QStringLiteral("Virtual Address: ")) ||
              line.startsWith(QStringLiteral("\treloc ")))
            lines << line;
        return lines.join(QLatin1Char('\n')).toStdString();
      };
      EXPECT_FALSE(relocations(dump).empty());
      EXPECT_EQ(relocations(dump), relocations(ObjdumpPrivate(Fixture(stub))));
    }
}

TEST(PeResourceSectionTest, KeepsTrailingBytesAndDropsTheSignatureDirectory) {
  QByteArray file = ReadFileBytes(Fixture(QStringLiteral("stub-pe32plus.exe")));
  const TPeHeaders headers = HeadersOf(file);
  const QByteArray overlay = QByteArray("ATTACHED-DATA-") + QByteArray(3000, 'z');
  qToLittleEndian<quint32>(quint32(file.size()),
                           file.data() + headers.DataDirectoriesOffset + 8 * 4);
  qToLittleEndian<quint32>(quint32(overlay.size()),
                           file.data() + headers.DataDirectoriesOffset + 8 * 4 + 4);
  file += overlay;
  QByteArray section;
  quint32 base = 0;
  QString error;
  ASSERT_TRUE(TPeResourceSection().Read(file, section, base, error));
  TResourceTree tree;
  ASSERT_TRUE(tree.Parse(section, base, error));
  tree.Set(TResourceKey::FromId(10), TResourceKey::FromId(1), 0, QByteArray(9000, 'q'));
  ASSERT_TRUE(tree.Serialize(base, section, error));
  QByteArray result;
  ASSERT_TRUE(TPeResourceSection().Replace(file, section, result, error)) << error.toStdString();
  EXPECT_TRUE(result.endsWith(overlay));
  QBuffer device(&result);
  device.open(QIODevice::ReadOnly);
  EXPECT_EQ(TExecutableImage::ReadImageEnd(device).ImageEnd, result.size() - overlay.size());
  const TPeHeaders newHeaders = HeadersOf(result);
  EXPECT_EQ(Directory(result, newHeaders, 4), 0u);
  EXPECT_EQ(Directory(result, newHeaders, 4, 1), 0u);
}

// A section after the resources that nothing marks as relocations cannot move in memory: the
// edit fails when it would have to, and succeeds when the size stays within its pages.
TEST(PeResourceSectionTest, RefusesToMoveASectionItCannotMoveSafely) {
  QByteArray file = ReadFileBytes(Fixture(QStringLiteral("stub-pe32plus.exe")));
  const TPeHeaders headers = HeadersOf(file);
  std::fill_n(file.data() + headers.DataDirectoriesOffset + 8 * 5, 8, '\0');
  QByteArray section;
  quint32 base = 0;
  QString error;
  ASSERT_TRUE(TPeResourceSection().Read(file, section, base, error));
  QByteArray result;
  QByteArray grown = section + QByteArray(8192, '\0');
  EXPECT_FALSE(TPeResourceSection().Replace(file, grown, result, error));
  EXPECT_TRUE(error.contains(QStringLiteral(".reloc"))) << error.toStdString();
  QByteArray same = section + QByteArray(16, '\0');
  EXPECT_TRUE(TPeResourceSection().Replace(file, same, result, error)) << error.toStdString();
}

// ---- Layouts of hostile files, made from the real stub

void Put32At(QByteArray& File, quint64 At, quint32 Value) {
  qToLittleEndian<quint32>(Value, File.data() + At);
}

// Fields of a section header (offsets inside its 40 bytes).
constexpr quint64 VirtualSizeField = 8;
constexpr quint64 SizeOfRawDataField = 16;
constexpr quint64 PointerToRawDataField = 20;

const TResourceKey Rcdata = TResourceKey::FromId(10);
const QByteArray Blob(20000, 'x');

// The nine icons removed, so that the resource section shrinks.
void Shrink(TResourceUpdate& Update) {
  for (quint16 id = 1; id <= 9; ++id)
    Update.Update(TResourceKey::FromId(3), TResourceKey::FromId(id), 1033, nullptr);
}
void Grow(TResourceUpdate& Update) {
  Update.Update(Rcdata, TResourceKey::FromName(QStringLiteral("BLOB")), 0, &Blob);
}

// Like Commit, but the end of the update may fail; its error, or empty.
QString CommitError(const QString& Path, const std::function<void(TResourceUpdate&)>& Edit) {
  const TPeResourceSection section;
  TResourceUpdate update;
  QString error;
  if (!update.Begin(Path, section, false, error)) return QStringLiteral("begin: ") + error;
  Edit(update);
  return update.End(false, error) ? QString() : error;
}

// The stub with an empty section (.bss, which has no file data) placed at file offset `At`.
QByteArray StubWithEmptySectionAt(const QByteArray& Stub, quint32 At) {
  QByteArray file = Stub;
  const TPeHeaders headers = HeadersOf(file);
  const TPeSectionHeader* bss = SectionNamed(headers, ".bss");
  EXPECT_TRUE(bss && bss->SizeOfRawData == 0);
  Put32At(file, bss->HeaderOffset + PointerToRawDataField, At);
  return file;
}

// An empty section counts for the image end: when it lies after the resource section it moves
// with the data there, so the image still ends where the attached bytes begin. objdump,
// windres and wrestool read the result.
TEST(PeResourceSectionTest, AnEmptySectionAfterTheResourcesMovesWithThem) {
  const QByteArray attached = QByteArray("PK\x03\x04") + QByteArray(5000, '\x33');
  for (const QString& stub : Stubs)
    for (const bool grow : {false, true}) {
      SCOPED_TRACE(stub.toStdString() + (grow ? " grow" : " shrink"));
      const QByteArray original = ReadFileBytes(Fixture(stub));
      const QString path = CopyOfFixture(stub);
      WriteFileBytes(path, StubWithEmptySectionAt(original, quint32(original.size())) + attached);
      ASSERT_EQ(TExecutableImage::ReadImageEnd(path).ImageEnd, original.size());

      ASSERT_EQ(CommitError(path, grow ? Grow : Shrink), QString());
      const QByteArray result = ReadFileBytes(path);
      const TPeHeaders headers = HeadersOf(result);
      const TPeSectionHeader* reloc = SectionNamed(headers, ".reloc");
      ASSERT_NE(reloc, nullptr);
      const quint32 relocEnd = reloc->PointerToRawData + reloc->SizeOfRawData;
      EXPECT_EQ(SectionNamed(headers, ".bss")->PointerToRawData, relocEnd);
      EXPECT_EQ(TExecutableImage::ReadImageEnd(path).ImageEnd, qint64(relocEnd));
      EXPECT_EQ(result.mid(relocEnd), attached);

      ObjdumpPrivate(path);
      const TToolRun rc =
          RunTool(QStringLiteral(LUMETRA_MINGW64_WINDRES),
                  {QStringLiteral("-i"), path, QStringLiteral("-O"), QStringLiteral("rc")});
      EXPECT_EQ(rc.ExitCode, 0) << rc.Err.toStdString();
      EXPECT_TRUE(rc.Out.contains(QStringLiteral("VERSIONINFO"))) << rc.Out.toStdString();
      const TToolRun list = RunTool(QStringLiteral(LUMETRA_WRESTOOL), {QStringLiteral("-l"), path});
      EXPECT_EQ(list.ExitCode, 0) << list.Err.toStdString();
      EXPECT_TRUE(list.Out.contains(QStringLiteral("--type=16 --name=1 --language=1033")))
          << list.Out.toStdString();
      EXPECT_EQ(list.Out.contains(QStringLiteral("--type=3 --name=1 ")), grow)
          << list.Out.toStdString();
    }
}

// Layouts the rewrite cannot keep right are refused, and the file stays as it was.
TEST(PeResourceSectionTest, RefusesLayoutsItCannotRewrite) {
  const QByteArray stub = ReadFileBytes(Fixture(QStringLiteral("stub-pe32plus.exe")));
  const TPeHeaders headers = HeadersOf(stub);
  const TPeSectionHeader rsrc = *SectionNamed(headers, ".rsrc");

  // The PE header and the section table after the resource section: a copy of them after
  // the image, which the DOS header points at. They would move with the data.
  QByteArray headersAfter = stub;
  const quint64 tableEnd = headers.Sections.back().HeaderOffset + 40;
  headersAfter +=
      stub.mid(qsizetype(headers.PeHeaderOffset), qsizetype(tableEnd - headers.PeHeaderOffset));
  Put32At(headersAfter, 60, quint32(stub.size()));

  // The resource section's data at offset 0 with a header size of 0: the headers are its
  // first bytes, which read as an empty tree (no entries at bytes 12 to 15).
  QByteArray atOffsetZero = stub;
  std::fill_n(atOffsetZero.data() + 12, 4, '\0');
  Put32At(atOffsetZero, headers.OptionalHeaderOffset + 60, 0);  // SizeOfHeaders
  Put32At(atOffsetZero, rsrc.HeaderOffset + PointerToRawDataField, 0);
  Put32At(atOffsetZero, rsrc.HeaderOffset + SizeOfRawDataField, 0x200);
  Put32At(atOffsetZero, rsrc.HeaderOffset + VirtualSizeField, 0x200);

  // An empty section inside the resource section's data, past where the smaller section ends:
  // it would be left behind as the image end, and a grown section would hold it. Refused
  // whatever the edit.
  const QByteArray emptyInside =
      StubWithEmptySectionAt(stub, rsrc.PointerToRawData + rsrc.SizeOfRawData - 16) +
      QByteArray("attached");

  // Another section's data over the relocation section's header, which every edit that moves
  // the relocations rewrites: refused whatever the edit, not only when a pointer there moves.
  QByteArray dataOverHeaders = stub;
  const TPeSectionHeader tls = *SectionNamed(headers, ".tls");
  Put32At(dataOverHeaders, tls.HeaderOffset + PointerToRawDataField,
          quint32(SectionNamed(headers, ".reloc")->HeaderOffset));
  Put32At(dataOverHeaders, tls.HeaderOffset + SizeOfRawDataField, 40);
  const auto keepTree = [](TResourceUpdate&) {};

  const struct {
    const char* What;
    QByteArray File;
    std::function<void(TResourceUpdate&)> Edit;
    const char* Error;
  } cases[] = {
      {"headers after the resources", headersAfter, Grow, "overlaps the headers"},
      {"resources at offset 0", atOffsetZero, Grow, "overlaps the headers"},
      {"empty section inside the resources, shrunk", emptyInside, Shrink,
       ".bss starts inside the resource section's data"},
      {"empty section inside the resources, grown", emptyInside, Grow,
       ".bss starts inside the resource section's data"},
      {"data over the headers, grown", dataOverHeaders, Grow, ".tls overlaps the headers"},
      {"data over the headers, shrunk", dataOverHeaders, Shrink, ".tls overlaps the headers"},
      {"data over the headers, tree kept", dataOverHeaders, keepTree, ".tls overlaps the headers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const QString path = NewTempDir(QStringLiteral("hostile")) + QStringLiteral("app.exe");
    WriteFileBytes(path, c.File);
    const QString error = CommitError(path, c.Edit);
    EXPECT_TRUE(error.contains(QLatin1String(c.Error))) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(path), c.File);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }
}

TEST(PeResourceSectionTest, ExecutablesWithoutResourcesOrNotPeAreRefused) {
  const std::pair<const char*, QByteArray> cases[] = {
      {"no resources", ReadFileBytes(Fixture(QStringLiteral("bare-pe32plus.exe")))},
      {"not an executable", QByteArray("hello world, this is plain text")},
      {"empty", QByteArray()},
  };
  for (const auto& [what, file] : cases) {
    QByteArray section;
    quint32 base = 0;
    QString error;
    EXPECT_FALSE(TPeResourceSection().Read(file, section, base, error)) << what;
    EXPECT_FALSE(error.isEmpty()) << what;
    QByteArray result;
    EXPECT_FALSE(TPeResourceSection().Replace(file, QByteArray(16, '\0'), result, error)) << what;
  }
}

// Random corruption of the headers: reading and replacing succeed or fail, never crash.
TEST(PeResourceSectionTest, SurvivesCorruptedHeaders) {
  const QByteArray original = ReadFileBytes(Fixture(QStringLiteral("stub-pe32.exe")));
  const TPeHeaders headers = HeadersOf(original);
  const qsizetype headerEnd = qsizetype(headers.Sections.back().HeaderOffset + 40);
  std::mt19937 random(1216);
  for (int round = 0; round < 2000; ++round) {
    QByteArray file = original;
    for (int f = 0; f < 1 + int(random() % 4); ++f) {
      const qsizetype at = qsizetype(headers.PeHeaderOffset) +
                           qsizetype(random() % quint32(headerEnd - headers.PeHeaderOffset));
      file[at] = char(random() & 0xFF);
    }
    if (round % 9 == 0) file.truncate(qsizetype(random() % quint32(file.size())));
    QByteArray section;
    quint32 base = 0;
    QString error;
    if (!TPeResourceSection().Read(file, section, base, error)) continue;
    TResourceTree tree;
    if (!tree.Parse(section, base, error)) continue;
    tree.Set(TResourceKey::FromId(10), TResourceKey::FromId(1), 0, QByteArray(5000, 'q'));
    if (!tree.Serialize(base, section, error)) continue;
    QByteArray result;
    TPeResourceSection().Replace(file, section, result, error);
  }
}

}  // namespace
