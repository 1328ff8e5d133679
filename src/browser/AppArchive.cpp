#include "browser/AppArchive.h"

#include <zip.h>

#include <cstring>

namespace Lumetra::Browser {

namespace {

constexpr zip_uint64_t ReadBlockSize = 65536;

TAppArchiveResult ResultOfReadError(int ZipError) {
  switch (ZipError) {
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
      return TAppArchiveResult::WrongPassword;
    default:
      return TAppArchiveResult::CorruptEntry;
  }
}

}  // namespace

TAppArchive::TAppArchive() = default;

TAppArchive::~TAppArchive() { Close(); }

void TAppArchive::Close() {
  if (FZip) zip_discard(FZip);
  FZip = nullptr;
  FBytes.clear();
}

TAppArchiveResult TAppArchive::Open(const QByteArray& Bytes, const QString& Password) {
  Close();
  if (Bytes.isEmpty()) return TAppArchiveResult::CorruptArchive;
  FBytes = Bytes;

  zip_error_t error;
  zip_error_init(&error);
  // The source reads our own copy of the bytes, which lives as long as the archive.
  zip_source_t* source =
      zip_source_buffer_create(FBytes.constData(), zip_uint64_t(FBytes.size()), 0, &error);
  // No consistency check: it refuses an archive followed by other bytes.
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    FBytes.clear();
    return TAppArchiveResult::CorruptArchive;
  }
  FZip = archive;

  QByteArray password = Password.toUtf8();
  const int set =
      zip_set_default_password(FZip, password.isEmpty() ? nullptr : password.constData());
  if (!password.isEmpty()) std::memset(password.data(), 0, size_t(password.size()));
  if (set != 0) {
    Close();
    return TAppArchiveResult::CorruptArchive;
  }
  return TAppArchiveResult::Success;
}

qint64 TAppArchive::Locate(const QString& Name) const {
  if (!FZip || Name.isEmpty()) return -1;
  return qint64(zip_name_locate(FZip, Name.toUtf8().constData(), ZIP_FL_NOCASE));
}

bool TAppArchive::HasEntry(const QString& Name) const { return Locate(Name) >= 0; }

TAppArchiveResult TAppArchive::Extract(const QString& Name, QByteArray& Content) const {
  Content.clear();
  if (!FZip) return TAppArchiveResult::NotOpen;
  const qint64 index = Locate(Name);
  if (index < 0) return TAppArchiveResult::EntryNotFound;

  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(FZip, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
    // A size read from a damaged directory must not reserve more than the archive could hold.
    Content.reserve(qsizetype(qMin<zip_uint64_t>(stat.size, zip_uint64_t(FBytes.size()))));
  }

  zip_file_t* file = zip_fopen_index(FZip, zip_uint64_t(index), 0);
  if (!file) return ResultOfReadError(zip_error_code_zip(zip_get_error(FZip)));

  TAppArchiveResult result = TAppArchiveResult::Success;
  char block[ReadBlockSize];
  for (;;) {
    const zip_int64_t got = zip_fread(file, block, ReadBlockSize);
    if (got == 0) break;
    if (got < 0) {
      // Damaged data, or a wrong password that passed the header's one-byte check, fails
      // the checksum here.
      result = ResultOfReadError(zip_error_code_zip(zip_file_get_error(file)));
      break;
    }
    Content.append(block, qsizetype(got));
  }
  zip_fclose(file);
  if (result != TAppArchiveResult::Success) Content.clear();
  return result;
}

}  // namespace Lumetra::Browser
