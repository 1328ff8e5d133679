// Helper program for the registry store tests: several copies change or read one store at the
// same time.
//   write <store> <key> <prefix> <count> <go-file>
//       waits until <go-file> exists, then writes <count> string values "<prefix>-<n>" =
//       "<prefix>:<n>" under <key>, one change each, and for every tenth also creates the key
//       <key>\<prefix>\K<n> with a REG_DWORD value "N" = n.
//   read <store> <key> <go-file> <stop-file>
//       waits until <go-file> exists, then reads the key's value names again and again until
//       <stop-file> exists.
// Exit code 0 when every operation succeeded, 1 otherwise (the failure on standard error),
// 2 for wrong arguments. A file that does not come within WaitLimitMs is a failure, so that no
// copy outlives the test that started it.
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QString>
#include <QThread>
#include <cstdio>

#include "platform/registry/RegistryStore.h"

using Lumetra::Platform::TRegistryStore;
using Lumetra::Platform::TRegistryValue;

namespace {

// As long as a test may run (tests/CMakeLists.txt).
constexpr int WaitLimitMs = 300000;

int Fail(const QString& what, const TRegistryStore& store) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(what), qPrintable(store.LastError()));
  return 1;
}

int TooLate(const QString& file) {
  std::fprintf(stderr, "%s did not come within %d s\n", qPrintable(file), WaitLimitMs / 1000);
  return 1;
}

// Waits until `file` exists; false when it did not come in time.
bool WaitFor(const QString& file) {
  const QDeadlineTimer deadline(WaitLimitMs);
  while (!QFileInfo::exists(file)) {
    if (deadline.hasExpired()) return false;
    QThread::usleep(500);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == QLatin1String("write") && argc == 7) {
    TRegistryStore store(QString::fromLocal8Bit(argv[2]));
    const QString key = QString::fromLocal8Bit(argv[3]);
    const QString prefix = QString::fromLocal8Bit(argv[4]);
    const int count = QString::fromLocal8Bit(argv[5]).toInt();
    const QString go = QString::fromLocal8Bit(argv[6]);
    if (!WaitFor(go)) return TooLate(go);
    for (int n = 0; n < count; ++n) {
      const QString name = prefix + QLatin1Char('-') + QString::number(n);
      if (!store.WriteString(key, name, prefix + QLatin1Char(':') + QString::number(n)))
        return Fail(QStringLiteral("writing ") + name, store);
      if (n % 10 == 0) {
        const QString sub =
            key + QLatin1Char('\\') + prefix + QStringLiteral("\\K") + QString::number(n);
        if (!store.WriteValue(sub, QStringLiteral("N"), TRegistryValue::DWord(n)))
          return Fail(QStringLiteral("writing ") + sub, store);
      }
    }
    return 0;
  }
  if (mode == QLatin1String("read") && argc == 6) {
    TRegistryStore store(QString::fromLocal8Bit(argv[2]));
    const QString key = QString::fromLocal8Bit(argv[3]);
    const QString go = QString::fromLocal8Bit(argv[4]);
    const QString stop = QString::fromLocal8Bit(argv[5]);
    if (!WaitFor(go)) return TooLate(go);
    const QDeadlineTimer deadline(WaitLimitMs);
    QStringList names;
    while (!QFileInfo::exists(stop)) {
      if (deadline.hasExpired()) return TooLate(stop);
      // The key appears with the first write; until then it is simply absent.
      if (!store.GetValueNames(key, names) && !store.LastError().isEmpty())
        return Fail(QStringLiteral("reading"), store);
    }
    return 0;
  }
  std::fprintf(stderr, "usage: %s write|read ...\n", argv[0]);
  return 2;
}
