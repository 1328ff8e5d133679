// The per-user registry kept in one JSON file of our own (layout: RegistryTree.h).
//
// Every change takes an exclusive lock on a lock file beside the store (the store's name with
// ".lock" appended), reads the file again, applies the change and, when anything changed,
// writes a temporary file beside the store, flushes it to disk and renames it into place, so
// several processes may change the store at once without losing each other's changes, and a
// reader never sees a half-written file. Reads take a shared lock. A missing file is an empty
// registry.
//
// A damaged store file (not JSON, or not of the store's form) is never thrown away: reads fail
// while it is in place, and the next change renames it to "<store>.damaged-<date>-<time>"
// beside the store, starts a new, empty store and reports it through LastError and a warning.
// A store file of a later version is left alone: reads and changes fail.
#pragma once

#include <QMutex>
#include <QString>
#include <functional>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryTree.h"

namespace Lumetra::Platform {

class TRegistryStore final : public IRegistry {
 public:
  // The store at DefaultFilePath(), looked up again at every operation.
  TRegistryStore();
  // The store in the file at `FilePath` (the folder is created when the first change is made).
  explicit TRegistryStore(const QString& FilePath);

  // "<application data folder>/lumetra-registry/HKEY_CURRENT_USER.json", or empty when the
  // application data folder cannot be determined.
  static QString DefaultFilePath();
  // The file this store uses now.
  QString FilePath() const;

  bool KeyExists(const QString& Key) override;
  bool CreateKey(const QString& Key) override;
  bool DeleteKey(const QString& Key) override;
  bool GetKeyNames(const QString& Key, QStringList& Names) override;
  bool ValueExists(const QString& Key, const QString& Name) override;
  TRegistryStatus ReadValue(const QString& Key, const QString& Name,
                            TRegistryValue& Value) override;
  bool WriteValue(const QString& Key, const QString& Name, const TRegistryValue& Value) override;
  bool DeleteValue(const QString& Key, const QString& Name) override;
  bool GetValueNames(const QString& Key, QStringList& Names) override;
  QString LastError() const override;

 private:
  // Splits the path, recording an error for an invalid one.
  std::optional<QStringList> Path(const QString& Key);
  // Runs `Inspect` over the store's contents under a shared lock; false when the store cannot
  // be read.
  bool Read(const std::function<void(const TRegistryTree&)>& Inspect);
  // Runs `Apply` over the store's contents under an exclusive lock and writes the store when
  // `Apply` reports a change; false when the store cannot be read or written.
  bool Change(const std::function<bool(TRegistryTree&)>& Apply);
  // Reads the file into `Tree`; with `SetAside`, a damaged file is renamed aside and the tree
  // starts empty.
  bool Load(const QString& File, TRegistryTree& Tree, bool SetAside);
  // The names `List` gives for the key; false when the key does not exist or cannot be read.
  bool ListNames(const QString& Key, QStringList& Names,
                 QStringList (*List)(const TRegistryTree::TKey&));
  void ClearError();
  void SetError(const QString& Error);

  QString FFilePath;
  mutable QMutex FErrorLock;
  QString FLastError;
};

}  // namespace Lumetra::Platform
