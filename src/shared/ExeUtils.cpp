#include "shared/ExeUtils.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dialogs/MessageDialogs.h"
#include "platform/executable/ExecutableImage.h"
#include "shared/StreamError.h"

namespace Lumetra::Shared {

namespace {

const QString RunningProgramPath = QStringLiteral("/proc/self/exe");

void OpenOrRaise(QFile& File, QIODevice::OpenMode Mode) {
  if (!File.open(Mode | QIODevice::Unbuffered))
    throw TStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(File.fileName(), File.errorString()),
                       File.fileName());
}

void SeekOrRaise(QIODevice& Device, const QString& Name, qint64 Position) {
  if (!Device.seek(Position))
    throw TStreamError(QStringLiteral("Cannot seek in file \"%1\". %2").arg(Name, Device.errorString()),
                       Name);
}

}  // namespace

QString TExeUtils::ExePath() const { return FExePath.isEmpty() ? RunningProgramPath : FExePath; }

void TExeUtils::SetExePath(const QString& Path) { FExePath = Path; }

void TExeUtils::Copy(QIODevice& Source, const QString& SourceName, QIODevice& Target,
                     const QString& TargetName, qint64 Length) {
  std::vector<char> buffer(static_cast<size_t>(BufferSize));
  if (OnProgressMax) OnProgressMax(this, Length);
  qint64 copied = 0;
  while (copied < Length) {
    const qint64 got = Source.read(buffer.data(), std::min(BufferSize, Length - copied));
    if (got < 0)
      throw TStreamError(QStringLiteral("Cannot read file \"%1\". %2").arg(SourceName, Source.errorString()),
                         SourceName);
    if (got == 0) break;  // the file became shorter under the copy
    if (Target.write(buffer.data(), got) != got)
      throw TStreamError(QStringLiteral("Cannot write file \"%1\". %2").arg(TargetName, Target.errorString()),
                         TargetName);
    copied += got;
    if (OnProgressPos) OnProgressPos(this, copied);
  }
}

void TExeUtils::AppendZipToExe(const QString& ZipPath, const QString& ExePath) {
  QFile zip(ZipPath);
  OpenOrRaise(zip, QIODevice::ReadOnly);
  // Append mode: every write lands at the executable's end; nothing is truncated.
  QFile exe(ExePath);
  OpenOrRaise(exe, QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly);
  Copy(zip, ZipPath, exe, ExePath, std::max<qint64>(0, GetFileSize(ZipPath)));
}

bool TExeUtils::ExeHasAttachedStub() {
  const qint64 end = GetExeImageEnd();
  return end >= 0 && GetExeFileSize() - end > 0;
}

TExeUtils::TAttachedArchive TExeUtils::FindAttachedArchiveOrExit() {
  const qint64 end = GetExeImageEnd();
  // Headers that cannot be read, or that claim more than the file holds, leave nothing to copy.
  const qint64 length = end < 0 ? 0 : GetExeFileSize() - end;
  if (length > 0) return {end, length};
  Platform::MessageDialogs().ShowMessage(QStringLiteral("This is not a valid Windows application"),
                                         QStringLiteral("Error"), Platform::TMessageKind::Error,
                                         Platform::TMessageButton::Ok);
  std::fflush(nullptr);
  std::_Exit(0);
}

void TExeUtils::CopyAttachedArchive(const TAttachedArchive& Archive, QIODevice& Target,
                                    const QString& TargetName) {
  QFile exe(ExePath());
  OpenOrRaise(exe, QIODevice::ReadOnly);
  SeekOrRaise(exe, exe.fileName(), Archive.Start);
  Copy(exe, exe.fileName(), Target, TargetName, Archive.Length);
}

void TExeUtils::GetZipFromExe(QBuffer& MemoryStream) {
  const TAttachedArchive archive = FindAttachedArchiveOrExit();
  const QString name = QStringLiteral("memory stream");
  if (!MemoryStream.isOpen() && !MemoryStream.open(QIODevice::ReadWrite))
    throw TStreamError(QStringLiteral("Cannot open the memory stream."), QString());
  SeekOrRaise(MemoryStream, name, 0);
  CopyAttachedArchive(archive, MemoryStream, name);
}

void TExeUtils::ExtractZipFromExe(const QString& ZipPath) {
  const TAttachedArchive archive = FindAttachedArchiveOrExit();
  QFile zip(ZipPath);
  OpenOrRaise(zip, QIODevice::WriteOnly | QIODevice::Truncate);
  CopyAttachedArchive(archive, zip, ZipPath);
}

qint64 TExeUtils::GetExeFileSize() { return GetFileSize(ExePath()); }

qint64 TExeUtils::GetFileSize(const QString& Path) {
  if (Path.isEmpty()) return -1;
  const QFileInfo info(Path);
  if (!info.exists()) return -1;
  return info.isDir() ? 0 : info.size();
}

qint64 TExeUtils::GetExeImageEnd() {
  const Platform::TImageEnd image = Platform::TExecutableImage::ReadImageEnd(ExePath());
  return image.Ok ? image.ImageEnd : -1;
}

}  // namespace Lumetra::Shared
