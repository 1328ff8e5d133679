// The resource section of an ELF executable: a section named ".rsrc" that holds the same
// resource tree as a PE file, its data entries' offsets counting from the section's first byte.
// The section is not loaded (no SHF_ALLOC, outside every segment), so a rebuilt tree of any size
// can take its place without touching what the program runs.
#pragma once

#include "platform/resources/ResourceSection.h"

namespace Lumetra::Platform {

class TElfResourceSection : public IResourceSection {
 public:
  // Reads 32- and 64-bit files of either byte order. Base is always 0.
  bool Read(const QByteArray& File, QByteArray& Section, quint32& Base,
            QString& Error) const override;

  // Puts `Section` where the old section's bytes were and moves the data that follows it in the
  // file (other unloaded sections, the section header table) by the difference, keeping their
  // alignment; when loaded data follows the old section, the new one goes after the last byte of
  // the image instead. Refuses a .rsrc that is loaded, lies inside a segment or overlaps other
  // data. The result's image end is the end of its section header table or last section, so the
  // bytes after the old image follow it unchanged.
  bool Replace(const QByteArray& File, const QByteArray& Section, QByteArray& Result,
               QString& Error) const override;
};

}  // namespace Lumetra::Platform
