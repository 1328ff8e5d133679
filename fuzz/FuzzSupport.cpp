/*
 * Shared runtime for the fuzz targets. Initialize runs from LLVMFuzzerInitialize: it makes one
 * QCoreApplication unless one already exists, and when LUMETRA_FUZZ_WRITE_SEEDS names a folder it
 * runs the target's seed writer there and ends the process before any fuzzing. Sandbox gives each
 * process one temporary folder, and FreshFolder hands out numbered, emptied subfolders below it.
 * Fail and Check end a run with abort, while WriteSeed and CopySeeds exit with status 2 when a
 * seed cannot be written.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Lumetra::Fuzz {

namespace {

// A function-local static holds the application object, so it lives until static destruction at
// process exit.
std::unique_ptr<QCoreApplication>& Application() {
  static std::unique_ptr<QCoreApplication> application;
  return application;
}

}  // namespace

int Initialize(TSeedWriter Writer) {
  if (!QCoreApplication::instance()) {
    // These are static because QCoreApplication keeps references to argc and argv for as long as
    // it lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    Application() = std::make_unique<QCoreApplication>(argc, argv);
  }
  const QByteArray seeds = qgetenv("LUMETRA_FUZZ_WRITE_SEEDS");
  if (seeds.isEmpty()) return 0;
  const QString folder = QString::fromLocal8Bit(seeds);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "fuzz: cannot make the seed folder %s\n", seeds.constData());
    std::exit(2);
  }
  if (Writer) Writer(QDir(folder));
  // std::_Exit skips static destructors and atexit handlers, so buffered output is flushed first
  // or it would be lost.
  std::fflush(nullptr);
  std::_Exit(0);
}

void ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }

const QString& Sandbox() {
  // Both statics are made on the first call only, and the temporary folder is removed when statics
  // are destroyed at normal exit; validity is checked again on every call.
  static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/lumetra-fuzz-XXXXXX"));
  static const QString path = folder.path();
  if (!folder.isValid()) Fail("cannot make the sandbox folder");
  return path;
}

QString FreshFolder() {
  // The atomic counter gives each call its own number, and removeRecursively clears anything left
  // under that number before the folder is made.
  static std::atomic<unsigned long long> next{0};
  const QString path = Sandbox() + QStringLiteral("/%1").arg(next++);
  QDir(path).removeRecursively();
  if (!QDir().mkpath(path)) Fail("cannot make a folder in the sandbox");
  return path;
}

void Fail(const char* What) {
  std::fprintf(stderr, "fuzz: check failed: %s\n", What);
  std::fflush(stderr);
  // Aborting rather than exiting makes libFuzzer treat a failed check as a crash and keep the
  // input.
  std::abort();
}

void WriteSeed(const QDir& Folder, const QString& Name, const QByteArray& Bytes) {
  QFile file(Folder.filePath(Name));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Bytes) != Bytes.size()) {
    std::fprintf(stderr, "fuzz: cannot write the seed %s\n", qPrintable(file.fileName()));
    std::exit(2);
  }
}

void CopySeeds(const QDir& Folder, const QString& SourceRelative, const QString& Filter) {
  const QString root = QStringLiteral(LUMETRA_SOURCE_DIR "/") + SourceRelative;
  QDirIterator files(root, {Filter}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    // Files that cannot be opened are skipped silently; because names come from content, fixtures
    // with identical bytes end up as one seed.
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    // Named by content, so two fixtures of one name both stay.
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    WriteSeed(Folder, name, bytes);
  }
}

}  // namespace Lumetra::Fuzz
