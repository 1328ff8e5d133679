#include "shared/ExeUtils.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dialogs/MessageDialogs.h"
#include "platform/executable/ExecutableImage.h"
#include "platform/resources/ResourceModule.h"
#include "platform/resources/ResourceSection.h"
#include "platform/resources/ResourceUpdate.h"
#include "platform/resources/VersionInfo.h"
#include "shared/ExeIconError.h"
#include "shared/StreamError.h"

namespace Lumetra::Shared {

namespace {

const QString RunningProgramPath = QStringLiteral("/proc/self/exe");

void OpenOrRaise(QFile& File, QIODevice::OpenMode Mode) {
  if (!File.open(Mode | QIODevice::Unbuffered))
    throw TStreamError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(File.fileName(), File.errorString()),
        File.fileName());
}

void SeekOrRaise(QIODevice& Device, const QString& Name, qint64 Position) {
  if (!Device.seek(Position))
    throw TStreamError(
        QStringLiteral("Cannot seek in file \"%1\". %2").arg(Name, Device.errorString()), Name);
}

using Platform::TResourceKey;
using Platform::ResourceType::GroupIcon;
using Platform::ResourceType::Icon;
using Platform::ResourceType::Version;

// Copies `Value` into the text slot of `Bytes` bytes at `Offset` of `Block`, the bytes the version
// query checked: the slot is zero-filled, then at most one character less than it holds is
// copied, never half a surrogate pair. The slot is sized by its bytes, not by the length the
// query reports: a string node whose type marks its value as binary states that length in
// bytes, and filling it as characters would write past the value (and past the block).
void FillSlot(QByteArray& Block, qsizetype Offset, quint32 Bytes, const QString& Value) {
  const qsizetype length = qsizetype(Bytes / 2);  // characters the slot holds
  if (length == 0) return;
  char* slot = Block.data() + Offset;
  std::fill(slot, slot + qsizetype(Bytes), '\0');
  qsizetype count = std::min<qsizetype>(Value.size(), length - 1);
  if (count > 0 && count < Value.size() && Value[count - 1].isHighSurrogate() &&
      Value[count].isLowSurrogate())
    --count;
  for (qsizetype i = 0; i < count; ++i) qToLittleEndian<quint16>(Value[i].unicode(), slot + 2 * i);
}

QString Hex4(quint16 Value) {
  return QStringLiteral("%1").arg(Value, 4, 16, QLatin1Char('0')).toUpper();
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
      throw TStreamError(
          QStringLiteral("Cannot read file \"%1\". %2").arg(SourceName, Source.errorString()),
          SourceName);
    if (got == 0) break;  // the file became shorter under the copy
    if (Target.write(buffer.data(), got) != got)
      throw TStreamError(
          QStringLiteral("Cannot write file \"%1\". %2").arg(TargetName, Target.errorString()),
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

bool TExeUtils::ExeHasAttachedStub() { return FindAttachedArchive().has_value(); }

std::optional<TExeUtils::TAttachedArchive> TExeUtils::FindAttachedArchive() {
  const qint64 end = GetExeImageEnd();
  // Headers that cannot be read, or that claim more than the file holds, leave nothing to copy.
  const qint64 length = end < 0 ? 0 : GetExeFileSize() - end;
  if (length <= 0) return std::nullopt;
  return TAttachedArchive{end, length};
}

TExeUtils::TAttachedArchive TExeUtils::FindAttachedArchiveOrExit() {
  if (const std::optional<TAttachedArchive> archive = FindAttachedArchive()) return *archive;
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

QByteArray TExeUtils::MapZipFromExe() {
  FMappedExe.reset();
  const std::optional<TAttachedArchive> archive = FindAttachedArchive();
  if (!archive || archive->Length > std::numeric_limits<qsizetype>::max()) return {};
  auto exe = std::make_shared<QFile>(ExePath());
  if (!exe->open(QIODevice::ReadOnly)) return {};
  uchar* bytes = exe->map(archive->Start, archive->Length);
  if (!bytes) return {};
  FMappedExe = std::move(exe);
  return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(archive->Length));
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

bool TExeUtils::UpdateExeInfo(const QString& ExePath, const QString& CompanyName,
                              const QString& FileDescription, const QString& FileVersion,
                              const QString& InternalName, const QString& LegalCopyright,
                              const QString& LegalTrademarks, const QString& OriginalFileName,
                              const QString& ProgramID, const QString& ProductName,
                              const QString& ProductVersion, const QString& Comments) {
  if (!QFileInfo(ExePath).isFile()) return false;
  const std::unique_ptr<Platform::IResourceSection> section = Platform::ResourceSectionOf(ExePath);
  if (!section) return false;
  if (Platform::TVersionInfo::GetFileVersionInfoSize(ExePath, *section) == 0) return false;
  QByteArray buffer;
  if (!Platform::TVersionInfo::GetFileVersionInfo(ExePath, *section, buffer)) return false;

  const std::pair<const char*, const QString&> values[] = {{"CompanyName", CompanyName},
                                                           {"FileDescription", FileDescription},
                                                           {"FileVersion", FileVersion},
                                                           {"InternalName", InternalName},
                                                           {"LegalCopyright", LegalCopyright},
                                                           {"LegalTrademarks", LegalTrademarks},
                                                           {"OriginalFileName", OriginalFileName},
                                                           {"ProgramID", ProgramID},
                                                           {"ProductName", ProductName},
                                                           {"ProductVersion", ProductVersion},
                                                           {"Comments", Comments}};
  qsizetype translations = 0;
  quint32 translationsLength = 0;
  if (Platform::TVersionInfo::VerQueryValue(buffer, QStringLiteral("\\VarFileInfo\\Translation"),
                                            translations, translationsLength)) {
    for (quint32 i = 0; i < translationsLength / 4; ++i) {
      const char* entry = buffer.constData() + translations + 4 * qsizetype(i);
      const QString table = QStringLiteral("\\StringFileInfo\\") +
                            Hex4(qFromLittleEndian<quint16>(entry)) +
                            Hex4(qFromLittleEndian<quint16>(entry + 2)) + QStringLiteral("\\");
      for (const auto& [key, value] : values) {
        qsizetype offset = 0;
        quint32 length = 0;
        quint32 bytes = 0;
        if (Platform::TVersionInfo::VerQueryValue(buffer, table + QLatin1String(key), offset,
                                                  length, &bytes))
          FillSlot(buffer, offset, bytes, value);
      }
    }
  }

  Platform::TResourceUpdate update;
  QString error;
  if (!update.Begin(ExePath, *section, false, error)) return false;
  const bool written = update.Update(TResourceKey::FromId(Version), TResourceKey::FromId(1),
                                     Platform::TResourceTree::NeutralLanguage, &buffer);
  return update.End(!written, error) && written;
}

bool TExeUtils::IsValidIconData(const char* Data, qint64 Size) {
  if (!Data || Size < 6) return false;
  if (Data[0] == 'M' && Data[1] == 'Z') return false;
  const quint16 count = qFromLittleEndian<quint16>(Data + 4);
  if (Size < 6 + 16 * qint64(count)) return false;
  // Each image is copied into its own resource, so entries that all name the same large range
  // would multiply the file (a 96 KiB file with thousands of entries would write gigabytes).
  // The images of a sound icon file lie side by side in it: together they are never larger
  // than the file, and a file whose images add up to more is refused.
  qint64 total = 0;
  for (quint16 i = 0; i < count; ++i) {
    const char* entry = Data + 6 + 16 * qsizetype(i);
    const quint32 bytes = qFromLittleEndian<quint32>(entry + 8);
    const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
    const quint32 end = offset + bytes;  // 32-bit sum, as the format's fields
    if (end < offset || end > Size) return false;
    total += bytes;
    if (total > Size) return false;
  }
  return true;
}

bool TExeUtils::GetResourceLanguage(const Platform::TResourceModule& Module,
                                    const TResourceKey& Type, const TResourceKey& Name,
                                    quint16& Language) {
  std::vector<quint16> languages;
  if (!Module.EnumResourceLanguages(Type, Name, languages)) return false;
  Language = languages.empty() ? 0 : languages.front();
  return true;
}

void TExeUtils::ChangeExeIcon(const QString& ExePath, const QString& IcoPath) {
  // The system check of the original has no meaning here: this system always qualifies.
  QByteArray icon;
  {
    QFile file(IcoPath);
    OpenOrRaise(file, QIODevice::ReadOnly);
    if (file.size() > MaxIconFileSize)
      throw TExeIconError(QString::fromLatin1(ExeIconMessage::TooLarge));
    icon = file.read(MaxIconFileSize + 1);
    if (file.error() != QFileDevice::NoError)
      throw TStreamError(
          QStringLiteral("Cannot read file \"%1\". %2").arg(IcoPath, file.errorString()), IcoPath);
    if (icon.size() > MaxIconFileSize)
      throw TExeIconError(QString::fromLatin1(ExeIconMessage::TooLarge));
  }
  if (!IsValidIconData(icon.constData(), icon.size()))
    throw TExeIconError(QString::fromLatin1(ExeIconMessage::Invalid));

  const std::unique_ptr<Platform::IResourceSection> section = Platform::ResourceSectionOf(ExePath);
  Platform::TResourceUpdate update;
  QString error;
  if (!section || !update.Begin(ExePath, *section, false, error))
    throw TExeIconError(QString::fromLatin1(ExeIconMessage::BeginUpdateFailed));
  // From here on a failure discards the pending update.
  auto fail = [&](const char* Message) {
    QString ignored;
    update.End(true, ignored);
    throw TExeIconError(QString::fromLatin1(Message));
  };

  Platform::TResourceModule module;
  if (!module.Load(ExePath, *section, error)) fail(ExeIconMessage::LoadLibraryFailed);
  const TResourceKey groupType = TResourceKey::FromId(GroupIcon);
  const TResourceKey iconType = TResourceKey::FromId(Icon);
  const TResourceKey mainIcon = TResourceKey::FromName(QStringLiteral("MAINICON"));
  Platform::TResourceHandle found;
  if (!module.FindResource(groupType, mainIcon, found)) fail(ExeIconMessage::FindResourceFailed);
  const QByteArray* loaded = module.LoadResource(found);
  if (!loaded) fail(ExeIconMessage::LoadResourceFailed);
  const QByteArray oldGroup = *loaded;
  if (oldGroup.constData() == nullptr) fail(ExeIconMessage::LockResourceFailed);

  quint16 language = 0;
  if (!GetResourceLanguage(module, groupType, mainIcon, language))
    fail(ExeIconMessage::GroupLanguageFailed);
  if (!update.Update(groupType, mainIcon, language, nullptr))
    fail(ExeIconMessage::DeleteGroupFailed);

  // The previous group's entries: only those that lie inside it.
  const qsizetype oldCount =
      oldGroup.size() < 6
          ? 0
          : std::min<qsizetype>(qFromLittleEndian<quint16>(oldGroup.constData() + 4),
                                (oldGroup.size() - 6) / 14);
  for (qsizetype i = 0; i < oldCount; ++i) {
    const TResourceKey id =
        TResourceKey::FromId(qFromLittleEndian<quint16>(oldGroup.constData() + 6 + 14 * i + 12));
    if (!GetResourceLanguage(module, iconType, id, language))
      fail(ExeIconMessage::IconLanguageFailed);
    if (!update.Update(iconType, id, language, nullptr)) fail(ExeIconMessage::DeleteIconFailed);
  }

  const quint16 count = qFromLittleEndian<quint16>(icon.constData() + 4);
  QByteArray group(6 + 14 * qsizetype(count), '\0');
  // Reserved and type come from the previous group.
  std::copy_n(oldGroup.constData(), std::min<qsizetype>(4, oldGroup.size()), group.data());
  qToLittleEndian<quint16>(count, group.data() + 4);
  for (quint16 i = 0; i < count; ++i) {
    const char* entry = icon.constData() + 6 + 16 * qsizetype(i);
    const quint32 bytes = qFromLittleEndian<quint32>(entry + 8);
    const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
    const quint32 id = quint32(FirstIconId) + i;
    std::copy_n(entry, 12, group.data() + 6 + 14 * qsizetype(i));
    qToLittleEndian<quint16>(static_cast<quint16>(id), group.data() + 18 + 14 * qsizetype(i));
    const QByteArray image = icon.mid(offset, bytes);
    // Ids are 16-bit: a file with more images than ids above 100 cannot be written.
    if (id > 0xFFFF || !update.Update(iconType, TResourceKey::FromId(static_cast<quint16>(id)),
                                      IconLanguage, &image))
      fail(ExeIconMessage::WriteIconFailed);
  }
  if (!update.Update(groupType, mainIcon, IconLanguage, &group))
    fail(ExeIconMessage::WriteGroupFailed);
  if (!update.End(false, error))
    throw TExeIconError(QString::fromLatin1(ExeIconMessage::EndUpdateFailed));
}

}  // namespace Lumetra::Shared
