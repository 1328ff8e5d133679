// The file header of an ELF executable: its class (32 or 64 bits) and byte order, and where its
// program and section header tables lie. Files with very many sections or segments keep the
// real counts in the first entry of the section header table. The caller reads the bytes and
// makes sure they lie inside the file; this only decodes them.
#pragma once

#include <QString>
#include <QtGlobal>
#include <cstddef>

#include "platform/executable/ByteFields.h"

namespace Lumetra::Platform {

struct TElfHeader {
  // The identification that gives the class and the byte order: the file's first bytes.
  static constexpr quint64 IdentSize = 16;
  // The header of a 64-bit file, the larger one.
  static constexpr quint64 LargestHeaderSize = 64;
  // A program header count or name table index of this value is kept in the first section.
  static constexpr quint16 ExtendedIndex = 0xFFFF;

  bool Is64 = false;
  bool Big = false;
  quint64 ProgramOffset = 0;
  quint64 ProgramEntrySize = 0;
  quint64 ProgramCount = 0;
  quint64 SectionOffset = 0;
  quint64 SectionEntrySize = 0;
  quint64 SectionCount = 0;
  // The index of the section that holds the section names.
  quint64 NamesIndex = 0;

  // The class and byte order from the IdentSize bytes at `Ident`; false with `Error` when
  // either is unknown.
  bool ReadIdent(const char* Ident, QString& Error);
  // The tables' places, entry sizes and counts from the HeaderSize() bytes at `Header`.
  void ReadFields(const char* Header);
  // Whether the header leaves the count of its sections or of its segments to the first
  // section.
  bool CountsInFirstSection() const;
  // Takes the counts and the name table index the header leaves to the first section from its
  // entry: the SectionEntryUsed() bytes at `Entry`.
  void TakeFirstSection(const char* Entry);

  quint64 HeaderSize() const { return Is64 ? 64 : 52; }
  // The bytes of a program or section header entry that are read.
  quint64 ProgramEntryUsed() const { return Is64 ? 56 : 32; }
  quint64 SectionEntryUsed() const { return Is64 ? 64 : 40; }
  // A field that is a word of the class: 8 bytes at `At64` or 4 bytes at `At32`.
  quint64 Word(const TByteFields& Fields, size_t At64, size_t At32) const {
    return Is64 ? Fields.U64(At64) : Fields.U32(At32);
  }
};

}  // namespace Lumetra::Platform
