/*
 * Parses a resource section into the three-level map of type, name and language, and writes such a
 * map back out as a section. TParser walks the root, each type's name directory and each name's
 * language directory, checks every read against the section size, and rejects any directory or
 * data entry reached twice. TWriter first measures the whole layout, then fills a zero-filled
 * buffer. The measuring and the writing must visit the maps in the same order, because offsets are
 * handed out one after another. A process-wide atomic holds the user UI language that neutral
 * lookups prefer.
 */
#include "platform/resources/ResourceTree.h"

#include <QtEndian>
#include <atomic>
#include <set>

namespace Lumetra::Platform {

namespace {

// In a directory entry, the high bit marks a name field as a string offset and an offset field as
// a subdirectory. The writer refuses any section whose size reaches this bit, so no offset can
// collide with the flag.
constexpr quint32 HighBit = 0x80000000u;
constexpr quint64 DirectoryHeaderSize = 16;
constexpr quint64 DirectoryEntrySize = 8;
constexpr quint64 DataEntrySize = 16;

// Read and written atomically, so SetUserUiLanguage and the lookups need no lock.
std::atomic<quint16> GUserUiLanguage{1033};

// Alignment must be nonzero. For example, AlignUp(13, 8) = (13 + 7) / 8 * 8 = 16, and a value
// already aligned stays as it is.
quint64 AlignUp(quint64 Value, quint64 Alignment) {
  return (Value + Alignment - 1) / Alignment * Alignment;
}

// Reads a resource section with every read checked against its size.
class TParser {
 public:
  TParser(const QByteArray& Section, quint32 Base) : FSection(Section), FBase(Base) {}

  // Each level is read before the next. A name with no languages, and then a type left with no
  // names, is erased again, so the map never keeps an empty branch.
  bool Parse(TResourceTypes& Types) {
    std::vector<TEntry> types;
    if (!ReadDirectory(0, QStringLiteral("the root directory"), types)) return false;
    for (const TEntry& type : types) {
      if (!type.IsDirectory)
        return Fail(QStringLiteral("type %1 is not a directory").arg(type.Key.ToString()));
      std::vector<TEntry> names;
      if (!ReadDirectory(type.Offset,
                         QStringLiteral("the directory of type %1").arg(type.Key.ToString()),
                         names))
        return false;
      // In the map TResourceTree::Parse has just cleared, this always creates a new branch,
      // because ReadDirectory already refused duplicate keys in the root.
      TResourceNames& typeNames = Types[type.Key];
      for (const TEntry& name : names) {
        if (!name.IsDirectory)
          return Fail(QStringLiteral("name %1 of type %2 is not a directory")
                          .arg(name.Key.ToString(), type.Key.ToString()));
        std::vector<TEntry> languages;
        if (!ReadDirectory(name.Offset,
                           QStringLiteral("the directory of %1/%2")
                               .arg(type.Key.ToString(), name.Key.ToString()),
                           languages))
          return false;
        TResourceLanguages& nameLanguages = typeNames[name.Key];
        for (const TEntry& language : languages) {
          // A language must be an id that points at a data entry. A named language or a fourth
          // directory level is refused.
          if (language.IsDirectory || !language.Key.IsId())
            return Fail(QStringLiteral("a language entry of %1/%2 is not a data entry")
                            .arg(type.Key.ToString(), name.Key.ToString()));
          TResourceData data;
          if (!ReadData(language.Offset, data)) return false;
          nameLanguages.emplace(language.Key.Id(), std::move(data));
        }
        if (nameLanguages.empty()) typeNames.erase(name.Key);
      }
      if (typeNames.empty()) Types.erase(type.Key);
    }
    return true;
  }

  const QString& Error() const { return FError; }

 private:
  struct TEntry {
    TResourceKey Key;
    bool IsDirectory = false;
    quint32 Offset = 0;
  };

  bool Fail(const QString& Why) {
    FError = Why;
    return false;
  }

  // The check is written as Length <= size - Offset, after Offset <= size, so no sum can overflow.
  // For example, size 100, Offset 96 and Length 8 fails, because only 4 bytes remain.
  bool Contains(quint64 Offset, quint64 Length) const {
    const auto size = static_cast<quint64>(FSection.size());
    return Offset <= size && Length <= size - Offset;
  }
  // These reads are unchecked, so every caller runs Contains over the bytes first.
  quint16 U16(quint64 At) const { return qFromLittleEndian<quint16>(FSection.constData() + At); }
  quint32 U32(quint64 At) const { return qFromLittleEndian<quint32>(FSection.constData() + At); }

  bool ReadDirectory(quint32 Offset, const QString& What, std::vector<TEntry>& Entries) {
    // Each directory is reached once: shared or looping directories never occur in a sound
    // tree and would multiply the work.
    if (!FVisited.insert(Offset).second) return Fail(What + QStringLiteral(" is reached twice"));
    if (!Contains(Offset, DirectoryHeaderSize))
      return Fail(What + QStringLiteral(" lies outside the section"));
    // The named and id counts sit at bytes 12 and 14 of the 16-byte header, and the entries follow
    // it directly. Their sum is at most 131070, so the size product below cannot overflow.
    const quint64 named = U16(Offset + 12);
    const quint64 ids = U16(Offset + 14);
    const quint64 first = Offset + DirectoryHeaderSize;
    if (!Contains(first, (named + ids) * DirectoryEntrySize))
      return Fail(What + QStringLiteral(" has more entries than the section holds"));
    std::set<TResourceKey> seen;
    for (quint64 i = 0; i < named + ids; ++i) {
      const quint64 at = first + i * DirectoryEntrySize;
      const quint32 nameField = U32(at);
      const quint32 offsetField = U32(at + 4);
      TEntry entry;
      if (nameField & HighBit) {
        // A name string is a 16-bit length followed by that many UTF-16 code units, with no
        // terminator, at an offset counted from the section start.
        const quint64 stringAt = nameField & ~HighBit;
        if (!Contains(stringAt, 2))
          return Fail(What + QStringLiteral(" has a name outside the section"));
        const quint64 length = U16(stringAt);
        if (!Contains(stringAt + 2, length * 2))
          return Fail(What + QStringLiteral(" has a name outside the section"));
        QString name(static_cast<qsizetype>(length), Qt::Uninitialized);
        for (quint64 c = 0; c < length; ++c)
          name[static_cast<qsizetype>(c)] = QChar(U16(stringAt + 2 + c * 2));
        entry.Key = TResourceKey::FromName(name);
      } else {
        // Without the high bit the field is an id, and anything over 16 bits cannot be a
        // TResourceKey id.
        if (nameField > 0xFFFF) return Fail(What + QStringLiteral(" has an id above 65535"));
        entry.Key = TResourceKey::FromId(static_cast<quint16>(nameField));
      }
      // Keys are compared after upper-casing, so two names that differ only in case also count as
      // duplicates.
      if (!seen.insert(entry.Key).second)
        return Fail(What + QStringLiteral(" holds %1 twice").arg(entry.Key.ToString()));
      entry.IsDirectory = (offsetField & HighBit) != 0;
      // The offset is checked only later, when it is read as a directory or a data entry.
      entry.Offset = offsetField & ~HighBit;
      Entries.push_back(entry);
    }
    return true;
  }

  bool ReadData(quint32 Offset, TResourceData& Data) {
    // Each data entry is accepted only once, like each directory, although the blobs they point at
    // may overlap.
    if (!FVisitedData.insert(Offset).second)
      return Fail(QStringLiteral("a data entry is reached twice"));
    if (!Contains(Offset, DataEntrySize))
      return Fail(QStringLiteral("a data entry lies outside the section"));
    const quint32 address = U32(Offset);
    const quint32 size = U32(Offset + 4);
    // The data address counts from Base. For example, with Base 0x3000, address 0x3040 and size
    // 0x20, the blob is bytes 0x40 to 0x5F of the section.
    if (address < FBase || !Contains(quint64(address) - FBase, size))
      return Fail(QStringLiteral("resource data at 0x%1 (%2 bytes) lies outside the section")
                      .arg(address, 0, 16)
                      .arg(size));
    // Blobs may be shared between entries, but never so much that the copies grow far past the
    // section.
    FDataTotal += size;
    // The cap is four times the section plus 1 MiB. For example, a 256 KiB section allows 2 MiB of
    // copied blobs in all.
    if (FDataTotal > 4 * quint64(FSection.size()) + (1u << 20))
      return Fail(QStringLiteral("the data entries share more data than the section holds"));
    Data.Data = FSection.mid(static_cast<qsizetype>(address - FBase), static_cast<qsizetype>(size));
    Data.CodePage = U32(Offset + 8);
    return true;
  }

  const QByteArray& FSection;
  const quint32 FBase;
  std::set<quint32> FVisited;
  std::set<quint32> FVisitedData;
  quint64 FDataTotal = 0;
  QString FError;
};

// Writes a resource section in the layout of the system's resource compiler: the directory
// tables level by level (the root, the name tables, the language tables), the name strings, the
// data entries, then the data, each blob aligned to 8 bytes. The layout is measured first, so
// that every part is written once at its final place.
class TWriter {
 public:
  TWriter(const TResourceTypes& Types, quint32 Base) : FTypes(Types), FBase(Base) {}

  bool Write(QByteArray& Section, QString& Error) {
    if (!CountsFit()) {
      Error = QStringLiteral("a resource directory or name is too large");
      return false;
    }
    Measure();
    // FEnd must stay below the high bit, because every offset in the section is stored beside that
    // flag. Base plus FEnd must also fit the 32-bit data addresses.
    if (FEnd >= HighBit || quint64(FBase) + FEnd > 0xFFFFFFFFu) {
      Error =
          QStringLiteral("the resources (%1 bytes) are too large for a resource section").arg(FEnd);
      return false;
    }
    // The buffer is zero-filled, so padding and the directory headers' other fields stay 0. Only
    // the counts and entries are written.
    FOut = QByteArray(static_cast<qsizetype>(FEnd), '\0');
    // The order is required: NewDirectory hands out offsets in sequence, the root first, then
    // every type's name table, then every language table, as Measure counted them. Each step takes
    // the table offsets the step before returned.
    WriteLanguageTables(WriteNameTables(WriteRoot()));
    Section = FOut;
    return true;
  }

 private:
  // For example, a table of 3 entries takes 16 + 3 * 8 = 40 bytes.
  static quint64 TableSize(quint64 Entries) {
    return DirectoryHeaderSize + DirectoryEntrySize * Entries;
  }
  // A string takes its 16-bit length plus two bytes per code unit. For example, "ICON" takes 2 + 8
  // = 10 bytes, and an id takes none.
  static quint64 StringSize(const TResourceKey& Key) {
    return Key.IsId() ? 0 : 2 + 2 * quint64(Key.Name().size());
  }
  template <typename TMap>
  static quint64 NamedCount(const TMap& Map) {
    quint64 n = 0;
    for (const auto& item : Map) n += item.first.IsId() ? 0 : 1;
    return n;
  }

  // The counts and string lengths fit their 16-bit fields.
  bool CountsFit() const {
    // CountsFit runs before Measure, so every count and length later cast to 16 bits keeps its
    // value.
    bool fits = FTypes.size() <= 0xFFFF;
    for (const auto& [type, names] : FTypes) {
      fits = fits && names.size() <= 0xFFFF && type.Name().size() <= 0xFFFF;
      for (const auto& [name, languages] : names)
        fits = fits && languages.size() <= 0xFFFF && name.Name().size() <= 0xFFFF;
    }
    return fits;
  }

  // Where the strings, the data entries and the data begin, and where the section ends.
  void Measure() {
    quint64 directories = TableSize(FTypes.size());
    quint64 strings = 0;
    quint64 leaves = 0;
    for (const auto& [type, names] : FTypes) {
      directories += TableSize(names.size());
      strings += StringSize(type);
      for (const auto& [name, languages] : names) {
        directories += TableSize(languages.size());
        strings += StringSize(name);
        leaves += languages.size();
      }
    }
    FNextString = directories;
    // The data entries start on a 4-byte boundary after the strings, and each blob on an 8-byte
    // one. For example, directories of 0x58 bytes and strings of 0x0A bytes put the entries at
    // AlignUp(0x62, 4) = 0x64.
    FNextEntry = AlignUp(directories + strings, 4);
    FNextData = FNextEntry + DataEntrySize * leaves;
    FEnd = FNextData;
    for (const auto& [type, names] : FTypes)
      for (const auto& [name, languages] : names)
        for (const auto& [language, data] : languages)
          FEnd = AlignUp(FEnd, 8) + quint64(data.Data.size());
    FEnd = AlignUp(FEnd, 8);
  }

  void Put16(quint64 At, quint16 Value) { qToLittleEndian(Value, FOut.data() + At); }
  void Put32(quint64 At, quint32 Value) { qToLittleEndian(Value, FOut.data() + At); }

  // The next directory table, of `Named` named and `Count` entries in all.
  quint64 NewDirectory(quint64 Named, quint64 Count) {
    // Count - Named becomes the id count. Named never exceeds Count, because it counts a subset of
    // the same map.
    const quint64 at = FNextDirectory;
    FNextDirectory += TableSize(Count);
    Put16(at + 12, static_cast<quint16>(Named));
    Put16(at + 14, static_cast<quint16>(Count - Named));
    return at;
  }
  // The name field of an entry for `Key`: its id, or the offset of its string, written next.
  quint32 NameField(const TResourceKey& Key) {
    if (Key.IsId()) return Key.Id();
    // Strings are laid out in the order NameField is called: types while the root is written, then
    // names while the name tables are written. They fill the space Measure reserved after the
    // directories.
    const quint64 at = FNextString;
    Put16(at, static_cast<quint16>(Key.Name().size()));
    for (qsizetype c = 0; c < Key.Name().size(); ++c)
      Put16(at + 2 + 2 * quint64(c), Key.Name()[c].unicode());
    FNextString += StringSize(Key);
    return HighBit | static_cast<quint32>(at);
  }
  void PutEntry(quint64 Slot, quint32 Name, quint32 Offset) {
    Put32(Slot, Name);
    Put32(Slot + 4, Offset);
  }
  // The next data entry with its data; its offset.
  quint32 NewDataEntry(const TResourceData& Data) {
    const quint64 entry = FNextEntry;
    FNextEntry += DataEntrySize;
    // Each blob is aligned exactly as Measure aligned it, so the copies stay within FEnd.
    FNextData = AlignUp(FNextData, 8);
    // A data entry holds an address counting from Base, unlike the section-relative offsets in the
    // directories.
    Put32(entry, FBase + static_cast<quint32>(FNextData));
    Put32(entry + 4, static_cast<quint32>(Data.Data.size()));
    Put32(entry + 8, Data.CodePage);
    std::copy(Data.Data.cbegin(), Data.Data.cend(),
              FOut.begin() + static_cast<qsizetype>(FNextData));
    FNextData += quint64(Data.Data.size());
    return static_cast<quint32>(entry);
  }

  // The root, pointing at the name tables of the types, which follow it; their offsets.
  std::vector<quint64> WriteRoot() {
    // The root is the first table, at offset 0, because FNextDirectory starts there. Its entry
    // slots follow its 16-byte header.
    quint64 slot = NewDirectory(NamedCount(FTypes), FTypes.size()) + DirectoryHeaderSize;
    std::vector<quint64> nameTables;
    for (const auto& [type, names] : FTypes) {
      // All name tables are allocated right after the root, before any language table.
      const quint64 table = NewDirectory(NamedCount(names), names.size());
      PutEntry(slot, NameField(type), HighBit | static_cast<quint32>(table));
      nameTables.push_back(table);
      slot += DirectoryEntrySize;
    }
    return nameTables;
  }
  // The name tables, pointing at the language tables, which follow all name tables; their
  // offsets.
  std::vector<quint64> WriteNameTables(const std::vector<quint64>& NameTables) {
    std::vector<quint64> languageTables;
    auto nameTable = NameTables.begin();
    for (const auto& [type, names] : FTypes) {
      quint64 slot = *nameTable++ + DirectoryHeaderSize;
      for (const auto& [name, languages] : names) {
        // Language directories hold only ids, so their named count is 0.
        const quint64 table = NewDirectory(0, languages.size());
        PutEntry(slot, NameField(name), HighBit | static_cast<quint32>(table));
        languageTables.push_back(table);
        slot += DirectoryEntrySize;
      }
    }
    return languageTables;
  }
  // The language tables, pointing at the data entries, which point at the data.
  void WriteLanguageTables(const std::vector<quint64>& LanguageTables) {
    auto languageTable = LanguageTables.begin();
    for (const auto& [type, names] : FTypes)
      for (const auto& [name, languages] : names) {
        quint64 slot = *languageTable++ + DirectoryHeaderSize;
        for (const auto& [language, data] : languages) {
          // The language id goes into the name field as it is. The offset NewDataEntry returns has
          // no high bit, which marks a data entry.
          PutEntry(slot, language, NewDataEntry(data));
          slot += DirectoryEntrySize;
        }
      }
  }

  const TResourceTypes& FTypes;
  const quint32 FBase;
  QByteArray FOut;
  quint64 FEnd = 0;
  quint64 FNextDirectory = 0;
  quint64 FNextString = 0;
  quint64 FNextEntry = 0;
  quint64 FNextData = 0;
};

}  // namespace

quint16 TResourceTree::UserUiLanguage() { return GUserUiLanguage.load(); }

void TResourceTree::SetUserUiLanguage(quint16 Language) { GUserUiLanguage.store(Language); }

// The map is cleared before parsing and again on failure, so a malformed section never leaves a
// partly filled tree.
bool TResourceTree::Parse(const QByteArray& Section, quint32 Base, QString& Error) {
  FTypes.clear();
  TParser parser(Section, Base);
  if (parser.Parse(FTypes)) return true;
  FTypes.clear();
  Error = QStringLiteral("invalid resource section: ") + parser.Error();
  return false;
}

// Base must be the value the section will be read with, because the data entries store addresses
// counted from it.
bool TResourceTree::Serialize(quint32 Base, QByteArray& Section, QString& Error) const {
  return TWriter(FTypes, Base).Write(Section, Error);
}

void TResourceTree::Set(const TResourceKey& Type, const TResourceKey& Name, quint16 Language,
                        const QByteArray& Data) {
  // Missing type and name branches are created. An existing entry keeps its code page and gets
  // only the new bytes, while a new entry keeps the default-constructed code page.
  TResourceData& entry = FTypes[Type][Name][Language];
  entry.Data = Data;
}

// A name left without languages, and then a type left without names, is erased, keeping the
// no-empty-branch rule that Parse also keeps. Keys that are not present are ignored.
void TResourceTree::Remove(const TResourceKey& Type, const TResourceKey& Name, quint16 Language) {
  const auto type = FTypes.find(Type);
  if (type == FTypes.end()) return;
  const auto name = type->second.find(Name);
  if (name == type->second.end()) return;
  name->second.erase(Language);
  if (name->second.empty()) type->second.erase(name);
  if (type->second.empty()) FTypes.erase(type);
}

const TResourceData* TResourceTree::Find(const TResourceKey& Type, const TResourceKey& Name,
                                         quint16 Language) const {
  const auto type = FTypes.find(Type);
  if (type == FTypes.end()) return nullptr;
  const auto name = type->second.find(Name);
  if (name == type->second.end()) return nullptr;
  const auto language = name->second.find(Language);
  return language == name->second.end() ? nullptr : &language->second;
}

std::vector<quint16> TResourceTree::Languages(const TResourceKey& Type,
                                              const TResourceKey& Name) const {
  std::vector<quint16> result;
  const auto type = FTypes.find(Type);
  if (type == FTypes.end()) return result;
  const auto name = type->second.find(Name);
  if (name == type->second.end()) return result;
  // The languages come out in the key order of the language map.
  for (const auto& item : name->second) result.push_back(item.first);
  return result;
}

bool TResourceTree::Contains(const TResourceKey& Type, const TResourceKey& Name) const {
  return !Languages(Type, Name).empty();
}

bool TResourceTree::FindNeutralLanguage(const TResourceKey& Type, const TResourceKey& Name,
                                        quint16& Language) const {
  const std::vector<quint16> languages = Languages(Type, Name);
  if (languages.empty()) return false;
  // NeutralLanguage, then the user UI language, then EnglishUsLanguage are each tried against
  // every language present. For example, languages {1031, 1033} with no neutral entry and a user
  // language of 1031 give 1031.
  for (const quint16 preferred : {NeutralLanguage, UserUiLanguage(), EnglishUsLanguage})
    for (const quint16 language : languages)
      if (language == preferred) {
        Language = language;
        return true;
      }
  // When no preferred language is present, the first language in map order is taken, so a name
  // that has any language always yields one.
  Language = languages.front();
  return true;
}

}  // namespace Lumetra::Platform
