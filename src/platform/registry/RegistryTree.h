// The registry store's keys and values in memory, and their JSON form in the store file.
//
// The file is one UTF-8 JSON object:
//   {
//     "format": "lumetra-registry",
//     "version": 1,
//     "root": <key>
//   }
// where <key> is an object with two optional members, "keys" (an object mapping each subkey's
// name, as spelled, to its <key>) and "values" (an object mapping each value's name, as
// spelled, "" for the default value, to {"type": <kind>, "data": <data>}):
//   "REG_SZ", "REG_EXPAND_SZ"  data is a string
//   "REG_DWORD"                data is an integer number from 0 to 4294967295
//   "REG_QWORD"                data is a string of decimal digits (0 to 18446744073709551615)
//   "REG_BINARY"               data is a string of lower-case hexadecimal digit pairs
//   "REG_MULTI_SZ"             data is an array of strings
// Two names of one object that differ only in case are not allowed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "platform/registry/RegistryValue.h"

namespace Lumetra::Platform {

class TRegistryTree {
 public:
  static constexpr int FormatVersion = 1;

  struct TNamedValue {
    QString Name;  // as spelled when created
    TRegistryValue Value;
  };

  struct TKey {
    QString Name;                           // as spelled when created
    std::vector<TKey> SubKeys;              // in no particular order
    std::map<QString, TNamedValue> Values;  // by case-folded name

    TKey* SubKey(const QString& Name);
    const TKey* SubKey(const QString& Name) const;
  };

  enum class TDecodeResult {
    Ok,
    Damaged,  // not a store file of this form
    Newer,    // a store file of a later version than this program knows
  };

  // The components of a key path, or nothing for an invalid path (see Registry.h).
  static std::optional<QStringList> SplitKeyPath(const QString& Key);
  // The form under which names are compared.
  static QString Folded(const QString& Name);

  // Replaces the tree by the file's contents; on failure the tree is empty and `Error` says why.
  TDecodeResult Decode(const QByteArray& Json, QString& Error);
  QByteArray Encode() const;

  const TKey* Find(const QStringList& Path) const;
  TKey* Find(const QStringList& Path);
  // Finds the key, creating it and its missing parents; `Created` tells whether any was made.
  TKey* Create(const QStringList& Path, bool& Created);
  // Removes a key below the root with its whole branch; false when it does not exist.
  bool Remove(const QStringList& Path);

  // Names of a key's subkeys or values, sorted without regard to case.
  static QStringList SubKeyNames(const TKey& Key);
  static QStringList ValueNames(const TKey& Key);

 private:
  TKey FRoot;
};

}  // namespace Lumetra::Platform
