// The archive attached to a compiled app: a copy of the runtime host program followed directly
// by a ZIP archive. Bytes from 0 up to the image end are the program, everything from the image
// end to the end of the file is the archive (with whatever a signing tool put after it). There
// is no marker, length field or trailer.
//
// Copies go through one 10240-byte buffer. A file that cannot be opened, read or written raises
// TStreamError once the buffer and the files are released.
//
// The same class edits the resources of an executable: the author's details in the version
// block (UpdateExeInfo) and the main icon (ChangeExeIcon).
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class QBuffer;
class QFile;
class QIODevice;

namespace Lumetra::Platform {
class TResourceModule;
class TResourceKey;
}  // namespace Lumetra::Platform

namespace Lumetra::Shared {

class TExeUtils;

using TOnProgressMax = std::function<void(TExeUtils* Sender, qint64 AMax)>;
using TOnProgressPos = std::function<void(TExeUtils* Sender, qint64 APos)>;

class TExeUtils {
 public:
  // The size of the copy buffer.
  static constexpr qint64 BufferSize = 10240;
  // The largest icon file ChangeExeIcon accepts.
  static constexpr qint64 MaxIconFileSize = 1048576;
  // The language of the icon resources ChangeExeIcon writes, and their first id.
  static constexpr quint16 IconLanguage = 1033;
  static constexpr quint16 FirstIconId = 100;

  // Fired once before a copy with the number of bytes to copy; optional.
  TOnProgressMax OnProgressMax;
  // Fired after each block with the number of bytes copied so far; optional.
  TOnProgressPos OnProgressPos;

  // The executable that "the running program's own file" stands for: the running program
  // (/proc/self/exe) unless another path is set. An empty path restores the running program.
  QString ExePath() const;
  void SetExePath(const QString& Path);

  // Appends the file `ZipPath` to the end of the executable `ExePath` (which is not truncated).
  void AppendZipToExe(const QString& ZipPath, const QString& ExePath);
  // True when the program file holds bytes after its image end. A program whose headers
  // cannot be read has none.
  bool ExeHasAttachedStub();
  // Copies the attached archive into `MemoryStream` from its start (opened for reading and
  // writing when it is not open) and leaves it positioned after the copy (bytes it held beyond
  // the copy stay). With nothing attached, shows "This is not a valid Windows application" and
  // ends the process with exit code 0.
  void GetZipFromExe(QBuffer& MemoryStream);
  // The same copy into the file `ZipPath`, created or overwritten.
  void ExtractZipFromExe(const QString& ZipPath);
  // The attached archive read in place: the program file mapped into memory for as long as
  // this object lives (or until the next call), without copying it. Empty when nothing is
  // attached or the file cannot be mapped (the caller then copies with GetZipFromExe).
  QByteArray MapZipFromExe();

  // Size of the program file in bytes, -1 when it is not found.
  qint64 GetExeFileSize();
  // Size of the file `Path` in bytes, 0 for a folder, -1 when nothing of that name is found.
  qint64 GetFileSize(const QString& Path);
  // Image end of the program file (see TExecutableImage), -1 when its headers cannot be read.
  qint64 GetExeImageEnd();

  // Writes the eleven values into the placeholder slots of the executable's version block
  // (each slot zero-filled, then at most its length - 1 characters copied literally) for every
  // translation the block lists, and writes the edited block back as the neutral-language
  // version resource beside the original. True when it was written; every failure is silent
  // and leaves the file as it was.
  bool UpdateExeInfo(const QString& ExePath, const QString& CompanyName,
                     const QString& FileDescription, const QString& FileVersion,
                     const QString& InternalName, const QString& LegalCopyright,
                     const QString& LegalTrademarks, const QString& OriginalFileName,
                     const QString& ProgramID, const QString& ProductName,
                     const QString& ProductVersion, const QString& Comments);

  // Replaces the executable's "MAINICON" group and its images with the images of the icon file
  // `IcoPath`. Raises TExeIconError with the message of the failed step (TStreamError when the
  // icon file cannot be read); the executable is then unchanged.
  void ChangeExeIcon(const QString& ExePath, const QString& IcoPath);

  // The structural check of an icon file's bytes: the header and the directory fit, every
  // image lies inside the file, and the images together are not larger than the file.
  static bool IsValidIconData(const char* Data, qint64 Size);
  // The first language that the enumeration of that type and name yields, 0 when it yields
  // none; false when the module has no such type or name.
  static bool GetResourceLanguage(const Platform::TResourceModule& Module,
                                  const Platform::TResourceKey& Type,
                                  const Platform::TResourceKey& Name, quint16& Language);

 private:
  struct TAttachedArchive {
    qint64 Start;   // the image end
    qint64 Length;  // bytes from there to the end of the file, more than 0
  };

  // Where the attached archive lies; none when nothing is attached.
  std::optional<TAttachedArchive> FindAttachedArchive();
  // The same; with nothing attached shows the message and ends the process.
  TAttachedArchive FindAttachedArchiveOrExit();
  // Copies up to `Length` bytes of `Source` to `Target` at their positions, firing the
  // progress events; a read that returns nothing ends the copy early.
  void Copy(QIODevice& Source, const QString& SourceName, QIODevice& Target,
            const QString& TargetName, qint64 Length);
  // Copies the attached archive into `Target`, open for writing at its start.
  void CopyAttachedArchive(const TAttachedArchive& Archive, QIODevice& Target,
                           const QString& TargetName);

  QString FExePath;
  // The program file whose attached archive MapZipFromExe has mapped.
  std::shared_ptr<QFile> FMappedExe;
};

}  // namespace Lumetra::Shared
