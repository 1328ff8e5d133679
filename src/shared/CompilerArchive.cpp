#include "shared/CompilerArchive.h"

#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "shared/StreamError.h"

namespace Lumetra::Shared {

// One entry's content: a file read at close time, or bytes held in memory.
struct TCompilerArchive::TEntry {
  TCompilerArchive* Archive = nullptr;
  QString Name;
  QString FilePath;  // empty: Bytes
  QByteArray Bytes;
  QFile File;
  qint64 Position = 0;
  zip_error_t Error;

  TEntry() { zip_error_init(&Error); }
  ~TEntry() { zip_error_fini(&Error); }
};

struct TCompilerArchiveAccess {
  static void Fail(TCompilerArchive::TEntry& Entry, int ZipError, std::exception_ptr Failure) {
    zip_error_set(&Entry.Error, ZipError, 0);
    if (!Entry.Archive->FFailure) Entry.Archive->FFailure = Failure;
  }
  // A hook that raised stops the writing; Close rethrows what it raised.
  static void Progress(TCompilerArchive& Archive) {
    try {
      if (Archive.OnProgress) Archive.OnProgress();
    } catch (...) {
      if (!Archive.FFailure) Archive.FFailure = std::current_exception();
    }
  }
  static int Cancel(TCompilerArchive& Archive) {
    if (Archive.FFailure) return 1;
    try {
      return Archive.IsCancelled && Archive.IsCancelled() ? 1 : 0;
    } catch (...) {
      Archive.FFailure = std::current_exception();
      return 1;
    }
  }
};

namespace {

QString Native(const QString& Path) { return QDir::toNativeSeparators(Path); }

std::exception_ptr StreamFailure(const QString& Message, const QString& Path) {
  return std::make_exception_ptr(TStreamError(Message, Path));
}

zip_int64_t EntryOpen(TCompilerArchive::TEntry& Entry) {
  try {
    if (Entry.Archive->OnItemOpen) Entry.Archive->OnItemOpen(Entry.Name);
  } catch (...) {
    TCompilerArchiveAccess::Fail(Entry, ZIP_ER_INTERNAL, std::current_exception());
    return -1;
  }
  Entry.Position = 0;
  if (Entry.FilePath.isEmpty()) return 0;
  Entry.File.setFileName(Entry.FilePath);
  if (!Entry.File.open(QIODevice::ReadOnly)) {
    TCompilerArchiveAccess::Fail(
        Entry, ZIP_ER_OPEN,
        StreamFailure(QStringLiteral("Cannot open the file \"%1\": %2")
                          .arg(Native(Entry.FilePath), Entry.File.errorString()),
                      Entry.FilePath));
    return -1;
  }
  return 0;
}

zip_int64_t EntryRead(TCompilerArchive::TEntry& Entry, void* Data, zip_uint64_t Length) {
  if (Entry.FilePath.isEmpty()) {
    const qint64 count =
        qMin<qint64>(qint64(qMin<zip_uint64_t>(Length, 1u << 30)), Entry.Bytes.size() - Entry.Position);
    std::memcpy(Data, Entry.Bytes.constData() + Entry.Position, size_t(count));
    Entry.Position += count;
    return count;
  }
  const qint64 count = Entry.File.read(static_cast<char*>(Data), qint64(qMin<zip_uint64_t>(Length, 1u << 30)));
  if (count < 0) {
    TCompilerArchiveAccess::Fail(
        Entry, ZIP_ER_READ,
        StreamFailure(QStringLiteral("Cannot read the file \"%1\": %2")
                          .arg(Native(Entry.FilePath), Entry.File.errorString()),
                      Entry.FilePath));
    return -1;
  }
  return count;
}

zip_int64_t EntryStat(TCompilerArchive::TEntry& Entry, void* Data, zip_uint64_t Length) {
  zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, Data, Length, &Entry.Error);
  if (!stat) return -1;
  zip_stat_init(stat);
  if (Entry.FilePath.isEmpty()) {
    stat->size = zip_uint64_t(Entry.Bytes.size());
    stat->mtime = time_t(QDateTime::currentSecsSinceEpoch());
  } else {
    const QFileInfo info(Entry.FilePath);
    if (!info.isFile()) {
      TCompilerArchiveAccess::Fail(
          Entry, ZIP_ER_NOENT,
          StreamFailure(QStringLiteral("Cannot open the file \"%1\": it no longer exists")
                            .arg(Native(Entry.FilePath)),
                        Entry.FilePath));
      return -1;
    }
    stat->size = zip_uint64_t(info.size());
    stat->mtime = time_t(info.lastModified().toSecsSinceEpoch());
  }
  stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  return sizeof(zip_stat_t);
}

zip_int64_t EntryCallback(void* State, void* Data, zip_uint64_t Length, zip_source_cmd_t Command) {
  auto& entry = *static_cast<TCompilerArchive::TEntry*>(State);
  switch (Command) {
    case ZIP_SOURCE_OPEN:
      return EntryOpen(entry);
    case ZIP_SOURCE_READ:
      return EntryRead(entry, Data, Length);
    case ZIP_SOURCE_CLOSE:
      entry.File.close();
      return 0;
    case ZIP_SOURCE_STAT:
      return EntryStat(entry, Data, Length);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&entry.Error, Data, Length);
    case ZIP_SOURCE_FREE:
      return 0;  // the archive owns its entries
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&entry.Error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

void ProgressCallback(zip_t*, double, void* State) {
  TCompilerArchiveAccess::Progress(*static_cast<TCompilerArchive*>(State));
}

int CancelCallback(zip_t*, void* State) {
  return TCompilerArchiveAccess::Cancel(*static_cast<TCompilerArchive*>(State));
}

}  // namespace

TCompilerArchive::TCompilerArchive(const QString& Path, const QString& Password)
    : FPath(Path), FPassword(Password.toUtf8()) {
  int error = 0;
  FZip = zip_open(QFile::encodeName(Path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!FZip) {
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, error);
    const QString reason = QString::fromLocal8Bit(zip_error_strerror(&zipError));
    zip_error_fini(&zipError);
    throw TStreamError(
        QStringLiteral("Cannot create the archive \"%1\": %2").arg(Native(Path), reason), Path);
  }
  // Progress is reported in steps of a thousandth of the whole archive.
  zip_register_progress_callback_with_state(FZip, 0.001, ProgressCallback, nullptr, this);
  zip_register_cancel_callback_with_state(FZip, CancelCallback, nullptr, this);
}

TCompilerArchive::~TCompilerArchive() {
  Discard();
  if (!FPassword.isEmpty()) std::memset(FPassword.data(), 0, size_t(FPassword.size()));
}

void TCompilerArchive::Discard() {
  if (FZip) zip_discard(FZip);
  FZip = nullptr;
}

void TCompilerArchive::AddFile(const QString& EntryName, const QString& FilePath) {
  const QFileInfo info(FilePath);
  if (!info.isFile() || !info.isReadable())
    throw TStreamError(QStringLiteral("Cannot open the file \"%1\"").arg(Native(FilePath)),
                       FilePath);
  auto entry = std::make_unique<TEntry>();
  entry->Name = EntryName;
  entry->FilePath = FilePath;
  Add(std::move(entry));
}

void TCompilerArchive::AddBytes(const QString& EntryName, const QByteArray& Bytes) {
  auto entry = std::make_unique<TEntry>();
  entry->Name = EntryName;
  entry->Bytes = Bytes;
  Add(std::move(entry));
}

void TCompilerArchive::Add(std::unique_ptr<TEntry> Entry) {
  Entry->Archive = this;
  const auto fail = [this]() {
    throw TStreamError(QStringLiteral("Cannot add to the archive \"%1\": %2")
                           .arg(Native(FPath), QString::fromLocal8Bit(zip_strerror(FZip))),
                       FPath);
  };
  zip_source_t* source = zip_source_function(FZip, EntryCallback, Entry.get());
  if (!source) fail();
  const zip_int64_t index =
      zip_file_add(FZip, Entry->Name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    fail();
  }
  FEntries.push_back(std::move(Entry));
  if (zip_set_file_compression(FZip, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0 ||
      zip_file_set_encryption(FZip, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE,
                              FPassword.constData()) != 0)
    fail();
}

TCompilerArchive::TCloseResult TCompilerArchive::Close() {
  if (zip_close(FZip) == 0) {
    FZip = nullptr;
    return TCloseResult::Written;
  }
  const int code = zip_error_code_zip(zip_get_error(FZip));
  const QString reason = QString::fromLocal8Bit(zip_strerror(FZip));
  Discard();
  if (FFailure) std::rethrow_exception(FFailure);
  if (code == ZIP_ER_CANCELLED) return TCloseResult::Cancelled;
  throw TStreamError(QStringLiteral("Cannot write the archive \"%1\": %2").arg(Native(FPath), reason),
                     FPath);
}

}  // namespace Lumetra::Shared
