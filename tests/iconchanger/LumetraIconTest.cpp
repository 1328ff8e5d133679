// The icon changer program, run as the compiler runs it, on copies of the real stubs.
#include <gtest/gtest.h>

#include <QProcess>
#include <QtEndian>

#include "StubPaths.h"
#include "platform/resources/ResourceFixtures.h"
#include "platform/resources/ResourceKey.h"
#include "platform/resources/ResourceSection.h"
#include "platform/resources/ResourceTree.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using namespace Lumetra::Tests;
using namespace Lumetra::Tests::Resources;

namespace {

// Fails the test unless the run reports Finished, but still returns the run so callers can check
// the exit code and output.
TProgramRun RunIconChanger(const QStringList& Arguments) {
  const TProgramRun run = RunProgram(QStringLiteral(LUMETRA_ICON_CHANGER_PATH), Arguments);
  EXPECT_TRUE(run.Finished);
  return run;
}

// Each copy goes to a fresh temporary folder with the source's permissions kept, so the ELF stub
// copy can still be started later, and the stubs themselves are never edited.
QString CopyOf(const QString& Path, const QString& Name) {
  const QString copy = NewTempDir(QStringLiteral("icon")) + Name;
  WriteFileBytes(copy, ReadFileBytes(Path));
  QFile::setPermissions(copy, QFile(Path).permissions());
  return copy;
}

QString WriteIcon(const QByteArray& Bytes) {
  const QString path = NewTempDir(QStringLiteral("ico")) + QStringLiteral("app.ico");
  WriteFileBytes(path, Bytes);
  return path;
}

// Three images sized 16, 32 and 48. After a successful edit, the main group is expected to name
// them as ids 100, 101 and 102.
QByteArray ThreeImageIcon() {
  return MakeIconFile({{16, 16, MakeDibImage(16, 0xFF2060A0)},
                       {32, 32, MakeDibImage(32, 0xFF20A060)},
                       {48, 48, MakeDibImage(48, 0xFFA06020)}});
}

// The resource tree of an executable, read with our own parser.
TResourceTree TreeOf(const QString& Path) {
  // The handler is chosen from the file's bytes, and the tests use it on both PE and ELF stubs. A
  // failure to read or parse is reported with its error, and the tree is still returned, possibly
  // empty.
  const QByteArray file = ReadFileBytes(Path);
  const std::unique_ptr<IResourceSection> handler = ResourceSectionFor(file);
  TResourceTree tree;
  QByteArray section;
  quint32 base = 0;
  QString error;
  EXPECT_TRUE(handler && handler->Read(file, section, base, error)) << error.toStdString();
  EXPECT_TRUE(tree.Parse(section, base, error)) << error.toStdString();
  return tree;
}

// The image ids the main icon group names.
std::vector<quint16> MainIconIds(const TResourceTree& Tree) {
  // Looks up the group icon named MAINICON in language 1033 and returns an empty list when there
  // is no such group.
  const TResourceData* group = Tree.Find(TResourceKey::FromId(ResourceType::GroupIcon),
                                         TResourceKey::FromName(QStringLiteral("MAINICON")), 1033);
  std::vector<quint16> ids;
  if (!group) return ids;
  const QByteArray& bytes = group->Data;
  // A group icon has a 6-byte header with the count at offset 4, then 14-byte entries whose last
  // two bytes are the image id. For 3 images the data is 48 bytes and the ids sit at offsets 18,
  // 32 and 46 (18 + 14 * i).
  const int count = qFromLittleEndian<quint16>(bytes.constData() + 4);
  EXPECT_EQ(bytes.size(), 6 + 14 * count);
  for (int i = 0; i < count; ++i)
    ids.push_back(qFromLittleEndian<quint16>(bytes.constData() + 18 + 14 * i));
  return ids;
}

}  // namespace

// Without two existing files nothing is done and the answer is 0.
TEST(LumetraIcon, MissingArgumentsOrFilesDoNothing) {
  // Each argument list lacks an argument or names a file that does not exist. Every run must
  // answer 0 with no output, and the executable's hash is compared once after all four runs.
  const QString exe = CopyOf(QStringLiteral(LUMETRA_PE64_TEST_STUB_PATH), QStringLiteral("a.exe"));
  const QString icon = WriteIcon(ThreeImageIcon());
  const QByteArray before = Sha256Of(exe);
  const QString missing = TestRoot() + QStringLiteral("/missing.ico");
  for (const QStringList& arguments :
       {QStringList{}, QStringList{exe}, QStringList{exe, missing},
        QStringList{TestRoot() + QStringLiteral("/missing.exe"), icon}}) {
    SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
    const TProgramRun run = RunIconChanger(arguments);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Out.isEmpty() && run.Err.isEmpty());
  }
  EXPECT_EQ(Sha256Of(exe), before);
}

// A refused icon answers 1, prints nothing and leaves the executable byte-identical.
TEST(LumetraIcon, RefusedIconsAnswerOneAndChangeNothing) {
  QByteArray tooLarge = ThreeImageIcon();
  // Pads the three-image icon with zero bytes to exactly 1048577 bytes.
  tooLarge.append(QByteArray(1048577 - tooLarge.size(), '\0'));
  // 400 entries that each name the whole file: images larger together than the file.
  const QByteArray sharedImages = IconWithSharedImage(6 + 16 * 400, 400, 0, 6 + 16 * 400);
  // The cases reject the icon on both the PE and the ELF stub, and reject executables that have no
  // icon group or no resources at all.
  const struct {
    const char* Case;
    QString Exe;
    QByteArray Icon;
  } cases[] = {
      {"too large", QStringLiteral(LUMETRA_PE64_TEST_STUB_PATH), tooLarge},
      {"invalid", QStringLiteral(LUMETRA_PE64_TEST_STUB_PATH), QByteArray("MZ\x90\x00\x03\x00", 6)},
      {"invalid on the ELF stub", QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH),
       QByteArray(5, '\1')},
      {"images larger than the file", QStringLiteral(LUMETRA_PE64_TEST_STUB_PATH), sharedImages},
      {"images larger than the file, ELF stub", QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH),
       sharedImages},
      {"no icon group", Fixture(QStringLiteral("noicon-pe32plus.exe")), ThreeImageIcon()},
      {"no resources", Fixture(QStringLiteral("bare-pe32plus.exe")), ThreeImageIcon()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    // A fresh copy for each case, so each hash comparison covers only that case's run.
    const QString exe = CopyOf(c.Exe, QStringLiteral("app.exe"));
    const QByteArray before = Sha256Of(exe);
    const TProgramRun run = RunIconChanger({exe, WriteIcon(c.Icon)});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Out.isEmpty() && run.Err.isEmpty());
    EXPECT_EQ(Sha256Of(exe), before);
  }
}

// A valid icon replaces the nine images of a PE stub: wrestool, which we did not write, sees
// the new group and images 100 to 102 and no image 1 to 9.
TEST(LumetraIcon, ReplacesTheMainIconOfPeStubs) {
  for (const char* stub : {LUMETRA_PE64_TEST_STUB_PATH, LUMETRA_PE32_TEST_STUB_PATH}) {
    SCOPED_TRACE(stub);
    const QString exe = CopyOf(QString::fromLatin1(stub), QStringLiteral("app.exe"));
    const TProgramRun run = RunIconChanger({exe, WriteIcon(ThreeImageIcon())});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Out.isEmpty() && run.Err.isEmpty());
    // Our own parser checks the ids first; wrestool then checks the same file independently.
    EXPECT_EQ(MainIconIds(TreeOf(exe)), (std::vector<quint16>{100, 101, 102}));
    const TToolRun list = RunTool(QStringLiteral(LUMETRA_WRESTOOL), {QStringLiteral("-l"), exe});
    EXPECT_EQ(list.ExitCode, 0);
    EXPECT_TRUE(list.Out.contains(QStringLiteral("--type=14 --name='MAINICON' --language=1033")))
        << list.Out.toStdString();
    // The trailing space in the pattern keeps id 1 from matching the new "--name=100".
    for (int id = 1; id <= 9; ++id)
      EXPECT_FALSE(list.Out.contains(QStringLiteral("--type=3 --name=%1 ").arg(id)))
          << list.Out.toStdString();
    for (int id = 100; id <= 102; ++id)
      EXPECT_TRUE(list.Out.contains(QStringLiteral("--type=3 --name=%1 ").arg(id)))
          << list.Out.toStdString();
    ObjdumpPrivate(exe);  // no warnings after the edit
  }
}

// On the Linux stub the icon lands in its resource section and the program still runs.
TEST(LumetraIcon, ReplacesTheMainIconOfTheElfStub) {
  // The ELF stub is copied under a Windows-looking name and is still expected to run after the
  // edit.
  const QString exe =
      CopyOf(QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH), QStringLiteral("app_Win64.exe"));
  EXPECT_EQ(RunIconChanger({exe, WriteIcon(ThreeImageIcon())}).ExitCode, 0);
  const TResourceTree tree = TreeOf(exe);
  EXPECT_EQ(MainIconIds(tree), (std::vector<quint16>{100, 101, 102}));
  // The old image ids 1 to 9 must be gone from the tree, not just dropped from the group.
  for (quint16 id = 1; id <= 9; ++id)
    EXPECT_FALSE(tree.Contains(TResourceKey::FromId(ResourceType::Icon), TResourceKey::FromId(id)));
  QProcess stub;
  // Runs the edited stub itself, which needs the permissions kept by CopyOf. It must end normally
  // with exit code 0 within ReadyTimeoutMs.
  stub.start(exe, {});
  ASSERT_TRUE(stub.waitForFinished(ReadyTimeoutMs));
  EXPECT_EQ(stub.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(stub.exitCode(), 0);
}
