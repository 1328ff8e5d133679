// The icon a user picks, written into a compiled app's program: an icon file from the input
// replaces the "MAINICON" group of a small PE or ELF program. A refused icon leaves the program
// byte for byte as it was. A written one reads back: the group lists the file's images in its
// order with their sizes and colours, each image is exactly the file's bytes for it, the old
// images are gone, and the bytes after the image (the app's archive) are kept.
//
// Input: one byte of choices (bit 0: an ELF program), then the icon file.
#include <QDir>
#include <QFile>
#include <QtEndian>

#include "ExecutableSeeds.h"
#include "FuzzSupport.h"
#include "SandboxFiles.h"
#include "platform/resources/ResourceModule.h"
#include "platform/resources/ResourceSection.h"
#include "shared/ExeIconError.h"
#include "shared/ExeUtils.h"
#include "shared/StreamError.h"

using namespace Lumetra;

namespace {

using Platform::TResourceKey;

const QByteArray Attached("PK\x05\x06" + QByteArray(18, '\0'));

void CheckWritten(const QString& Path, const QByteArray& Icon, const QByteArray& Before) {
  const QByteArray after = Fuzz::ReadFile(Path);
  Fuzz::Check(after.endsWith(Attached), "the bytes after the image were lost");
  quint64 oldEnd = 0, newEnd = 0;
  QString error;
  Fuzz::Check(Platform::ImageEndOf(Before, oldEnd, error) &&
                  Platform::ImageEndOf(after, newEnd, error) &&
                  after.mid(qsizetype(newEnd)) == Before.mid(qsizetype(oldEnd)),
              "the bytes after the image changed");
  const auto section = Platform::ResourceSectionFor(after);
  Platform::TResourceModule module;
  Fuzz::Check(section && module.Load(Path, *section, error), "the program's resources do not read");
  Platform::TResourceHandle group;
  Fuzz::Check(module.FindResource(TResourceKey::FromId(Platform::ResourceType::GroupIcon),
                                  TResourceKey::FromName(QStringLiteral("MAINICON")), group),
              "the program has no icon group");
  const QByteArray* listed = module.LoadResource(group);
  const quint16 count = qFromLittleEndian<quint16>(Icon.constData() + 4);
  Fuzz::Check(listed && listed->size() == 6 + 14 * qsizetype(count) &&
                  qFromLittleEndian<quint16>(listed->constData() + 4) == count,
              "the icon group does not list the file's images");
  const auto icons = TResourceKey::FromId(Platform::ResourceType::Icon);
  for (quint16 i = 0; i < count; ++i) {
    const char* entry = Icon.constData() + 6 + 16 * qsizetype(i);
    const char* listing = listed->constData() + 6 + 14 * qsizetype(i);
    Fuzz::Check(QByteArray(entry, 12) == QByteArray(listing, 12),
                "the group lists an image otherwise than the file");
    Platform::TResourceHandle image;
    const quint16 id = qFromLittleEndian<quint16>(listing + 12);
    Fuzz::Check(module.FindResource(icons, TResourceKey::FromId(id), image),
                "an image the group lists is missing");
    const QByteArray* bytes = module.LoadResource(image);
    Fuzz::Check(bytes && *bytes == Icon.mid(qFromLittleEndian<quint32>(entry + 12),
                                            qFromLittleEndian<quint32>(entry + 8)),
                "an image is not the file's bytes for it");
  }
  for (const quint16 old : {1, 2})
    Fuzz::Check(module.Tree().Languages(icons, TResourceKey::FromId(old)).empty(),
                "an image of the old icon is left");
}

void WriteSeeds(const QDir& Folder) {
  Fuzz::WriteSeed(Folder, QStringLiteral("pe-three"), QByteArray(1, '\0') + Fuzz::IconFile(3));
  Fuzz::WriteSeed(Folder, QStringLiteral("elf-one"), QByteArray(1, '\1') + Fuzz::IconFile(1));
  QByteArray png = Fuzz::IconFile(1);
  png.replace(22, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));  // an image stored as PNG
  Fuzz::WriteSeed(Folder, QStringLiteral("pe-png"), QByteArray(1, '\0') + png);
  Fuzz::WriteSeed(Folder, QStringLiteral("elf-none"), QByteArray(1, '\1') + Fuzz::IconFile(0));
  // Two entries naming the same image: together larger than the file.
  QByteArray shared = Fuzz::IconFile(2);
  shared.replace(6 + 8, 8, shared.mid(6 + 16 + 8, 8));
  Fuzz::WriteSeed(Folder, QStringLiteral("pe-shared"), QByteArray(1, '\0') + shared);
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 64 * 1024) return 0;
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  const QByteArray icon = bytes.mid(1);
  const Platform::TResourceTree tree = Fuzz::SeedTree(Fuzz::IconFile(2));
  const QByteArray program = (bytes[0] & 1) ? Fuzz::ElfImage(true, false, tree, Attached)
                                            : Fuzz::PeImage(true, tree, Attached);
  const QString folder = Fuzz::FreshFolder();
  const QString exe = folder + QStringLiteral("/app.exe");
  const QString ico = folder + QStringLiteral("/picked.ico");
  Fuzz::WriteFile(exe, program);
  Fuzz::WriteFile(ico, icon);
  bool changed = true;
  try {
    Shared::TExeUtils().ChangeExeIcon(exe, ico);
  } catch (const Shared::TExeIconError&) {
    changed = false;
  } catch (const Shared::TStreamError&) {
    changed = false;
  }
  if (changed)
    CheckWritten(exe, icon, program);
  else
    Fuzz::Check(Fuzz::ReadFile(exe) == program, "a refused icon changed the program");
  Fuzz::Check(Fuzz::ReadFile(ico) == icon, "the picked icon file changed");
  QDir(folder).removeRecursively();
  return 0;
}
