/*
 * Converts the registry between an in-memory tree and the JSON store text, and answers path
 * lookups on the tree. Decode validates the whole document from the top down: it rejects unknown
 * members, names that collide when case-folded, and malformed values, and it tells a damaged file
 * apart from a newer version. Encode writes the same shape back. Each key holds its subkeys in a
 * sequence searched linearly by folded name, and its values in a map keyed by folded name that
 * also keeps the original spelling. SplitKeyPath turns a backslash path into the component list
 * that Find, Create and Remove walk from the root.
 */
#include "platform/registry/RegistryTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace Lumetra::Platform {

namespace {

// Member names of the JSON layout. The "format" member must equal FormatName for a file to be
// accepted.
const QLatin1String FormatName("lumetra-registry");
const QLatin1String FormatMember("format");
const QLatin1String VersionMember("version");
const QLatin1String RootMember("root");
const QLatin1String KeysMember("keys");
const QLatin1String ValuesMember("values");
const QLatin1String TypeMember("type");
const QLatin1String DataMember("data");

// ASCII hex digits only. They are checked here because QByteArray::fromHex skips invalid
// characters instead of failing.
bool IsHexDigit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
         (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool DecodeData(TRegistryValueType type, const QJsonValue& data, TRegistryValue& value) {
  switch (type) {
    case TRegistryValueType::String:
    case TRegistryValueType::ExpandString:
      if (!data.isString()) return false;
      value = type == TRegistryValueType::String ? TRegistryValue::String(data.toString())
                                                 : TRegistryValue::ExpandString(data.toString());
      return true;
    case TRegistryValueType::DWord: {
      if (!data.isDouble()) return false;
      const double number = data.toDouble();
      // A DWord must be a whole number from 0 to 4294967295, so 3.5, -1 and 4294967296 are
      // rejected.
      if (number < 0 || number > 4294967295.0 || std::floor(number) != number) return false;
      value = TRegistryValue::DWord(static_cast<quint32>(number));
      return true;
    }
    case TRegistryValueType::QWord: {
      // A QWord is stored as a decimal string because a JSON number is a double and cannot hold
      // every 64-bit integer exactly. Only digits pass, so "", "+5" and " 5" fail, and toULongLong
      // fails above 18446744073709551615.
      const QString text = data.toString();
      const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
      if (!data.isString() || text.isEmpty() || !std::all_of(text.begin(), text.end(), isDigit))
        return false;
      bool ok = false;
      const quint64 number = text.toULongLong(&ok);
      if (!ok) return false;
      value = TRegistryValue::QWord(number);
      return true;
    }
    case TRegistryValueType::Binary: {
      const QString text = data.toString();
      // An even number of hex digits: "0aFF" decodes to the two bytes 0x0a and 0xff.
      if (!data.isString() || text.size() % 2 != 0 ||
          !std::all_of(text.begin(), text.end(), IsHexDigit))
        return false;
      value = TRegistryValue::Binary(QByteArray::fromHex(text.toLatin1()));
      return true;
    }
    case TRegistryValueType::MultiString: {
      if (!data.isArray()) return false;
      QStringList strings;
      for (const QJsonValue& item : data.toArray()) {
        if (!item.isString()) return false;
        strings.append(item.toString());
      }
      value = TRegistryValue::MultiString(strings);
      return true;
    }
  }
  // Reached only for a type not listed in the switch.
  return false;
}

QJsonValue EncodeData(const TRegistryValue& value) {
  switch (value.Type()) {
    case TRegistryValueType::String:
    case TRegistryValueType::ExpandString:
      return value.Text();
    case TRegistryValueType::DWord:
      return static_cast<double>(value.Number());
    case TRegistryValueType::QWord:
      // Written as a decimal string, matching DecodeData's QWord case.
      return QString::number(value.Number());
    case TRegistryValueType::Binary:
      return QString::fromLatin1(value.Bytes().toHex());
    case TRegistryValueType::MultiString:
      return QJsonArray::fromStringList(value.Strings());
  }
  return QJsonValue();
}

// Fills `key` from its JSON object; `where` is the key's path for the error text.
bool DecodeKey(const QJsonObject& object, const QString& where, TRegistryTree::TKey& key,
               QString& error) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    // Only "keys" and "values" may appear. Either may be absent, and toObject then gives an empty
    // object.
    if (it.key() != KeysMember && it.key() != ValuesMember) {
      error = QStringLiteral("unknown member \"%1\" in key \"%2\"").arg(it.key(), where);
      return false;
    }
  }
  const QJsonValue keys = object.value(KeysMember);
  const QJsonValue values = object.value(ValuesMember);
  if ((!keys.isUndefined() && !keys.isObject()) || (!values.isUndefined() && !values.isObject())) {
    error = QStringLiteral("key \"%1\" is not of the store's form").arg(where);
    return false;
  }
  const QJsonObject keyObject = keys.toObject();
  // The siblings' case-folded names, each folded once: a page may leave tens of thousands of
  // subkeys under one key, and every store call decodes the whole file again.
  QSet<QString> siblings;
  siblings.reserve(keyObject.size());
  for (auto it = keyObject.begin(); it != keyObject.end(); ++it) {
    const QString& name = it.key();
    const QString path = where.isEmpty() ? name : where + QLatin1Char('\\') + name;
    // A subkey name must be non-empty and free of backslashes, or it could not be reached through
    // a key path.
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || !it.value().isObject()) {
      error = QStringLiteral("invalid subkey \"%1\"").arg(path);
      return false;
    }
    const QString folded = TRegistryTree::Folded(name);
    // Names that differ only by case collide, for example "Foo" and "FOO".
    if (siblings.contains(folded)) {
      error = QStringLiteral("two subkeys named \"%1\"").arg(path);
      return false;
    }
    siblings.insert(folded);
    TRegistryTree::TKey& sub = key.SubKeys.emplace_back();
    sub.Name = name;
    // Recurses with the child's full path, which is used only in error texts.
    if (!DecodeKey(it.value().toObject(), path, sub, error)) return false;
  }
  const QJsonObject valueObject = values.toObject();
  for (auto it = valueObject.begin(); it != valueObject.end(); ++it) {
    const QString& name = it.key();
    const QJsonObject entry = it.value().toObject();
    TRegistryValueType type;
    TRegistryValue value;
    // Exactly two members are required. A missing "data" member fails every DecodeData case, so
    // the two must be "type" and "data".
    if (!it.value().isObject() || entry.size() != 2 ||
        !TRegistryValue::TypeFromName(entry.value(TypeMember).toString(), type) ||
        !DecodeData(type, entry.value(DataMember), value)) {
      error = QStringLiteral("invalid value \"%1\" in key \"%2\"").arg(name, where);
      return false;
    }
    // emplace refuses a second value whose folded name is already present, such as "Path" next to
    // "PATH".
    if (!key.Values.emplace(TRegistryTree::Folded(name), TRegistryTree::TNamedValue{name, value})
             .second) {
      error = QStringLiteral("two values named \"%1\" in key \"%2\"").arg(name, where);
      return false;
    }
  }
  return true;
}

QJsonObject EncodeKey(const TRegistryTree::TKey& key) {
  QJsonObject object;
  // Empty members are left out, and Decode accepts them being absent.
  if (!key.SubKeys.empty()) {
    QJsonObject keys;
    for (const TRegistryTree::TKey& sub : key.SubKeys) keys.insert(sub.Name, EncodeKey(sub));
    object.insert(KeysMember, keys);
  }
  if (!key.Values.empty()) {
    QJsonObject values;
    for (const auto& [folded, named] : key.Values) {
      QJsonObject entry;
      entry.insert(TypeMember, TRegistryValue::TypeName(named.Value.Type()));
      entry.insert(DataMember, EncodeData(named.Value));
      values.insert(named.Name, entry);
    }
    object.insert(ValuesMember, values);
  }
  return object;
}

void SortWithoutCase(QStringList& names) {
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int order = a.compare(b, Qt::CaseInsensitive);
    // Case-insensitive order, with ties broken by plain comparison so the order is total: "ABC"
    // comes before "abc" because 'A' < 'a'.
    return order != 0 ? order < 0 : a < b;
  });
}

}  // namespace

TRegistryTree::TKey* TRegistryTree::TKey::SubKey(const QString& Name) {
  // The non-const overload reuses the const search.
  return const_cast<TKey*>(std::as_const(*this).SubKey(Name));
}

const TRegistryTree::TKey* TRegistryTree::TKey::SubKey(const QString& Name) const {
  const QString folded = Folded(Name);
  // Linear scan that folds each sibling's name on every lookup.
  for (const TKey& sub : SubKeys)
    if (Folded(sub.Name) == folded) return &sub;
  return nullptr;
}

// One leading and one trailing backslash are dropped, so a path with both gives the same list as
// one with neither. A lone backslash gives the empty list, which is the root. A doubled backslash
// anywhere leaves an empty part and the path is invalid; for example, two leading backslashes
// still leave one, which splits into "" and the name.
std::optional<QStringList> TRegistryTree::SplitKeyPath(const QString& Key) {
  QString path = Key;
  if (path.startsWith(QLatin1Char('\\'))) path.remove(0, 1);
  if (path.endsWith(QLatin1Char('\\'))) path.chop(1);
  if (path.isEmpty()) return QStringList();
  QStringList parts = path.split(QLatin1Char('\\'));
  if (parts.contains(QString())) return std::nullopt;
  return parts;
}

// Case folding is used for every name comparison in the tree and the store.
QString TRegistryTree::Folded(const QString& Name) { return Name.toCaseFolded(); }

TRegistryTree::TDecodeResult TRegistryTree::Decode(const QByteArray& Json, QString& Error) {
  // Reset first, so every failed decode leaves an empty tree.
  FRoot = TKey();
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(Json, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    Error = QStringLiteral("not valid JSON (%1 at offset %2)")
                .arg(parseError.errorString())
                .arg(parseError.offset);
    return TDecodeResult::Damaged;
  }
  const QJsonObject top = document.object();
  // document.object() is empty for a top-level array, so isObject is checked as well.
  if (!document.isObject() || top.value(FormatMember).toString() != FormatName) {
    Error = QStringLiteral("not a registry store file");
    return TDecodeResult::Damaged;
  }
  const QJsonValue version = top.value(VersionMember);
  // The version must be an integer of at least 1. A larger one than FormatVersion is reported as
  // Newer, not Damaged, so the store leaves the file alone instead of setting it aside.
  if (!version.isDouble() || version.toDouble() < 1 ||
      version.toDouble() != std::floor(version.toDouble())) {
    Error = QStringLiteral("the store file has no valid version");
    return TDecodeResult::Damaged;
  }
  if (version.toDouble() > FormatVersion) {
    Error = QStringLiteral("the store file has version %1, this program knows version %2")
                .arg(version.toDouble())
                .arg(FormatVersion);
    return TDecodeResult::Newer;
  }
  const QJsonValue root = top.value(RootMember);
  // An absent root decodes as an empty root key.
  if (!root.isUndefined() && !root.isObject()) {
    Error = QStringLiteral("the store file's root key is not of the store's form");
    return TDecodeResult::Damaged;
  }
  if (!DecodeKey(root.toObject(), QString(), FRoot, Error)) {
    // Drops whatever was decoded before the failure.
    FRoot = TKey();
    return TDecodeResult::Damaged;
  }
  return TDecodeResult::Ok;
}

QByteArray TRegistryTree::Encode() const {
  QJsonObject top;
  top.insert(FormatMember, FormatName);
  top.insert(VersionMember, FormatVersion);
  top.insert(RootMember, EncodeKey(FRoot));
  // Indented, so the whole file is written in readable form on every change.
  return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

const TRegistryTree::TKey* TRegistryTree::Find(const QStringList& Path) const {
  const TKey* key = &FRoot;
  for (const QString& name : Path) {
    key = key->SubKey(name);
    if (!key) return nullptr;
  }
  return key;
}

TRegistryTree::TKey* TRegistryTree::Find(const QStringList& Path) {
  return const_cast<TKey*>(std::as_const(*this).Find(Path));
}

// Walks the path and appends each missing component with the spelling given. Created is true when
// at least one key was added; an existing key is returned unchanged.
TRegistryTree::TKey* TRegistryTree::Create(const QStringList& Path, bool& Created) {
  Created = false;
  TKey* key = &FRoot;
  for (const QString& name : Path) {
    TKey* sub = key->SubKey(name);
    if (!sub) {
      sub = &key->SubKeys.emplace_back();
      sub->Name = name;
      Created = true;
    }
    key = sub;
  }
  return key;
}

bool TRegistryTree::Remove(const QStringList& Path) {
  // The root has no parent and is never removed.
  if (Path.isEmpty()) return false;
  TKey* parent = Find(Path.mid(0, Path.size() - 1));
  if (!parent) return false;
  const QString folded = Folded(Path.last());
  const auto it = std::find_if(parent->SubKeys.begin(), parent->SubKeys.end(),
                               [&](const TKey& sub) { return Folded(sub.Name) == folded; });
  if (it == parent->SubKeys.end()) return false;
  // Erasing the entry removes the whole subtree with its values.
  parent->SubKeys.erase(it);
  return true;
}

QStringList TRegistryTree::SubKeyNames(const TKey& Key) {
  QStringList names;
  // Names keep their stored spelling; only the sorting ignores case.
  for (const TKey& sub : Key.SubKeys) names.append(sub.Name);
  SortWithoutCase(names);
  return names;
}

QStringList TRegistryTree::ValueNames(const TKey& Key) {
  QStringList names;
  for (const auto& [folded, named] : Key.Values) names.append(named.Name);
  SortWithoutCase(names);
  return names;
}

}  // namespace Lumetra::Platform
