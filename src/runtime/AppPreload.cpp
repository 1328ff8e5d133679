#include "runtime/AppPreload.h"

#include <QFileInfo>

#include "browser/AppArchive.h"
#include "shared/Calculations.h"
#include "shared/ExeUtils.h"
#include "shared/StrUtils.h"

namespace Lumetra::Runtime {

namespace {

std::optional<QByteArray> ReadLoader(const QString& ProgramPath, const QString& EntryName) {
  Shared::TExeUtils exe;
  exe.SetExePath(ProgramPath);
  const QByteArray archiveBytes = exe.MapZipFromExe();
  if (archiveBytes.isEmpty()) return std::nullopt;
  Browser::TAppArchive archive;
  if (archive.Open(archiveBytes, Shared::GetArchivePassword()) !=
      Browser::TAppArchiveResult::Success)
    return std::nullopt;
  QByteArray loader;
  if (archive.Extract(EntryName, loader) != Browser::TAppArchiveResult::Success)
    return std::nullopt;
  return loader;
}

// The file a program path names (empty: the running program's own), links resolved; empty
// when there is none.
QString FileOf(const QString& ProgramPath) {
  Shared::TExeUtils exe;
  exe.SetExePath(ProgramPath);
  return QFileInfo(exe.ExePath()).canonicalFilePath();
}

}  // namespace

TAppPreload::TAppPreload(const TRuntimeBuild& Build, const QString& ProgramPath)
    : FProgramPath(FileOf(ProgramPath)), FEntryName(QLatin1String(Build.LoaderEntryName)) {
  FLoader = std::async(std::launch::async, [path = ProgramPath, entry = FEntryName] {
    // The table is made once per process, on its first use: here rather than at the first
    // request of the app's start page.
    Shared::TStrUtils::GetFileMIMEType(QStringLiteral("index.html"));
    return ReadLoader(path, entry);
  });
}

TAppPreload::~TAppPreload() {
  if (FLoader.valid()) FLoader.wait();
}

std::optional<QByteArray> TAppPreload::TakeLoader(const QString& ProgramPath,
                                                  const QString& EntryName) {
  if (!FLoader.valid()) return std::nullopt;
  std::optional<QByteArray> loader = FLoader.get();
  if (FProgramPath.isEmpty() || FileOf(ProgramPath) != FProgramPath || EntryName != FEntryName)
    return std::nullopt;
  return loader;
}

}  // namespace Lumetra::Runtime
