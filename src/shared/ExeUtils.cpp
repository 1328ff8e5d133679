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

// --- Replacing the main icon, step by step ---

const TResourceKey MainIconName = TResourceKey::FromName(QStringLiteral("MAINICON"));

[[noreturn]] void RaiseIconError(const char* Message) {
  throw TExeIconError(QString::fromLatin1(Message));
}

// Ends the pending update without writing it and raises the step's message.
[[noreturn]] void DiscardIconUpdate(Platform::TResourceUpdate& Update, const char* Message) {
  QString ignored;
  Update.End(true, ignored);
  RaiseIconError(Message);
}

// The bytes of the icon file `IcoPath`, at most TExeUtils::MaxIconFileSize of them, checked to
// be a sound icon file.
QByteArray ReadIconFile(const QString& IcoPath) {
  QFile file(IcoPath);
  OpenOrRaise(file, QIODevice::ReadOnly);
  if (file.size() > TExeUtils::MaxIconFileSize) RaiseIconError(ExeIconMessage::TooLarge);
  const QByteArray icon = file.read(TExeUtils::MaxIconFileSize + 1);
  if (file.error() != QFileDevice::NoError)
    throw TStreamError(
        QStringLiteral("Cannot read file \"%1\". %2").arg(IcoPath, file.errorString()), IcoPath);
  if (icon.size() > TExeUtils::MaxIconFileSize) RaiseIconError(ExeIconMessage::TooLarge);
  if (!TExeUtils::IsValidIconData(icon.constData(), icon.size()))
    RaiseIconError(ExeIconMessage::Invalid);
  return icon;
}

// The executable's "MAINICON" group as `Module` holds it.
QByteArray MainIconGroup(const Platform::TResourceModule& Module,
                         Platform::TResourceUpdate& Update) {
  Platform::TResourceHandle found;
  if (!Module.FindResource(TResourceKey::FromId(GroupIcon), MainIconName, found))
    DiscardIconUpdate(Update, ExeIconMessage::FindResourceFailed);
  const QByteArray* loaded = Module.LoadResource(found);
  if (!loaded) DiscardIconUpdate(Update, ExeIconMessage::LoadResourceFailed);
  if (loaded->constData() == nullptr) DiscardIconUpdate(Update, ExeIconMessage::LockResourceFailed);
  return *loaded;
}

// Removes the group `OldGroup` and the images it lists (only the entries that lie inside it).
void RemoveIconGroup(const Platform::TResourceModule& Module, const QByteArray& OldGroup,
                     Platform::TResourceUpdate& Update) {
  const TResourceKey groupType = TResourceKey::FromId(GroupIcon);
  const TResourceKey iconType = TResourceKey::FromId(Icon);
  quint16 language = 0;
  if (!TExeUtils::GetResourceLanguage(Module, groupType, MainIconName, language))
    DiscardIconUpdate(Update, ExeIconMessage::GroupLanguageFailed);
  if (!Update.Update(groupType, MainIconName, language, nullptr))
    DiscardIconUpdate(Update, ExeIconMessage::DeleteGroupFailed);
  const qsizetype count =
      OldGroup.size() < 6
          ? 0
          : std::min<qsizetype>(qFromLittleEndian<quint16>(OldGroup.constData() + 4),
                                (OldGroup.size() - 6) / 14);
  for (qsizetype i = 0; i < count; ++i) {
    const TResourceKey id =
        TResourceKey::FromId(qFromLittleEndian<quint16>(OldGroup.constData() + 6 + 14 * i + 12));
    if (!TExeUtils::GetResourceLanguage(Module, iconType, id, language))
      DiscardIconUpdate(Update, ExeIconMessage::IconLanguageFailed);
    if (!Update.Update(iconType, id, language, nullptr))
      DiscardIconUpdate(Update, ExeIconMessage::DeleteIconFailed);
  }
}

// Writes the images of the icon file `IconFile` under the ids from TExeUtils::FirstIconId on, and
// the group that lists them (its reserved and type fields those of `OldGroup`).
void WriteIconGroup(const QByteArray& IconFile, const QByteArray& OldGroup,
                    Platform::TResourceUpdate& Update) {
  const TResourceKey iconType = TResourceKey::FromId(Icon);
  const quint16 count = qFromLittleEndian<quint16>(IconFile.constData() + 4);
  QByteArray group(6 + 14 * qsizetype(count), '\0');
  std::copy_n(OldGroup.constData(), std::min<qsizetype>(4, OldGroup.size()), group.data());
  qToLittleEndian<quint16>(count, group.data() + 4);
  for (quint16 i = 0; i < count; ++i) {
    const char* entry = IconFile.constData() + 6 + 16 * qsizetype(i);
    const quint32 bytes = qFromLittleEndian<quint32>(entry + 8);
    const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
    const quint32 id = quint32(TExeUtils::FirstIconId) + i;
    std::copy_n(entry, 12, group.data() + 6 + 14 * qsizetype(i));
    qToLittleEndian<quint16>(static_cast<quint16>(id), group.data() + 18 + 14 * qsizetype(i));
    const QByteArray image = IconFile.mid(offset, bytes);
    // Ids are 16-bit: a file with more images than ids above 100 cannot be written.
    if (id > 0xFFFF || !Update.Update(iconType, TResourceKey::FromId(static_cast<quint16>(id)),
                                      TExeUtils::IconLanguage, &image))
      DiscardIconUpdate(Update, ExeIconMessage::WriteIconFailed);
  }
  if (!Update.Update(TResourceKey::FromId(GroupIcon), MainIconName, TExeUtils::IconLanguage,
                     &group))
    DiscardIconUpdate(Update, ExeIconMessage::WriteGroupFailed);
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
  const QByteArray icon = ReadIconFile(IcoPath);
  const std::unique_ptr<Platform::IResourceSection> section = Platform::ResourceSectionOf(ExePath);
  Platform::TResourceUpdate update;
  QString error;
  if (!section || !update.Begin(ExePath, *section, false, error))
    RaiseIconError(ExeIconMessage::BeginUpdateFailed);
  // From here on a failure discards the pending update.
  Platform::TResourceModule module;
  if (!module.Load(ExePath, *section, error))
    DiscardIconUpdate(update, ExeIconMessage::LoadLibraryFailed);
  const QByteArray oldGroup = MainIconGroup(module, update);
  RemoveIconGroup(module, oldGroup, update);
  WriteIconGroup(icon, oldGroup, update);
  if (!update.End(false, error)) RaiseIconError(ExeIconMessage::EndUpdateFailed);
}

}  // namespace Lumetra::Shared
