// The archive writer of the app compiler: one ZIP archive whose entries are all stored (not
// compressed) and encrypted with the traditional PKWARE encryption under one password, in the
// layout every ZIP reader knows (the runtime's libzip reader, Info-ZIP's unzip):
// - each entry: local header (CRC and sizes filled in, the data-descriptor flag set, the UTF-8
//   flag for names beyond ASCII), the 12-byte encryption header whose check byte is the high
//   byte of the entry's DOS time, the encrypted data, then a data descriptor;
// - the central directory and its end record; Zip64 records where an entry, an offset, the
//   directory or the entry count outgrows the classic fields.
// Offsets count from the archive's first byte, wherever the archive lies in its file.
//
// Entries are only listed while they are added; Close writes the whole archive in one pass,
// reading each entry's content then, a file in blocks straight from disk (never a whole file in
// memory): each block is read into the write buffer, its CRC taken, encrypted in place and
// written. Memory stays the same whatever the size of the files.
//
// Three hooks let the owner follow the writing: OnItemOpen when an entry's content is opened,
// OnProgress after every block, and IsCancelled, asked before every entry and after every block,
// to stop it. An archive that is not completely written (cancelled, failed, or never closed)
// leaves no file, and a file it was to follow as it was.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace Lumetra::Shared {

class TCompilerArchive {
 public:
  enum class TCloseResult { Written, Cancelled };
  // Where Close writes the archive.
  enum class TTarget {
    // A file of its own at the path, replacing a file there once the archive is whole.
    NewFile,
    // After the content of the existing file at the path (a prepared runtime host program).
    FileEnd,
  };

  TCompilerArchive(const QString& Path, const QString& Password, TTarget Target = TTarget::NewFile);
  ~TCompilerArchive();
  TCompilerArchive(const TCompilerArchive&) = delete;
  TCompilerArchive& operator=(const TCompilerArchive&) = delete;

  std::function<void(const QString& EntryName)> OnItemOpen;
  std::function<void()> OnProgress;
  std::function<bool()> IsCancelled;

  // Adds an entry read from the file at close time. Raises TStreamError when the file is not
  // a readable file now, or when the name is taken, too long or holds a control character
  // other than tab, line feed and carriage return (which readers misread).
  void AddFile(const QString& EntryName, const QString& FilePath);
  // Adds an entry holding `Bytes`. Raises TStreamError when the name is taken, too long or
  // holds such a control character.
  void AddBytes(const QString& EntryName, const QByteArray& Bytes);
  // Writes the archive. Cancelled when IsCancelled asked to stop; raises TStreamError when
  // an entry cannot be read or the archive cannot be written, and rethrows whatever a hook
  // raised. In every case but Written, no archive is left.
  TCloseResult Close();

  const QString& Path() const { return FPath; }

  struct TEntry;
  class TOutput;

 private:
  void Add(std::unique_ptr<TEntry> Entry);
  TCloseResult WriteEntries(TOutput& Output);
  TCloseResult WriteEntry(TOutput& Output, TEntry& Entry);
  void WriteCentralDirectory(TOutput& Output);
  bool CancelRequested() const;

  QString FPath;
  QByteArray FPassword;
  TTarget FTarget;
  std::vector<std::unique_ptr<TEntry>> FEntries;
  QSet<QString> FNames;
};

}  // namespace Lumetra::Shared
