// Decoding and using a registry store file with many sibling keys, as a page that writes one key
// per record leaves it:
//   RegistryBenchmark [keys (30000)] [repeats (5)]
// Writes the store file under the temporary folder (TMPDIR), prints its size, the best decode
// and encode times of the tree, and the best time of one store call (a key looked up, which reads
// the whole file again), then removes the file.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryTree.h"

using namespace Lumetra::Platform;

namespace {

// The store file's text: `Keys` empty subkeys "Key<i>" of Software\Bench (30,000 of them take
// about 350 KB).
QByteArray StoreFile(int Keys) {
  QByteArray keys;
  for (int i = 0; i < Keys; ++i) {
    if (i) keys += ',';
    keys += "\"Key" + QByteArray::number(i) + "\":{}";
  }
  return R"({"format":"lumetra-registry","version":1,"root":{"keys":{"Software":{"keys":)"
         R"({"Bench":{"keys":{)" +
         keys + "}}}}}}}";
}

// The best of `Repeats` runs of `Run`, in milliseconds.
double BestMs(int Repeats, const std::function<void()>& Run) {
  double best = std::numeric_limits<double>::max();
  for (int i = 0; i < Repeats; ++i) {
    QElapsedTimer timer;
    timer.start();
    Run();
    best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int keys = argc > 1 ? QByteArray(argv[1]).toInt() : 30000;
  const int repeats = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
  if (keys <= 0 || repeats <= 0) {
    std::fprintf(stderr, "usage: RegistryBenchmark [keys] [repeats]\n");
    return 2;
  }
  QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/registry-benchmark.XXXXXX"));
  const QString file = folder.path() + QStringLiteral("/HKEY_CURRENT_USER.json");
  QFile out(file);
  const QByteArray bytes = StoreFile(keys);
  if (!folder.isValid() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return 1;
  }
  out.close();

  TRegistryTree tree;
  QString error;
  bool decoded = true;
  const double decodeMs = BestMs(repeats, [&] {
    decoded = tree.Decode(bytes, error) == TRegistryTree::TDecodeResult::Ok && decoded;
  });
  if (!decoded) {
    std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
    return 1;
  }
  QByteArray encoded;
  const double encodeMs = BestMs(repeats, [&] { encoded = tree.Encode(); });

  TRegistryStore store(file);
  bool found = true;
  const QString last = QStringLiteral("software\\bench\\KEY%1").arg(keys - 1);
  const double readMs = BestMs(repeats, [&] { found = store.KeyExists(last) && found; });
  if (!found) {
    std::fprintf(stderr, "reading the last key failed: %s\n", qPrintable(store.LastError()));
    return 1;
  }
  std::printf("registry store of %d sibling keys, %.0f KB (written: %.0f KB), best of %d:\n", keys,
              bytes.size() / 1024.0, encoded.size() / 1024.0, repeats);
  std::printf("  decode %.1f ms, encode %.1f ms, one key looked up through the store %.1f ms\n",
              decodeMs, encodeMs, readMs);
  return 0;
}
