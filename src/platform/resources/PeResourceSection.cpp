#include "platform/resources/PeResourceSection.h"

#include <QBuffer>
#include <QtEndian>
#include <algorithm>

#include "platform/executable/ExecutableImage.h"

namespace Lumetra::Platform {

namespace {

constexpr quint32 ResourceDirectory = 2;
constexpr quint32 SecurityDirectory = 4;
constexpr quint32 BaseRelocationDirectory = 5;
constexpr quint32 InitializedDataFlag = 0x00000040;

// Offsets inside the optional header, the same in PE32 and PE32+.
constexpr quint64 SizeOfInitializedDataAt = 8;
constexpr quint64 SectionAlignmentAt = 32;
constexpr quint64 FileAlignmentAt = 36;
constexpr quint64 SizeOfImageAt = 56;
constexpr quint64 CheckSumAt = 64;
constexpr quint64 SizeOfHeadersAt = 60;
constexpr quint64 PointerToSymbolTableAt = 8;  // in the file header

quint32 Get32(const QByteArray& Bytes, quint64 At) {
  return qFromLittleEndian<quint32>(Bytes.constData() + At);
}
void Put32(QByteArray& Bytes, quint64 At, quint32 Value) {
  qToLittleEndian(Value, Bytes.data() + At);
}

quint64 AlignUp(quint64 Value, quint64 Alignment) {
  return (Value + Alignment - 1) / Alignment * Alignment;
}
bool IsPowerOfTwo(quint32 Value) { return Value != 0 && (Value & (Value - 1)) == 0; }

struct TDirectory {
  quint32 Address = 0;
  quint32 Size = 0;
};

// The parsed headers of the image and the section that holds its resources.
struct TLayout {
  TPeHeaders Headers;
  std::vector<TDirectory> Directories;
  size_t Resources = 0;  // index of the resource section
  quint32 FileAlignment = 0;
  quint32 SectionAlignment = 0;
};

quint32 SpanOf(const TPeSectionHeader& Section) {
  return Section.VirtualSize != 0 ? Section.VirtualSize : Section.SizeOfRawData;
}

bool ReadLayout(const QByteArray& File, TLayout& Layout, QString& Error) {
  QByteArray copy = File;  // shares the data
  QBuffer device(&copy);
  device.open(QIODevice::ReadOnly);
  if (!TExecutableImage::ReadPeHeaders(device, Layout.Headers, Error)) return false;
  const TPeHeaders& headers = Layout.Headers;
  if (headers.OptionalHeaderSize < CheckSumAt + 4) {
    Error = QStringLiteral("the optional header is too short");
    return false;
  }
  for (quint32 i = 0; i < headers.DataDirectoryCount; ++i) {
    const quint64 at = headers.DataDirectoriesOffset + 8 * quint64(i);
    Layout.Directories.push_back({Get32(File, at), Get32(File, at + 4)});
  }
  const quint64 optional = headers.OptionalHeaderOffset;
  Layout.FileAlignment = Get32(File, optional + FileAlignmentAt);
  Layout.SectionAlignment = Get32(File, optional + SectionAlignmentAt);
  if (!IsPowerOfTwo(Layout.FileAlignment) || !IsPowerOfTwo(Layout.SectionAlignment)) {
    Error = QStringLiteral("the image has invalid alignments");
    return false;
  }
  if (Layout.Directories.size() <= ResourceDirectory ||
      Layout.Directories[ResourceDirectory].Address == 0) {
    Error = QStringLiteral("the image has no resources");
    return false;
  }
  const quint32 address = Layout.Directories[ResourceDirectory].Address;
  for (size_t i = 0; i < headers.Sections.size(); ++i) {
    const TPeSectionHeader& section = headers.Sections[i];
    if (section.VirtualAddress != address) continue;
    if (section.SizeOfRawData == 0 ||
        quint64(section.PointerToRawData) + section.SizeOfRawData > quint64(File.size())) {
      Error = QStringLiteral("the resource section's data lies outside the file");
      return false;
    }
    Layout.Resources = i;
    return true;
  }
  Error = QStringLiteral("the resource directory does not start a section");
  return false;
}

// The rebuilt image `Result` has the sections of `File` in the same order, each but the
// resource section with the same data.
bool KeepsSections(const QByteArray& File, const QByteArray& Result, QString& Error) {
  TLayout before;
  TLayout after;
  QString why;
  if (!ReadLayout(File, before, why) || !ReadLayout(Result, after, why)) {
    Error = QStringLiteral("the rebuilt file is inconsistent: ") + why;
    return false;
  }
  const std::vector<TPeSectionHeader>& oldSections = before.Headers.Sections;
  const std::vector<TPeSectionHeader>& newSections = after.Headers.Sections;
  bool same = oldSections.size() == newSections.size() && before.Resources == after.Resources;
  for (size_t i = 0; same && i < oldSections.size(); ++i) {
    const TPeSectionHeader& a = oldSections[i];
    const TPeSectionHeader& b = newSections[i];
    same = a.Name == b.Name && a.Characteristics == b.Characteristics;
    if (same && i != before.Resources)
      same =
          a.SizeOfRawData == b.SizeOfRawData && Result.mid(b.PointerToRawData, b.SizeOfRawData) ==
                                                    File.mid(a.PointerToRawData, a.SizeOfRawData);
  }
  if (!same) {
    Error = QStringLiteral("the rebuilt file is inconsistent: its sections are not the old ones");
    return false;
  }
  return true;
}

}  // namespace

quint32 TPeResourceSection::Checksum(const QByteArray& File, quint64 ChecksumOffset) {
  const auto* bytes = reinterpret_cast<const uchar*>(File.constData());
  const auto size = static_cast<quint64>(File.size());
  quint64 sum = 0;
  for (quint64 at = 0; at < size; at += 2) {
    if (at >= ChecksumOffset && at < ChecksumOffset + 4) continue;
    const quint32 word = bytes[at] | (at + 1 < size ? quint32(bytes[at + 1]) << 8 : 0u);
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<quint32>((sum & 0xFFFF) + size);
}

bool TPeResourceSection::Read(const QByteArray& File, QByteArray& Section, quint32& Base,
                              QString& Error) const {
  TLayout layout;
  if (!ReadLayout(File, layout, Error)) return false;
  const TPeSectionHeader& section = layout.Headers.Sections[layout.Resources];
  const quint32 length = std::min(SpanOf(section), section.SizeOfRawData);
  Section = File.mid(section.PointerToRawData, length);
  Base = section.VirtualAddress;
  return true;
}

bool TPeResourceSection::Replace(const QByteArray& File, const QByteArray& Section,
                                 QByteArray& Result, QString& Error) const {
  TLayout layout;
  if (!ReadLayout(File, layout, Error)) return false;
  TPeHeaders& headers = layout.Headers;
  const TPeSectionHeader old = headers.Sections[layout.Resources];
  const quint64 optional = headers.OptionalHeaderOffset;

  const quint64 oldRawEnd = quint64(old.PointerToRawData) + old.SizeOfRawData;
  const quint64 newRawSize = AlignUp(quint64(Section.size()), layout.FileAlignment);
  const qint64 rawDelta = qint64(newRawSize) - qint64(old.SizeOfRawData);
  const quint64 oldVirtualEnd =
      AlignUp(quint64(old.VirtualAddress) + SpanOf(old), layout.SectionAlignment);
  const quint64 newVirtualEnd =
      AlignUp(quint64(old.VirtualAddress) + quint64(Section.size()), layout.SectionAlignment);
  const qint64 virtualDelta = qint64(newVirtualEnd) - qint64(oldVirtualEnd);
  if (Section.isEmpty() || newRawSize > 0xFFFFFFFFu || newVirtualEnd > 0xFFFFFFFFu) {
    Error = QStringLiteral("the new resource section does not fit the image");
    return false;
  }
  // Everything this writes besides the new section lies in the headers, which stay in place
  // only when they end before the section's data: a PE header or section table placed after
  // it would move with the data that follows, and a section starting inside them would be
  // overwritten by the new tree. SizeOfHeaders alone does not tell (it may be 0).
  const quint64 headersEnd = std::max<quint64>(Get32(File, optional + SizeOfHeadersAt),
                                               headers.Sections.back().HeaderOffset + 40);
  if (old.PointerToRawData < headersEnd) {
    Error = QStringLiteral("the resource section overlaps the headers");
    return false;
  }

  // Which sections move, and whether they may.
  auto inSection = [](const TPeSectionHeader& Section, quint32 Address) {
    return Address >= Section.VirtualAddress &&
           quint64(Address) < quint64(Section.VirtualAddress) + SpanOf(Section);
  };
  quint64 imageSpan = 0;
  for (size_t i = 0; i < headers.Sections.size(); ++i) {
    TPeSectionHeader& section = headers.Sections[i];
    if (i == layout.Resources) continue;
    if (section.SizeOfRawData != 0 && section.PointerToRawData < oldRawEnd &&
        quint64(section.PointerToRawData) + section.SizeOfRawData > old.PointerToRawData) {
      Error = QStringLiteral("section %1 shares file data with the resource section")
                  .arg(QString::fromLatin1(section.Name));
      return false;
    }
    // An empty section placed inside the resource section's data belongs neither before nor
    // after the new data: it would stay inside a grown section and be left behind beyond the
    // end of a smaller one.
    if (section.SizeOfRawData == 0 && section.PointerToRawData > old.PointerToRawData &&
        section.PointerToRawData < oldRawEnd) {
      Error = QStringLiteral("section %1 starts inside the resource section's data")
                  .arg(QString::fromLatin1(section.Name));
      return false;
    }
    // The headers written below would lie in that section's data too: a pointer that moves
    // there would change it, and whether an edit goes through would depend on its size.
    if (section.SizeOfRawData != 0 && section.PointerToRawData < headersEnd) {
      Error =
          QStringLiteral("section %1 overlaps the headers").arg(QString::fromLatin1(section.Name));
      return false;
    }
    if (section.VirtualAddress > old.VirtualAddress && virtualDelta != 0) {
      // Only the base relocation section may move in memory: nothing refers to it but its
      // directory. Any other directory pointing into it forbids the move too.
      bool movable = layout.Directories.size() > BaseRelocationDirectory &&
                     layout.Directories[BaseRelocationDirectory].Address == section.VirtualAddress;
      for (quint32 d = 0; d < layout.Directories.size() && movable; ++d)
        if (d != BaseRelocationDirectory && d != SecurityDirectory &&
            layout.Directories[d].Size != 0 && inSection(section, layout.Directories[d].Address))
          movable = false;
      if (!movable) {
        Error = QStringLiteral("section %1 follows the resource section and cannot be moved")
                    .arg(QString::fromLatin1(section.Name));
        return false;
      }
      if (qint64(section.VirtualAddress) + virtualDelta < qint64(newVirtualEnd) ||
          qint64(section.VirtualAddress) + virtualDelta + SpanOf(section) > 0xFFFFFFFFll) {
        Error = QStringLiteral("section %1 cannot be moved").arg(QString::fromLatin1(section.Name));
        return false;
      }
      section.VirtualAddress = static_cast<quint32>(qint64(section.VirtualAddress) + virtualDelta);
    }
    auto shift = [&](quint32& Offset) {
      if (Offset != 0 && Offset >= oldRawEnd)
        Offset = static_cast<quint32>(qint64(Offset) + rawDelta);
    };
    // An empty section counts for the image end too, so it moves with the data it follows.
    shift(section.PointerToRawData);
    shift(section.PointerToRelocations);
    shift(section.PointerToLinenumbers);
    if (quint64(section.PointerToRawData) + section.SizeOfRawData > 0xFFFFFFFFu) {
      Error = QStringLiteral("the image grows beyond 4 GiB");
      return false;
    }
    imageSpan = std::max(imageSpan, quint64(section.VirtualAddress) + SpanOf(section));
  }
  imageSpan = std::max(imageSpan, quint64(old.VirtualAddress) + quint64(Section.size()));

  // The new file: everything before the section, the section padded to the file alignment,
  // everything after it (following sections and bytes after the image).
  QByteArray out;
  out.reserve(static_cast<qsizetype>(quint64(File.size()) + newRawSize));
  out.append(File.constData(), old.PointerToRawData);
  out.append(Section);
  out.append(QByteArray(static_cast<qsizetype>(newRawSize - quint64(Section.size())), '\0'));
  out.append(File.constData() + oldRawEnd,
             static_cast<qsizetype>(quint64(File.size()) - oldRawEnd));

  // Section headers.
  for (size_t i = 0; i < headers.Sections.size(); ++i) {
    TPeSectionHeader& section = headers.Sections[i];
    if (i == layout.Resources) {
      section.VirtualSize = static_cast<quint32>(Section.size());
      section.SizeOfRawData = static_cast<quint32>(newRawSize);
    }
    Put32(out, section.HeaderOffset + 8, section.VirtualSize);
    Put32(out, section.HeaderOffset + 12, section.VirtualAddress);
    Put32(out, section.HeaderOffset + 16, section.SizeOfRawData);
    Put32(out, section.HeaderOffset + 20, section.PointerToRawData);
    Put32(out, section.HeaderOffset + 24, section.PointerToRelocations);
    Put32(out, section.HeaderOffset + 28, section.PointerToLinenumbers);
  }

  // Directories: the resources, the moved ones, and no signature.
  for (quint32 d = 0; d < layout.Directories.size(); ++d) {
    TDirectory directory = layout.Directories[d];
    if (d == ResourceDirectory) {
      directory.Size = static_cast<quint32>(Section.size());
    } else if (d == SecurityDirectory) {
      directory = {};
    } else if (directory.Address > old.VirtualAddress && virtualDelta != 0) {
      directory.Address = static_cast<quint32>(qint64(directory.Address) + virtualDelta);
    }
    Put32(out, headers.DataDirectoriesOffset + 8 * quint64(d), directory.Address);
    Put32(out, headers.DataDirectoriesOffset + 8 * quint64(d) + 4, directory.Size);
  }

  // Symbols after the sections (not in a stripped image) move with them.
  const quint32 symbols = Get32(File, headers.FileHeaderOffset + PointerToSymbolTableAt);
  if (symbols != 0 && symbols >= oldRawEnd)
    Put32(out, headers.FileHeaderOffset + PointerToSymbolTableAt,
          static_cast<quint32>(qint64(symbols) + rawDelta));

  Put32(out, optional + SizeOfImageAt,
        static_cast<quint32>(AlignUp(imageSpan, layout.SectionAlignment)));
  if (old.Characteristics & InitializedDataFlag)
    Put32(out, optional + SizeOfInitializedDataAt,
          static_cast<quint32>(qint64(Get32(File, optional + SizeOfInitializedDataAt)) + rawDelta));
  if (Get32(File, optional + CheckSumAt) != 0)
    Put32(out, optional + CheckSumAt, Checksum(out, optional + CheckSumAt));

  // A layout this does not foresee must not reach the file: the result is read back as every
  // reader of the image will read it.
  if (!CheckReplaced(*this, File, Section, out, Error) || !KeepsSections(File, out, Error))
    return false;
  Result = out;
  return true;
}

}  // namespace Lumetra::Platform
