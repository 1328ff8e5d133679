/*
 * Decodes an ELF file header in the order its callers follow. ReadIdent fixes the class and byte
 * order, ReadFields uses them to pick field offsets, and TakeFirstSection fills in the values the
 * header left to the first section header.
 */
#include "platform/executable/ElfHeader.h"

namespace Lumetra::Platform {

bool TElfHeader::ReadIdent(const char* Ident, QString& Error) {
  const int elfClass = Ident[4];
  const int byteOrder = Ident[5];
  // Byte 4 is 1 for 32-bit and 2 for 64-bit; byte 5 is 1 for little- and 2 for big-endian.
  if (elfClass != 1 && elfClass != 2) {
    Error = QStringLiteral("unknown ELF class %1").arg(elfClass);
    return false;
  }
  if (byteOrder != 1 && byteOrder != 2) {
    Error = QStringLiteral("unknown ELF byte order %1").arg(byteOrder);
    return false;
  }
  Is64 = elfClass == 2;
  Big = byteOrder == 2;
  return true;
}

void TElfHeader::ReadFields(const char* Header) {
  const TByteFields fields(Header, Big);
  ProgramOffset = Word(fields, 32, 28);
  SectionOffset = Word(fields, 40, 32);
  ProgramEntrySize = fields.U16(Is64 ? 54 : 42);
  ProgramCount = fields.U16(Is64 ? 56 : 44);
  SectionEntrySize = fields.U16(Is64 ? 58 : 46);
  SectionCount = fields.U16(Is64 ? 60 : 48);
  NamesIndex = fields.U16(Is64 ? 62 : 50);
}

bool TElfHeader::CountsInFirstSection() const {
  return SectionCount == 0 || ProgramCount == ExtendedIndex;
}

void TElfHeader::TakeFirstSection(const char* Entry) {
  const TByteFields first(Entry, Big);
  // The first section's size field holds the section count, its info field the program header
  // count and its link field the name table index.
  if (SectionCount == 0) SectionCount = Word(first, 32, 20);
  if (ProgramCount == ExtendedIndex) ProgramCount = first.U32(Is64 ? 44 : 28);
  if (NamesIndex == ExtendedIndex) NamesIndex = first.U32(Is64 ? 40 : 24);
}

}  // namespace Lumetra::Platform
