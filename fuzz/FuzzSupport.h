// What every fuzz target shares.
//
// A target is one file, <Name>Fuzzer.cpp, that defines LLVMFuzzerTestOneInput and names its
// seed writer with LUMETRA_FUZZ_SEEDS. Started with LUMETRA_FUZZ_WRITE_SEEDS set to a folder,
// a target writes its seeds there (made by the project's own writers, or taken from the test
// fixtures) and ends; scripts/fuzz.sh starts each target so before it fuzzes it.
//
// Readers that need more than "no crash" check what they read back with Fuzz::Check: a failed
// check ends the run with its text, as a crash does, so libFuzzer keeps the input.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Lumetra::Fuzz {

using TSeedWriter = void (*)(const QDir& Folder);

// Runs at the target's start: makes the application object and, when asked, writes the seeds
// through `Writer` and ends the process.
int Initialize(TSeedWriter Writer);

// The Qt application object (a QCoreApplication), made once in Initialize. Readers that need an
// event loop (timers, sockets) run it through this.
void ProcessEvents();

// A folder of this process's own, made at the first call and removed at exit. Targets that
// write files work below it only.
const QString& Sandbox();
// A new empty folder below the sandbox, for one input.
QString FreshFolder();

// The input's bytes, copied.
inline QByteArray Bytes(const uint8_t* Data, size_t Size) {
  return QByteArray(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
}

// An input of two texts: the UTF-8 before its first NUL and the UTF-8 after it. Without a NUL
// the whole input is the first text and there is no second.
struct TTwoTexts {
  QString First;
  std::optional<QString> Second;
};
inline TTwoTexts SplitAtNul(const QByteArray& Bytes) {
  const qsizetype split = Bytes.indexOf('\0');
  if (split < 0) return {QString::fromUtf8(Bytes), std::nullopt};
  return {QString::fromUtf8(Bytes.left(split)), QString::fromUtf8(Bytes.mid(split + 1))};
}

// Ends the run with `What` when `Ok` is false.
[[noreturn]] void Fail(const char* What);
inline void Check(bool Ok, const char* What) {
  if (!Ok) Fail(What);
}

// Writes one seed file `Name` into `Folder`.
void WriteSeed(const QDir& Folder, const QString& Name, const QByteArray& Bytes);
// Copies every file below `SourceRelative` (a folder of the source tree, e.g. "samples/Hello")
// whose name matches `Filter` ("*.kvo") into `Folder`, each under a name of its own.
void CopySeeds(const QDir& Folder, const QString& SourceRelative, const QString& Filter);

}  // namespace Lumetra::Fuzz

// Names the target's seed writer; place once in the target's file, outside any namespace.
#define LUMETRA_FUZZ_SEEDS(Writer) \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { return ::Lumetra::Fuzz::Initialize(Writer); }
