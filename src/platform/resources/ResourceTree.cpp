#include "platform/resources/ResourceTree.h"

#include <QtEndian>
#include <atomic>
#include <set>

namespace Lumetra::Platform {

namespace {

constexpr quint32 HighBit = 0x80000000u;
constexpr quint64 DirectoryHeaderSize = 16;
constexpr quint64 DirectoryEntrySize = 8;
constexpr quint64 DataEntrySize = 16;

std::atomic<quint16> GUserUiLanguage{1033};

quint64 AlignUp(quint64 Value, quint64 Alignment) {
  return (Value + Alignment - 1) / Alignment * Alignment;
}

// Reads a resource section with every read checked against its size.
class TParser {
 public:
  TParser(const QByteArray& Section, quint32 Base) : FSection(Section), FBase(Base) {}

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

  bool Contains(quint64 Offset, quint64 Length) const {
    const auto size = static_cast<quint64>(FSection.size());
    return Offset <= size && Length <= size - Offset;
  }
  quint16 U16(quint64 At) const { return qFromLittleEndian<quint16>(FSection.constData() + At); }
  quint32 U32(quint64 At) const { return qFromLittleEndian<quint32>(FSection.constData() + At); }

  bool ReadDirectory(quint32 Offset, const QString& What, std::vector<TEntry>& Entries) {
    // Each directory is reached once: shared or looping directories never occur in a sound
    // tree and would multiply the work.
    if (!FVisited.insert(Offset).second) return Fail(What + QStringLiteral(" is reached twice"));
    if (!Contains(Offset, DirectoryHeaderSize))
      return Fail(What + QStringLiteral(" lies outside the section"));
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
        if (nameField > 0xFFFF) return Fail(What + QStringLiteral(" has an id above 65535"));
        entry.Key = TResourceKey::FromId(static_cast<quint16>(nameField));
      }
      if (!seen.insert(entry.Key).second)
        return Fail(What + QStringLiteral(" holds %1 twice").arg(entry.Key.ToString()));
      entry.IsDirectory = (offsetField & HighBit) != 0;
      entry.Offset = offsetField & ~HighBit;
      Entries.push_back(entry);
    }
    return true;
  }

  bool ReadData(quint32 Offset, TResourceData& Data) {
    if (!FVisitedData.insert(Offset).second)
      return Fail(QStringLiteral("a data entry is reached twice"));
    if (!Contains(Offset, DataEntrySize))
      return Fail(QStringLiteral("a data entry lies outside the section"));
    const quint32 address = U32(Offset);
    const quint32 size = U32(Offset + 4);
    if (address < FBase || !Contains(quint64(address) - FBase, size))
      return Fail(QStringLiteral("resource data at 0x%1 (%2 bytes) lies outside the section")
                      .arg(address, 0, 16)
                      .arg(size));
    // Blobs may be shared between entries, but never so much that the copies grow far past the
    // section.
    FDataTotal += size;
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

void Put16(QByteArray& Out, quint64 At, quint16 Value) { qToLittleEndian(Value, Out.data() + At); }
void Put32(QByteArray& Out, quint64 At, quint32 Value) { qToLittleEndian(Value, Out.data() + At); }

}  // namespace

quint16 TResourceTree::UserUiLanguage() { return GUserUiLanguage.load(); }

void TResourceTree::SetUserUiLanguage(quint16 Language) { GUserUiLanguage.store(Language); }

bool TResourceTree::Parse(const QByteArray& Section, quint32 Base, QString& Error) {
  FTypes.clear();
  TParser parser(Section, Base);
  if (parser.Parse(FTypes)) return true;
  FTypes.clear();
  Error = QStringLiteral("invalid resource section: ") + parser.Error();
  return false;
}

bool TResourceTree::Serialize(quint32 Base, QByteArray& Section, QString& Error) const {
  // Layout: directory tables by level, name strings, data entries, data.
  quint64 directories = DirectoryHeaderSize + DirectoryEntrySize * FTypes.size();
  quint64 strings = 0;
  quint64 leaves = 0;
  auto stringSize = [](const TResourceKey& Key) -> quint64 {
    return Key.IsId() ? 0 : 2 + 2 * quint64(Key.Name().size());
  };
  bool fits = FTypes.size() <= 0xFFFF;
  for (const auto& [type, names] : FTypes) {
    fits = fits && names.size() <= 0xFFFF && type.Name().size() <= 0xFFFF;
    for (const auto& [name, languages] : names) fits = fits && name.Name().size() <= 0xFFFF;
  }
  if (!fits) {
    Error = QStringLiteral("a resource directory or name is too large");
    return false;
  }
  for (const auto& [type, names] : FTypes) {
    directories += DirectoryHeaderSize + DirectoryEntrySize * names.size();
    strings += stringSize(type);
    for (const auto& [name, languages] : names) {
      directories += DirectoryHeaderSize + DirectoryEntrySize * languages.size();
      strings += stringSize(name);
      leaves += languages.size();
    }
  }
  const quint64 stringsAt = directories;
  const quint64 entriesAt = AlignUp(stringsAt + strings, 4);
  quint64 end = entriesAt + DataEntrySize * leaves;
  for (const auto& [type, names] : FTypes)
    for (const auto& [name, languages] : names)
      for (const auto& [language, data] : languages)
        end = AlignUp(end, 8) + quint64(data.Data.size());
  end = AlignUp(end, 8);
  if (end >= HighBit || quint64(Base) + end > 0xFFFFFFFFu) {
    Error =
        QStringLiteral("the resources (%1 bytes) are too large for a resource section").arg(end);
    return false;
  }

  QByteArray out(static_cast<qsizetype>(end), '\0');
  quint64 nextDirectory = 0;
  quint64 nextString = stringsAt;
  quint64 nextEntry = entriesAt;
  quint64 nextData = entriesAt + DataEntrySize * leaves;

  auto writeHeader = [&](quint64 At, quint64 Named, quint64 Ids) {
    Put16(out, At + 12, static_cast<quint16>(Named));
    Put16(out, At + 14, static_cast<quint16>(Ids));
  };
  auto nameField = [&](const TResourceKey& Key) -> quint32 {
    if (Key.IsId()) return Key.Id();
    const quint64 at = nextString;
    Put16(out, at, static_cast<quint16>(Key.Name().size()));
    for (qsizetype c = 0; c < Key.Name().size(); ++c)
      Put16(out, at + 2 + 2 * quint64(c), Key.Name()[c].unicode());
    nextString += stringSize(Key);
    return HighBit | static_cast<quint32>(at);
  };
  auto countNamed = [](const auto& Map) {
    quint64 n = 0;
    for (const auto& item : Map) n += item.first.IsId() ? 0 : 1;
    return n;
  };

  // Root.
  const quint64 root = nextDirectory;
  nextDirectory += DirectoryHeaderSize + DirectoryEntrySize * FTypes.size();
  writeHeader(root, countNamed(FTypes), FTypes.size() - countNamed(FTypes));
  std::vector<quint64> nameTables;
  quint64 slot = root + DirectoryHeaderSize;
  for (const auto& [type, names] : FTypes) {
    const quint64 table = nextDirectory;
    nextDirectory += DirectoryHeaderSize + DirectoryEntrySize * names.size();
    Put32(out, slot, nameField(type));
    Put32(out, slot + 4, HighBit | static_cast<quint32>(table));
    writeHeader(table, countNamed(names), names.size() - countNamed(names));
    nameTables.push_back(table);
    slot += DirectoryEntrySize;
  }
  // Name tables point at the language tables, which follow all name tables.
  size_t typeIndex = 0;
  std::vector<quint64> languageTables;
  for (const auto& [type, names] : FTypes) {
    slot = nameTables[typeIndex++] + DirectoryHeaderSize;
    for (const auto& [name, languages] : names) {
      const quint64 table = nextDirectory;
      nextDirectory += DirectoryHeaderSize + DirectoryEntrySize * languages.size();
      Put32(out, slot, nameField(name));
      Put32(out, slot + 4, HighBit | static_cast<quint32>(table));
      writeHeader(table, 0, languages.size());
      languageTables.push_back(table);
      slot += DirectoryEntrySize;
    }
  }
  // Language tables point at the data entries, which point at the data.
  size_t nameIndex = 0;
  for (const auto& [type, names] : FTypes)
    for (const auto& [name, languages] : names) {
      slot = languageTables[nameIndex++] + DirectoryHeaderSize;
      for (const auto& [language, data] : languages) {
        Put32(out, slot, language);
        Put32(out, slot + 4, static_cast<quint32>(nextEntry));
        nextData = AlignUp(nextData, 8);
        Put32(out, nextEntry, Base + static_cast<quint32>(nextData));
        Put32(out, nextEntry + 4, static_cast<quint32>(data.Data.size()));
        Put32(out, nextEntry + 8, data.CodePage);
        std::copy(data.Data.cbegin(), data.Data.cend(),
                  out.begin() + static_cast<qsizetype>(nextData));
        nextData += quint64(data.Data.size());
        nextEntry += DataEntrySize;
        slot += DirectoryEntrySize;
      }
    }
  Section = out;
  return true;
}

void TResourceTree::Set(const TResourceKey& Type, const TResourceKey& Name, quint16 Language,
                        const QByteArray& Data) {
  TResourceData& entry = FTypes[Type][Name][Language];
  entry.Data = Data;
}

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
  for (const quint16 preferred : {NeutralLanguage, UserUiLanguage(), EnglishUsLanguage})
    for (const quint16 language : languages)
      if (language == preferred) {
        Language = language;
        return true;
      }
  Language = languages.front();
  return true;
}

}  // namespace Lumetra::Platform
