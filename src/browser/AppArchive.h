// The running app's attached archive, read from memory: the archive bytes are kept by the
// object for as long as it lives (the runtime host keeps it for the life of the process) and
// the archive is opened with the archive password. Entries are found by name with the letter
// case of ASCII letters ignored and extracted whole into memory.
//
// Every operation reports failure through its result and raises nothing of its own: a corrupt
// archive, a wrong password, a missing or damaged entry are results, never a crash.
#pragma once

#include <QByteArray>
#include <QString>

struct zip;

namespace Lumetra::Browser {

enum class TAppArchiveResult {
  Success,
  NotOpen,         // no archive has been opened
  CorruptArchive,  // the bytes are not a readable archive
  EntryNotFound,   // the archive holds no entry of that name
  WrongPassword,   // the entry is encrypted and the password does not open it
  CorruptEntry,    // the entry's data cannot be read or fails its checksum
};

class TAppArchive {
 public:
  TAppArchive();
  ~TAppArchive();
  TAppArchive(const TAppArchive&) = delete;
  TAppArchive& operator=(const TAppArchive&) = delete;

  // Opens the archive held in `Bytes` (kept; bytes after the archive's end, such as a
  // signature, are allowed) with `Password` for its encrypted entries. Success or
  // CorruptArchive; an archive opened before is closed first, whatever the result.
  TAppArchiveResult Open(const QByteArray& Bytes, const QString& Password);
  bool IsOpen() const { return FZip != nullptr; }

  // True when the archive holds an entry named `Name`, ASCII letter case ignored.
  bool HasEntry(const QString& Name) const;
  // The whole content of the entry named `Name` (ASCII letter case ignored) into `Content`.
  // On any result but Success, `Content` is empty.
  TAppArchiveResult Extract(const QString& Name, QByteArray& Content) const;

 private:
  // Index of the entry named `Name`, -1 when there is none.
  qint64 Locate(const QString& Name) const;
  void Close();

  QByteArray FBytes;
  zip* FZip = nullptr;
};

}  // namespace Lumetra::Browser
