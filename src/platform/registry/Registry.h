// The current user's registry: a tree of keys, each holding named, typed values and subkeys.
//
// Key paths are relative to the user's root key and use backslashes ("Software\Classes\.kvo");
// a leading or a trailing backslash is allowed and means the same path, an empty path is the
// root key itself, and an empty component inside a path ("a\\b") makes the path invalid. Key
// and value names are compared without regard to case and keep the spelling they were created
// with. The empty value name is the key's default (unnamed) value.
//
// Every operation reports failure through its result and raises nothing.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/registry/RegistryValue.h"

namespace Lumetra::Platform {

enum class TRegistryStatus {
  Ok,
  KeyNotFound,    // the key does not exist
  ValueNotFound,  // the key exists, the value does not
  WrongType,      // the value exists but is not of the kind asked for
  Failed,         // the path is invalid or the store could not be read (see LastError)
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;

  // Whether the key exists.
  virtual bool KeyExists(const QString& Key) = 0;
  // Opens the key, creating it and its missing parents: true when the key exists afterwards.
  virtual bool CreateKey(const QString& Key) = 0;
  // Deletes the key with all its subkeys and values: true when it existed and is gone. The
  // root key is never deleted.
  virtual bool DeleteKey(const QString& Key) = 0;
  // The names of the key's direct subkeys, sorted without regard to case; false when the key
  // does not exist or the store cannot be read.
  virtual bool GetKeyNames(const QString& Key, QStringList& Names) = 0;

  // Whether the key exists and holds a value of that name.
  virtual bool ValueExists(const QString& Key, const QString& Name) = 0;
  // Reads a value of any kind.
  virtual TRegistryStatus ReadValue(const QString& Key, const QString& Name,
                                    TRegistryValue& Value) = 0;
  // Writes the value, creating the key and its missing parents and replacing a value of that
  // name whatever its kind; the spelling of an existing value's name is kept.
  virtual bool WriteValue(const QString& Key, const QString& Name, const TRegistryValue& Value) = 0;
  // Deletes the value: true when it existed and is gone.
  virtual bool DeleteValue(const QString& Key, const QString& Name) = 0;
  // The names of the key's values, sorted without regard to case ("" for the default value);
  // false when the key does not exist or the store cannot be read.
  virtual bool GetValueNames(const QString& Key, QStringList& Names) = 0;

  // A readable account of the problem met by the latest operation (an invalid path, a store
  // that cannot be read or written, a damaged store set aside), or empty.
  virtual QString LastError() const { return QString(); }

  // Reads a String or ExpandString value's stored text (never expanded); another kind gives
  // WrongType and leaves `Text` empty.
  TRegistryStatus ReadString(const QString& Key, const QString& Name, QString& Text);
  // Writes a String value (see WriteValue).
  bool WriteString(const QString& Key, const QString& Name, const QString& Text);
};

// The registry in use: the store under the user's application data folder unless a test has
// put another in place.
IRegistry& Registry();
// Puts `registry` in place (not owned); nullptr restores the store.
void SetRegistry(IRegistry* registry);

}  // namespace Lumetra::Platform
