// The per-user registry store file, read through the store as the programs read it: reading
// never changes the file; a store that reads, encoded and decoded again, encodes the same, and
// a change keeps everything it held; a damaged store is kept aside whole at the next change
// and a new one started; a store of a later version is left as it was and changes fail.
//
// Input: the bytes of the store file.
#include <QDir>
#include <QFile>

#include "FuzzSupport.h"
#include "SandboxFiles.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryTree.h"

using namespace Lumetra;
using Platform::TRegistryStatus;
using Platform::TRegistryStore;
using Platform::TRegistryTree;
using Platform::TRegistryValue;

namespace {

void WriteSeeds(const QDir& Folder) {
  const QString path = Fuzz::FreshFolder() + QStringLiteral("/store.json");
  {
    TRegistryStore store(path);
    store.WriteValue(QStringLiteral("Software\\Classes\\.kvo"), QString(),
                     TRegistryValue::String(QStringLiteral("Lumetra.Project")));
    store.WriteValue(QStringLiteral("Software\\Lumetra"), QStringLiteral("Count"),
                     TRegistryValue::DWord(4294967295u));
    store.WriteValue(QStringLiteral("Software\\Lumetra"), QStringLiteral("Big"),
                     TRegistryValue::QWord(18446744073709551615ull));
    store.WriteValue(QStringLiteral("Software\\Lumetra"), QStringLiteral("Bytes"),
                     TRegistryValue::Binary(QByteArray("\0\xab\xff", 3)));
    store.WriteValue(
        QStringLiteral("Software\\Lumetra"), QStringLiteral("Lines"),
        TRegistryValue::MultiString({QStringLiteral("a"), QString(), QStringLiteral("\u00e9")}));
    store.WriteValue(QStringLiteral("Environment"), QStringLiteral("Path"),
                     TRegistryValue::ExpandString(QStringLiteral("%HOME%\\bin")));
    store.CreateKey(QStringLiteral("Software\\Empty"));
  }
  Fuzz::WriteSeed(Folder, QStringLiteral("store.json"), Fuzz::ReadFile(path));
  Fuzz::WriteSeed(Folder, QStringLiteral("newer.json"),
                  R"({"format": "lumetra-registry", "version": 2, "root": {}})");
  Fuzz::WriteSeed(Folder, QStringLiteral("cut.json"),
                  R"({"format": "lumetra-registry", "version": 1, "root": {"keys": {)");
  QDir(Fuzz::Sandbox()).removeRecursively();
}

// Visits the keys and values the store lists, through the store itself, each of them as the
// file's tree holds it; the walk stops after a bound of calls (each one reads the whole file
// again).
class TWalk {
 public:
  TWalk(TRegistryStore& Store, const TRegistryTree& Tree) : FStore(Store), FTree(Tree) {}

  void Key(const QString& Path) {
    if (FCalls >= MaxCalls) return;
    const TRegistryTree::TKey* key = FTree.Find(*TRegistryTree::SplitKeyPath(Path));
    Fuzz::Check(key != nullptr, "the store lists a key the file does not hold");
    QStringList names;
    ++FCalls;
    Fuzz::Check(FStore.GetValueNames(Path, names) && names == TRegistryTree::ValueNames(*key),
                "a key does not list the values the file holds");
    for (const QString& name : names) {
      if (FCalls >= MaxCalls) return;
      TRegistryValue value;
      ++FCalls;
      Fuzz::Check(FStore.ReadValue(Path, name, value) == TRegistryStatus::Ok &&
                      value == key->Values.at(TRegistryTree::Folded(name)).Value,
                  "a value does not read as the file holds it");
    }
    ++FCalls;
    Fuzz::Check(FStore.GetKeyNames(Path, names) && names == TRegistryTree::SubKeyNames(*key),
                "a key does not list the subkeys the file holds");
    for (const QString& name : names) Key(Path.isEmpty() ? name : Path + QLatin1Char('\\') + name);
  }

 private:
  static constexpr int MaxCalls = 48;
  TRegistryStore& FStore;
  const TRegistryTree& FTree;
  int FCalls = 0;
};

QStringList Entries(const QString& Folder) {
  return QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  const Fuzz::TInputFolder input;
  const QString& folder = input.Path();
  const QString path = folder + QStringLiteral("/store.json");
  Fuzz::WriteFile(path, bytes);

  TRegistryTree tree;
  QString problem;
  const TRegistryTree::TDecodeResult decoded =
      bytes.isEmpty() ? TRegistryTree::TDecodeResult::Ok : tree.Decode(bytes, problem);
  if (decoded == TRegistryTree::TDecodeResult::Ok) {
    const QByteArray encoded = tree.Encode();
    TRegistryTree again;
    Fuzz::Check(again.Decode(encoded, problem) == TRegistryTree::TDecodeResult::Ok,
                "an encoded store does not decode");
    Fuzz::Check(again.Encode() == encoded, "an encoded store decodes to another store");
  }

  TRegistryStore store(path);
  const bool readable = store.KeyExists(QString());
  Fuzz::Check(readable == (decoded == TRegistryTree::TDecodeResult::Ok),
              "the store and its decoder disagree on whether the file reads");
  TWalk walk(store, tree);
  if (readable) walk.Key(QString());
  Fuzz::Check(Fuzz::ReadFile(path) == bytes, "reading the store changed its file");
  Fuzz::Check(Entries(folder) ==
                  QStringList({QStringLiteral("store.json"), QStringLiteral("store.json.lock")}),
              "reading the store left a file beside it");

  const QString probeKey = QStringLiteral("Fuzz\\Probe");
  const QString probeName = QStringLiteral("probe");
  const TRegistryValue probe = TRegistryValue::DWord(7);
  const bool changed = store.WriteValue(probeKey, probeName, probe);
  const QStringList after = Entries(folder);
  switch (decoded) {
    case TRegistryTree::TDecodeResult::Newer:
      Fuzz::Check(!changed, "a store of a later version was changed");
      Fuzz::Check(Fuzz::ReadFile(path) == bytes && after.size() == 2,
                  "a store of a later version was not left as it was");
      return 0;
    case TRegistryTree::TDecodeResult::Damaged: {
      Fuzz::Check(changed, "a change to a damaged store failed");
      Fuzz::Check(after.size() == 3, "a damaged store was not kept aside beside a new one");
      const QString aside = after.filter(QStringLiteral(".damaged-")).value(0);
      Fuzz::Check(!aside.isEmpty() && Fuzz::ReadFile(folder + QLatin1Char('/') + aside) == bytes,
                  "a damaged store was not kept aside whole");
      QStringList names;
      Fuzz::Check(
          store.GetKeyNames(QString(), names) && names == QStringList(QStringLiteral("Fuzz")),
          "the store that replaced a damaged one holds more than the change");
      break;
    }
    case TRegistryTree::TDecodeResult::Ok: {
      Fuzz::Check(changed, "a change to a store that reads failed");
      // The same change made to the tree the file held: the store must now hold just that.
      bool created = false;
      TRegistryTree::TKey* key = tree.Create(*TRegistryTree::SplitKeyPath(probeKey), created);
      // A value of that name keeps its name as spelled.
      key->Values
          .try_emplace(TRegistryTree::Folded(probeName),
                       TRegistryTree::TNamedValue{probeName, probe})
          .first->second.Value = probe;
      TRegistryTree stored;
      Fuzz::Check(
          stored.Decode(Fuzz::ReadFile(path), problem) == TRegistryTree::TDecodeResult::Ok &&
              stored.Encode() == tree.Encode(),
          "a change lost or altered what the store held");
      break;
    }
  }
  TRegistryValue value;
  Fuzz::Check(store.ReadValue(probeKey, probeName, value) == TRegistryStatus::Ok && value == probe,
              "a change does not read back");
  return 0;
}
