#include "shared/CompilerArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/files/AtomicFile.h"
#include "shared/CompilerArchiveCipher.h"
#include "shared/CompilerArchiveCrc32.h"
#include "shared/StreamError.h"

namespace Lumetra::Shared {

namespace {

// Each block of an entry is read, checked and encrypted in the write buffer itself.
constexpr qint64 BlockSize = qint64(1) << 18;
constexpr qint64 WriteBufferSize = qint64(1) << 20;

constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr quint32 DataDescriptorSignature = 0x08074b50;
constexpr quint32 CentralHeaderSignature = 0x02014b50;
constexpr quint32 Zip64EndSignature = 0x06064b50;
constexpr quint32 Zip64LocatorSignature = 0x07064b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint16 Zip64ExtraId = 0x0001;

// Made by: Unix, zip format version 6.3. Needed: 2.0 for encryption, 4.5 for Zip64 records.
constexpr quint16 VersionMadeBy = 0x033F;
constexpr quint16 VersionNeeded = 20;
constexpr quint16 VersionNeededZip64 = 45;
constexpr quint16 FlagEncrypted = 0x0001;
constexpr quint16 FlagDataDescriptor = 0x0008;
constexpr quint16 FlagUtf8Name = 0x0800;
constexpr quint16 MethodStored = 0;
// A regular file, readable and writable by everyone (before the user's mask).
constexpr quint32 ExternalAttributes = quint32(0100666) << 16;

// A field of the classic records holds values below this; at or above it the Zip64 record
// holds the value.
constexpr quint64 Max32 = 0xFFFFFFFFu;
constexpr quint64 Max16 = 0xFFFFu;

QString Native(const QString& Path) { return QDir::toNativeSeparators(Path); }

// Little-endian fields appended to a record.
class TZipRecord {
 public:
  TZipRecord& U16(quint64 Value) { return Put<quint16>(quint16(Value)); }
  TZipRecord& U32(quint64 Value) { return Put<quint32>(quint32(Value)); }
  TZipRecord& U64(quint64 Value) { return Put<quint64>(Value); }
  TZipRecord& Bytes(const QByteArray& Value) {
    FBytes.append(Value);
    return *this;
  }
  const QByteArray& Data() const { return FBytes; }

 private:
  template <typename T>
  TZipRecord& Put(T Value) {
    char bytes[sizeof(T)];
    qToLittleEndian<T>(Value, bytes);
    FBytes.append(bytes, sizeof(T));
    return *this;
  }
  QByteArray FBytes;
};

struct TDosTime {
  quint16 Time = 0;
  quint16 Date = 0;
};

// Local time in the DOS fields; years before 1980 become 1980.
TDosTime ToDosTime(const QDateTime& Time) {
  const QDateTime local = Time.toLocalTime();
  const QDate date = local.date();
  const QTime time = local.time();
  const int year = std::clamp(date.year(), 1980, 2107);
  return {quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() >> 1)),
          quint16(((year - 1980) << 9) | (date.month() << 5) | date.day())};
}

bool HasNonAscii(const QByteArray& Bytes) {
  return std::any_of(Bytes.begin(), Bytes.end(), [](char c) { return uchar(c) >= 0x80; });
}

// Whether a name holds a control character other than tab, line feed and carriage return.
// Readers take a name with one for a name in the old DOS code page (so it is not found under
// its own spelling), and a UTF-8 name with one for a damaged archive (so no entry is found).
bool HasUnreadableControl(const QByteArray& Bytes) {
  return std::any_of(Bytes.begin(), Bytes.end(),
                     [](char c) { return uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; });
}

}  // namespace

// One entry: its content (a file read at close time, or bytes held in memory) and, once
// written, what the central directory records of it.
struct TCompilerArchive::TEntry {
  QString Name;
  QByteArray NameUtf8;
  QString FilePath;  // empty: Bytes
  QByteArray Bytes;

  quint64 Offset = 0;  // of the local header
  quint64 Size = 0;    // of the plain content
  quint32 Crc = 0;
  TDosTime Time;
  bool Zip64Local = false;
  quint16 Flags = 0;

  quint64 StoredSize() const { return Size + TCompilerArchiveCipher::HeaderSize; }
};

// The archive's bytes on their way into the file, through one write buffer. Positions count
// from the archive's first byte.
class TCompilerArchive::TOutput {
 public:
  TOutput(const QString& Path, TTarget Target) : FPath(Path) {
    QString error;
    if (Target == TTarget::NewFile) {
      FNewFile = std::make_unique<Platform::TAtomicFile>(Path);
      if (!FNewFile->Open(error)) Fail(error);
    } else {
      FFileEnd = std::make_unique<QFile>(Path);
      if (!FFileEnd->open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        Fail(FFileEnd->errorString());
      FBase = FFileEnd->size();
      if (!FFileEnd->seek(FBase)) Fail(FFileEnd->errorString());
    }
    FBuffer.resize(size_t(WriteBufferSize));
  }
  ~TOutput() { Discard(); }

  quint64 Position() const { return FFlushed + quint64(FUsed); }

  void Append(const QByteArray& Bytes) {
    char* space = Space(Bytes.size());
    std::memcpy(space, Bytes.constData(), size_t(Bytes.size()));
    Commit(Bytes.size());
  }
  // Room for `Length` bytes (at most the buffer's size) at the end; Commit takes them.
  char* Space(qint64 Length) {
    if (FUsed + Length > qint64(FBuffer.size())) Flush();
    return FBuffer.data() + FUsed;
  }
  void Commit(qint64 Length) { FUsed += Length; }

  // Overwrites bytes written before at `At`.
  void Patch(quint64 At, const QByteArray& Bytes) {
    if (At >= FFlushed) {
      std::memcpy(FBuffer.data() + (At - FFlushed), Bytes.constData(), size_t(Bytes.size()));
      return;
    }
    QString error;
    if (FNewFile) {
      if (!FNewFile->WriteAt(qint64(At), Bytes.constData(), Bytes.size(), error)) Fail(error);
    } else if (!FFileEnd->seek(FBase + qint64(At)) || FFileEnd->write(Bytes) != Bytes.size() ||
               !FFileEnd->seek(FBase + qint64(FFlushed))) {
      Fail(FFileEnd->errorString());
    }
  }

  void Finish() {
    Flush();
    if (FNewFile) {
      QString error;
      if (!FNewFile->Commit(error)) Fail(error);
      FNewFile.reset();
    } else {
      FFileEnd->close();
      if (FFileEnd->error() != QFileDevice::NoError) Fail(FFileEnd->errorString());
      FFileEnd.reset();
    }
  }

  // Nothing of an unfinished archive stays: a new file is never put in place, a file the
  // archive was to follow is cut back to its former length.
  void Discard() {
    if (FNewFile) {
      FNewFile->Cancel();
      FNewFile.reset();
    }
    if (FFileEnd) {
      FFileEnd->resize(FBase);
      FFileEnd.reset();
    }
  }

 private:
  void Flush() {
    if (FUsed == 0) return;
    QString error;
    if (FNewFile) {
      if (!FNewFile->Write(FBuffer.data(), FUsed, error)) Fail(error);
    } else if (FFileEnd->write(FBuffer.data(), FUsed) != FUsed) {
      Fail(FFileEnd->errorString());
    }
    FFlushed += quint64(FUsed);
    FUsed = 0;
  }
  [[noreturn]] void Fail(const QString& Reason) {
    throw TStreamError(
        QStringLiteral("Cannot write the archive \"%1\": %2").arg(Native(FPath), Reason), FPath);
  }

  QString FPath;
  // One of the two: a new file, replaced atomically, or the file the archive follows.
  std::unique_ptr<Platform::TAtomicFile> FNewFile;
  std::unique_ptr<QFile> FFileEnd;
  qint64 FBase = 0;      // the archive's first byte in the file
  quint64 FFlushed = 0;  // archive bytes written to the file
  std::vector<char> FBuffer;
  qint64 FUsed = 0;  // bytes waiting in the buffer
};

namespace {

bool IsZip64Local(quint64 Size) { return Size + TCompilerArchiveCipher::HeaderSize >= Max32; }

QByteArray LocalHeader(const TCompilerArchive::TEntry& Entry) {
  TZipRecord record;
  record.U32(LocalHeaderSignature)
      .U16(Entry.Zip64Local ? VersionNeededZip64 : VersionNeeded)
      .U16(Entry.Flags)
      .U16(MethodStored)
      .U16(Entry.Time.Time)
      .U16(Entry.Time.Date)
      .U32(Entry.Crc)
      .U32(Entry.Zip64Local ? Max32 : Entry.StoredSize())
      .U32(Entry.Zip64Local ? Max32 : Entry.Size)
      .U16(quint64(Entry.NameUtf8.size()))
      .U16(Entry.Zip64Local ? 20 : 0)
      .Bytes(Entry.NameUtf8);
  if (Entry.Zip64Local) record.U16(Zip64ExtraId).U16(16).U64(Entry.Size).U64(Entry.StoredSize());
  return record.Data();
}

QByteArray DataDescriptor(const TCompilerArchive::TEntry& Entry) {
  TZipRecord record;
  record.U32(DataDescriptorSignature).U32(Entry.Crc);
  if (Entry.Zip64Local)
    record.U64(Entry.StoredSize()).U64(Entry.Size);
  else
    record.U32(Entry.StoredSize()).U32(Entry.Size);
  return record.Data();
}

QByteArray CentralHeader(const TCompilerArchive::TEntry& Entry) {
  // Only the fields that outgrow theirs go into the Zip64 record, in this order.
  TZipRecord extra;
  if (Entry.Size >= Max32) extra.U64(Entry.Size);
  if (Entry.StoredSize() >= Max32) extra.U64(Entry.StoredSize());
  if (Entry.Offset >= Max32) extra.U64(Entry.Offset);
  const QByteArray fields = extra.Data();
  TZipRecord record;
  record.U32(CentralHeaderSignature)
      .U16(VersionMadeBy)
      .U16(fields.isEmpty() ? VersionNeeded : VersionNeededZip64)
      .U16(Entry.Flags)
      .U16(MethodStored)
      .U16(Entry.Time.Time)
      .U16(Entry.Time.Date)
      .U32(Entry.Crc)
      .U32(std::min(Entry.StoredSize(), Max32))
      .U32(std::min(Entry.Size, Max32))
      .U16(quint64(Entry.NameUtf8.size()))
      .U16(fields.isEmpty() ? 0 : 4 + quint64(fields.size()))
      .U16(0)  // comment
      .U16(0)  // disk
      .U16(0)  // internal attributes
      .U32(ExternalAttributes)
      .U32(std::min(Entry.Offset, Max32))
      .Bytes(Entry.NameUtf8);
  if (!fields.isEmpty()) record.U16(Zip64ExtraId).U16(quint64(fields.size())).Bytes(fields);
  return record.Data();
}

std::array<char, TCompilerArchiveCipher::HeaderSize - 1> RandomHeaderBytes() {
  std::array<quint32, 3> words;
  QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
  std::array<char, TCompilerArchiveCipher::HeaderSize - 1> bytes;
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

}  // namespace

TCompilerArchive::TCompilerArchive(const QString& Path, const QString& Password, TTarget Target)
    : FPath(Path), FPassword(Password.toUtf8()), FTarget(Target) {}

TCompilerArchive::~TCompilerArchive() {
  if (!FPassword.isEmpty()) std::memset(FPassword.data(), 0, size_t(FPassword.size()));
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
  const auto fail = [this](const QString& Reason) {
    throw TStreamError(
        QStringLiteral("Cannot add to the archive \"%1\": %2").arg(Native(FPath), Reason), FPath);
  };
  Entry->NameUtf8 = Entry->Name.toUtf8();
  if (Entry->NameUtf8.isEmpty() || quint64(Entry->NameUtf8.size()) > Max16 ||
      HasUnreadableControl(Entry->NameUtf8))
    fail(QStringLiteral("Invalid entry name"));
  if (FNames.contains(Entry->Name)) fail(QStringLiteral("File already exists"));
  FNames.insert(Entry->Name);
  Entry->Flags =
      FlagEncrypted | FlagDataDescriptor | (HasNonAscii(Entry->NameUtf8) ? FlagUtf8Name : 0);
  FEntries.push_back(std::move(Entry));
}

bool TCompilerArchive::CancelRequested() const { return IsCancelled && IsCancelled(); }

TCompilerArchive::TCloseResult TCompilerArchive::Close() {
  TOutput output(FPath, FTarget);
  if (WriteEntries(output) == TCloseResult::Cancelled) return TCloseResult::Cancelled;
  WriteCentralDirectory(output);
  output.Finish();
  return TCloseResult::Written;
}

TCompilerArchive::TCloseResult TCompilerArchive::WriteEntries(TOutput& Output) {
  for (const std::unique_ptr<TEntry>& entry : FEntries) {
    if (CancelRequested()) return TCloseResult::Cancelled;
    if (OnItemOpen) OnItemOpen(entry->Name);
    if (WriteEntry(Output, *entry) == TCloseResult::Cancelled) return TCloseResult::Cancelled;
  }
  return TCloseResult::Written;
}

TCompilerArchive::TCloseResult TCompilerArchive::WriteEntry(TOutput& Output, TEntry& Entry) {
  QFile file;
  QByteArray plain;
  if (Entry.FilePath.isEmpty()) {
    plain = Entry.Bytes;
    Entry.Time = ToDosTime(QDateTime::currentDateTime());
  } else {
    file.setFileName(Entry.FilePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
      throw TStreamError(QStringLiteral("Cannot open the file \"%1\": %2")
                             .arg(Native(Entry.FilePath), file.errorString()),
                         Entry.FilePath);
    Entry.Time = ToDosTime(file.fileTime(QFileDevice::FileModificationTime));
  }
  Entry.Size = Entry.FilePath.isEmpty() ? quint64(plain.size()) : quint64(file.size());
  Entry.Zip64Local = IsZip64Local(Entry.Size);
  Entry.Offset = Output.Position();
  // The header takes its CRC and final sizes once the data is written.
  Output.Append(LocalHeader(Entry));

  TCompilerArchiveCipher cipher(FPassword);
  const auto header = cipher.EncryptHeader(RandomHeaderBytes(), quint8(Entry.Time.Time >> 8));
  char* headerSpace = Output.Space(qint64(header.size()));
  std::memcpy(headerSpace, header.data(), header.size());
  Output.Commit(qint64(header.size()));

  quint32 crc = 0;
  quint64 written = 0;
  for (;;) {
    char* block = Output.Space(BlockSize);
    qint64 got = 0;
    if (Entry.FilePath.isEmpty()) {
      got = std::min<qint64>(BlockSize, plain.size() - qint64(written));
      std::memcpy(block, plain.constData() + written, size_t(got));
    } else {
      got = file.read(block, BlockSize);
      if (got < 0)
        throw TStreamError(QStringLiteral("Cannot read the file \"%1\": %2")
                               .arg(Native(Entry.FilePath), file.errorString()),
                           Entry.FilePath);
    }
    if (got == 0) break;
    crc = TCompilerArchiveCrc32::Update(crc, block, got);
    cipher.Encrypt(block, block, got);
    Output.Commit(got);
    written += quint64(got);
    if (OnProgress) OnProgress();
    if (CancelRequested()) return TCloseResult::Cancelled;
  }
  // A file that changed its length under the writing keeps what was read, as long as the
  // header's layout still fits it.
  if (IsZip64Local(written) != Entry.Zip64Local)
    throw TStreamError(QStringLiteral("Cannot read the file \"%1\": it changed while it was read")
                           .arg(Native(Entry.FilePath)),
                       Entry.FilePath);
  Entry.Size = written;
  Entry.Crc = crc;
  Output.Patch(Entry.Offset, LocalHeader(Entry));
  Output.Append(DataDescriptor(Entry));
  return TCloseResult::Written;
}

void TCompilerArchive::WriteCentralDirectory(TOutput& Output) {
  const quint64 start = Output.Position();
  for (const std::unique_ptr<TEntry>& entry : FEntries) Output.Append(CentralHeader(*entry));
  const quint64 size = Output.Position() - start;
  const quint64 count = quint64(FEntries.size());
  if (count >= Max16 || size >= Max32 || start >= Max32) {
    const quint64 zip64End = Output.Position();
    TZipRecord zip64;
    zip64.U32(Zip64EndSignature)
        .U64(44)  // the size of the rest of this record
        .U16(VersionMadeBy)
        .U16(VersionNeededZip64)
        .U32(0)
        .U32(0)
        .U64(count)
        .U64(count)
        .U64(size)
        .U64(start)
        .U32(Zip64LocatorSignature)
        .U32(0)
        .U64(zip64End)
        .U32(1);
    Output.Append(zip64.Data());
  }
  TZipRecord end;
  end.U32(EndSignature)
      .U16(0)
      .U16(0)
      .U16(std::min(count, Max16))
      .U16(std::min(count, Max16))
      .U32(std::min(size, Max32))
      .U32(std::min(start, Max32))
      .U16(0);  // comment
  Output.Append(end.Data());
}

}  // namespace Lumetra::Shared
