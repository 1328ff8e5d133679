// Where an executable keeps its resource tree (the tree of type, name and language entries that
// carries the version block and the icons), and how a rebuilt tree is put in its place.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace Lumetra::Platform {

class IResourceSection {
 public:
  virtual ~IResourceSection() = default;

  // Finds the resource section of `File`. On success `Section` holds its bytes and `Base` the
  // value that the tree's data-entry offsets count from: the section's virtual address in a PE
  // image, 0 in an ELF file. A file without a resource section, or one whose headers cannot be
  // read, gives false with `Error` saying why.
  virtual bool Read(const QByteArray& File, QByteArray& Section, quint32& Base,
                    QString& Error) const = 0;

  // `File` with its resource section replaced by `Section` (a tree built for the same `Base`),
  // growing or shrinking the file as needed and keeping every header that describes it right;
  // bytes after the image are kept. False with `Error` when that cannot be done; `File` itself
  // is never changed.
  virtual bool Replace(const QByteArray& File, const QByteArray& Section, QByteArray& Result,
                       QString& Error) const = 0;
};

// The image end of the executable `File` (see TExecutableImage::ReadImageEnd); false with
// `Error` when its headers do not give one.
bool ImageEndOf(const QByteArray& File, quint64& End, QString& Error);

// The check a handler makes of its own `Result` before handing it out: `Result` must give back
// `Section` as its resource section, its image end must be readable, and the bytes after it
// must be exactly those after the image end of `File`, so that an attached archive still
// starts where the program's image ends. False with `Error` otherwise.
bool CheckReplaced(const IResourceSection& Handler, const QByteArray& File,
                   const QByteArray& Section, const QByteArray& Result, QString& Error);

// The handler of the resource section of an executable that begins with `Header` (its first
// bytes: "MZ" for PE, the ELF magic for ELF); null for any other format.
std::unique_ptr<IResourceSection> ResourceSectionFor(const QByteArray& Header);
// The same for the executable at `Path`; null when it cannot be read.
std::unique_ptr<IResourceSection> ResourceSectionOf(const QString& Path);

}  // namespace Lumetra::Platform
