// The single-instance mark of one app: a lock file named after the app's ID in the user's
// runtime folder. The mark exists while any process of the app holds it, second windows
// included, and goes away by itself when the last of them ends (locks die with their process).
//
// Every holder keeps a shared lock on the file. Whether the mark already existed is learnt by
// first asking for the exclusive lock without waiting: it is granted only when no other process
// holds the file.
#pragma once

#include <QString>

namespace Lumetra::Runtime {

class TInstanceLock {
 public:
  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // The lock file of the app `AppID` (a checked, single path component).
  static QString LockFilePath(const QString& AppID);

  // Takes the mark of `AppID` and holds it until this object ends. True when another process
  // held it already. When the lock file cannot be made the mark is not held and the answer is
  // false: the app then runs as if it were alone.
  bool Acquire(const QString& AppID);
  bool IsHeld() const { return FHandle >= 0; }

 private:
  int FHandle = -1;
};

}  // namespace Lumetra::Runtime
