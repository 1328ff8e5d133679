// The archive a compiled app carries after its program image, as the runtime reads it from its
// own file: found after the image end, mapped or copied out, opened with the archive password
// and its entries extracted by name.
//  - Hostile archive bytes: the archive read back is exactly the bytes after the image; every
//    entry asked for (the runtime's own, the app's, names that climb, absolute names) either
//    extracts or gives a failure with nothing in hand; nothing is written but the copy asked
//    for, and the program file and a file beside it stay as they were.
//  - Archives the compiler writes after a program (names from the input, "../x" and absolute
//    names among them): the program's bytes stay, and every entry reads back whole.
//
// Input: one byte of choices (bit 0: a written archive), then for hostile bytes the archive,
// for a written one its entries as name NUL content NUL name NUL content...
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <map>
#include <memory>
#include <utility>

#include "ExecutableSeeds.h"
#include "FuzzSupport.h"
#include "SandboxFiles.h"
#include "browser/AppArchive.h"
#include "shared/AppArchiveLayout.h"
#include "shared/Calculations.h"
#include "shared/CompilerArchive.h"
#include "shared/ExeUtils.h"
#include "shared/StreamError.h"

using namespace Lumetra;

namespace {

using Browser::TAppArchive;
using Browser::TAppArchiveResult;

const QByteArray& Program() {
  static const QByteArray program = Fuzz::PeImage(true, Fuzz::SeedTree(Fuzz::IconFile(1)));
  return program;
}

// Every file below `Folder`, by its path relative to it.
QStringList FilesBelow(const QString& Folder) {
  QStringList files;
  QDirIterator it(Folder,
                  QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(QDir(Folder).relativeFilePath(it.next()));
  files.sort();
  return files;
}

void CheckHostile(const QString& Folder, const QByteArray& Archive) {
  const QString exePath = Folder + QStringLiteral("/program/app.exe");
  const QString beside = Folder + QStringLiteral("/beside.txt");
  QDir().mkpath(Folder + QStringLiteral("/program"));
  const QByteArray file = Program() + Archive;
  Fuzz::WriteFile(exePath, file);
  Fuzz::WriteFile(beside, "beside");

  Shared::TExeUtils utils;
  utils.SetExePath(exePath);
  Fuzz::Check(utils.ExeHasAttachedStub() == !Archive.isEmpty(),
              "bytes after the image were not found as the archive");
  if (Archive.isEmpty()) return;
  const QByteArray mapped = utils.MapZipFromExe();
  Fuzz::Check(mapped == Archive, "the mapped archive is not the bytes after the image");
  QBuffer copy;
  utils.GetZipFromExe(copy);
  Fuzz::Check(copy.data() == Archive, "the copied archive is not the bytes after the image");
  const QString zipPath = Folder + QStringLiteral("/program/app.zip");
  utils.ExtractZipFromExe(zipPath);
  Fuzz::Check(Fuzz::ReadFile(zipPath) == Archive,
              "the extracted archive is not the bytes after the image");

  TAppArchive app;
  if (app.Open(mapped, Shared::GetArchivePassword()) == TAppArchiveResult::Success) {
    const QString names[] = {QLatin1String(Shared::TAppArchiveLayout::SettingsEntry),
                             QLatin1String(Shared::TAppArchiveLayout::PageScriptEntry),
                             QLatin1String(Shared::TAppArchiveLayout::LoaderWin64Entry),
                             QLatin1String(Shared::TAppArchiveLayout::InstallerEntry),
                             QStringLiteral("App/index.html"),
                             QStringLiteral("../x"),
                             QStringLiteral("/etc/x"),
                             QStringLiteral("a"),
                             QStringLiteral("x")};
    for (const QString& name : names) {
      QByteArray content("left over");
      const TAppArchiveResult result = app.Extract(name, content);
      Fuzz::Check(result == TAppArchiveResult::Success || content.isEmpty(),
                  "a failed extraction left content");
      Fuzz::Check(result == TAppArchiveResult::EntryNotFound || app.HasEntry(name),
                  "an entry that is not there was read");
      if (result == TAppArchiveResult::Success) {
        QByteArray again;
        Fuzz::Check(app.Extract(name, again) == TAppArchiveResult::Success && again == content,
                    "an entry reads otherwise the second time");
      }
    }
  }
  Fuzz::Check(Fuzz::ReadFile(exePath) == file && Fuzz::ReadFile(beside) == "beside",
              "reading the archive changed a file");
  Fuzz::Check(
      FilesBelow(Folder) ==
          QStringList({QStringLiteral("beside.txt"), QStringLiteral("program"),
                       QStringLiteral("program/app.exe"), QStringLiteral("program/app.zip")}),
      "reading the archive wrote a file");
}

QString AsciiFolded(QString Name) {
  for (QChar& c : Name)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return Name;
}

void CheckWritten(const QString& Folder, const QByteArray& Entries) {
  const QString exePath = Folder + QStringLiteral("/app.exe");
  Fuzz::WriteFile(exePath, Program());
  const QList<QByteArray> parts = Entries.split('\0');
  // The entries by their names with ASCII letters folded, as the reader finds them.
  std::map<QString, std::pair<QString, QByteArray>> written;
  std::map<QString, int> spellings;
  {
    Shared::TCompilerArchive archive(exePath, Shared::GetArchivePassword(),
                                     Shared::TCompilerArchive::TTarget::FileEnd);
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
      const QString name = QString::fromUtf8(parts[i]);
      try {
        archive.AddBytes(name, parts[i + 1]);
      } catch (const Shared::TStreamError&) {
        continue;
      }
      written[AsciiFolded(name)] = {name, parts[i + 1]};
      ++spellings[AsciiFolded(name)];
    }
    if (written.empty()) return;
    try {
      archive.Close();
    } catch (const Shared::TStreamError&) {
      Fuzz::Check(Fuzz::ReadFile(exePath) == Program(), "a failed archive changed the program");
      return;
    }
  }
  const QByteArray file = Fuzz::ReadFile(exePath);
  Fuzz::Check(file.startsWith(Program()), "writing the archive changed the program");
  Shared::TExeUtils utils;
  utils.SetExePath(exePath);
  const QByteArray mapped = utils.MapZipFromExe();
  Fuzz::Check(mapped == file.mid(Program().size()),
              "the written archive is not found after the image");
  TAppArchive app;
  Fuzz::Check(app.Open(mapped, Shared::GetArchivePassword()) == TAppArchiveResult::Success,
              "a written archive does not open");
  for (const auto& [folded, entry] : written) {
    const auto& [name, content] = entry;
    if (spellings[folded] > 1) continue;
    QByteArray read;
    Fuzz::Check(app.Extract(name, read) == TAppArchiveResult::Success && read == content,
                "an entry of a written archive does not read back");
  }
  Fuzz::Check(FilesBelow(Folder) == QStringList(QStringLiteral("app.exe")),
              "writing the archive left another file");
}

void WriteSeeds(const QDir& Folder) {
  const std::pair<const char*, const char*> pairs[] = {
      {"kvo.ini", "[settings]"}, {"App/index.html", "<p>hi</p>"}, {"../x", "climbs"},
      {"/etc/x", "absolute"},    {"App/\xc3\xa9.txt", "utf8"},    {"App/INDEX.HTML", "case"}};
  QByteArray entries;
  for (const auto& [name, content] : pairs)
    entries += QByteArray(name) + '\0' + QByteArray(content) + '\0';
  Fuzz::WriteSeed(Folder, QStringLiteral("written"), QByteArray(1, '\1') + entries);
  // The same entries as an archive, as the compiler writes it.
  const QString zip = Folder.filePath(QStringLiteral("archive.zip"));
  {
    Shared::TCompilerArchive archive(zip, Shared::GetArchivePassword());
    const QList<QByteArray> parts = entries.split('\0');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
      archive.AddBytes(QString::fromUtf8(parts[i]), parts[i + 1]);
    archive.Close();
  }
  Fuzz::WriteSeed(Folder, QStringLiteral("archive"), QByteArray(1, '\0') + Fuzz::ReadFile(zip));
  QFile::remove(zip);
  Fuzz::WriteSeed(Folder, QStringLiteral("empty-archive"),
                  QByteArray(1, '\0') + QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 64 * 1024) return 0;
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  const QString folder = Fuzz::FreshFolder();
  if (bytes[0] & 1)
    CheckWritten(folder, bytes.mid(1));
  else
    CheckHostile(folder, bytes.mid(1));
  QDir(folder).removeRecursively();
  return 0;
}
