// The resource section of a PE32 or PE32+ image: the section that data directory 2 points at.
//
// A rebuilt section is put in place of the old one, growing or shrinking it. Sections whose
// file data follow it move in the file. When the section's virtual size crosses a section
// alignment boundary, the sections after it in memory move as well; only the base relocation
// section may move that way (nothing in the image refers to it but directory 5), so another
// section there makes the replacement fail. The headers that describe the layout (section
// sizes, image size, initialised data size, directories, checksum) follow the change; a
// signature directory is dropped, since an edit invalidates the signature; bytes after the
// image are kept after the new image end.
//
// Layouts it cannot rewrite are refused: a section whose data starts inside the headers (the
// DOS, PE and section headers must end before the data of every section), a section sharing
// file data with the resource section or, empty, starting inside it, an image whose end cannot
// be read. Before the result is
// handed out it is read back: the same sections in the same order with the same data, the new
// resource section readable, and the same bytes after the image end.
#pragma once

#include "platform/resources/ResourceSection.h"

namespace Lumetra::Platform {

class TPeResourceSection : public IResourceSection {
 public:
  bool Read(const QByteArray& File, QByteArray& Section, quint32& Base,
            QString& Error) const override;
  bool Replace(const QByteArray& File, const QByteArray& Section, QByteArray& Result,
               QString& Error) const override;

  // The standard PE checksum of `File`, whose checksum field lies at `ChecksumOffset`.
  static quint32 Checksum(const QByteArray& File, quint64 ChecksumOffset);
};

}  // namespace Lumetra::Platform
